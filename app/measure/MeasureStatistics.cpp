/*
 * Folds the readings of successive captures into per-row statistics and writes the table as text.
 * Adding a capture first either rebuilds the rows or only replaces their current readings, then
 * feeds each reading that has a value into its row's running statistics. Readings find their rows
 * by position alone, so RowsOf and ForEachReading must walk the columns, their quantities and the
 * pair quantities in the same order.
 */
#include "MeasureStatistics.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vireo {

void RunningStatistics::Add(double value) {
    ++count;
    if (count == 1) {
        // The first value sets both extremes; compared with the initial 0 instead, a minimum of
        // all-positive values would stay 0.
        minimum = maximum = value;
    } else {
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
    }
    const double before = mean;
    mean += (value - before) / static_cast<double>(count);
    // One factor uses the mean before this value, the other the mean after it, so the order of
    // these lines matters. Values 2 then 4: the mean goes from 2 to 3 and the sum grows by 2 * 1 =
    // 2.
    squaredDeviations += (value - before) * (value - mean);
}

double RunningStatistics::Deviation() const {
    // Divides by the count, not by one less: 2 and 4 give sqrt(2 / 2) = 1.
    return count > 0 ? std::sqrt(std::max(0.0, squaredDeviations / static_cast<double>(count))) : 0.0;
}

namespace {

// The rows one capture's measurements give, with its readings as the current ones.
std::vector<StatisticsRow> RowsOf(const Measurements& measured) {
    std::vector<StatisticsRow> rows;
    for (const MeasuredColumn& column : ShownColumns(measured)) {
        const ChannelMeasurements& trace = TraceOf(measured, column.kind);
        for (size_t q = 0; q < QUANTITY_COUNT; ++q) {
            StatisticsRow row;
            row.caption = std::string(column.caption) + " " + QUANTITY_CAPTIONS[q];
            row.unit = UnitOf(static_cast<Quantity>(q));
            row.current = trace.readings[q];
            rows.push_back(row);
        }
    }
    for (size_t q = 0; q < PAIR_QUANTITY_COUNT; ++q) {
        StatisticsRow row;
        row.caption = PAIR_CAPTIONS[q];
        row.unit = UnitOf(static_cast<PairQuantity>(q));
        row.current = measured.pair[q];
        rows.push_back(row);
    }
    return rows;
}

// The readings of one capture in the order of its rows.
void ForEachReading(const Measurements& measured, const std::vector<MeasuredColumn>& columns,
                    const std::function<void(size_t, const Reading&)>& take) {
    size_t row = 0;
    for (const MeasuredColumn& column : columns)
        for (const Reading& reading : TraceOf(measured, column.kind).readings) take(row++, reading);
    for (const Reading& reading : measured.pair) take(row++, reading);
}

}  // namespace

void MeasurementStatistics::Add(const Measurements& measured, const MeasuredSettings& settings) {
    const std::vector<MeasuredColumn> columns = ShownColumns(measured);
    std::vector<TraceKind> kinds;
    for (const MeasuredColumn& column : columns) kinds.push_back(column.kind);
    // Other settings, or other traces shown: the statistics start over with this capture.
    if (captures_ == 0 || !(settings == settings_) || kinds != kinds_) {
        rows_ = RowsOf(measured);
        kinds_ = std::move(kinds);
        captures_ = 0;
    } else {
        // Equal kinds mean equally many rows in the same order, so the index stays within rows_.
        ForEachReading(measured, columns,
                       [&](size_t row, const Reading& reading) { rows_[row].current = reading; });
    }
    settings_ = settings;
    ++captures_;
    for (StatisticsRow& row : rows_)
        if (row.current.HasValue()) row.values.Add(row.current.value);
}

void MeasurementStatistics::Add(const InstrumentState& s) {
    Add(Measure(SweepOf(s)), MeasuredSettings::Of(s));
}

void MeasurementStatistics::Reset() {
    // The rows stay with their current readings until the next capture.
    for (StatisticsRow& row : rows_) row.values = {};
    // Zero also makes the next Add rebuild the rows, even under unchanged settings.
    captures_ = 0;
}

std::array<std::string, STATISTICS_COLUMN_COUNT> MeasurementStatistics::Texts(const StatisticsRow& row) {
    const RunningStatistics& v = row.values;
    auto statistic = [&](double value) { return v.count > 0 ? UnitText(row.unit, value) : NO_VALUE_TEXT; };
    return {ReadingText(row.unit, row.current),
            statistic(v.mean),
            statistic(v.minimum),
            statistic(v.maximum),
            statistic(v.Deviation()),
            std::to_string(v.count)};
}

std::string MeasurementStatistics::CopyText() const {
    std::string text = MEASUREMENT_CAPTION;
    for (const char* caption : STATISTICS_CAPTIONS) text += std::string("\t") + caption;
    text += "\n";
    for (const StatisticsRow& row : rows_) {
        text += row.caption;
        // Six texts follow the caption, so each line has seven fields, as the header does.
        for (const std::string& field : Texts(row)) text += "\t" + field;
        text += "\n";
    }
    return text;
}

}  // namespace vireo
