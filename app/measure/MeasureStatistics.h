// Statistics of the measurements over captures, as the measurement window shows them: for every
// measured quantity the current reading and, over the captures since the last reset, the mean,
// minimum, maximum, standard deviation and count of its values. Captures are counted as they come
// (one Add each), however often the window shows them; a capture under other measured settings
// than the previous one starts the statistics over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Averaging.h"
#include "Measurements.h"

namespace vireo {

// Running mean and deviation by Welford's method: no sum of squares to lose precision in.
struct RunningStatistics {
    int64_t count = 0;
    double mean = 0.0;
    double minimum = 0.0, maximum = 0.0;
    double squaredDeviations = 0.0;  // sum of squared deviations from the running mean

    void Add(double value);
    // The standard deviation of the values taken (0 for one value).
    double Deviation() const;
};

// The columns of the statistics table, after the row's caption.
enum class StatisticsColumn { Current, Mean, Minimum, Maximum, Deviation, Count };
inline constexpr size_t STATISTICS_COLUMN_COUNT = 6;
inline constexpr std::array<const char*, STATISTICS_COLUMN_COUNT> STATISTICS_CAPTIONS = {
    "Current", "Mean", "Min", "Max", "Std dev", "Count"};
// The caption of the column of row captions in the copied text.
inline constexpr const char* MEASUREMENT_CAPTION = "Measurement";

struct StatisticsRow {
    // The trace's caption and the quantity's ("CH.A Frequency", "A+B Rise time"), or the pair
    // quantity's ("Delay A→B").
    std::string caption;
    Unit unit = Unit::Volts;
    Reading current;
    RunningStatistics values;  // of the captures whose reading had a value
};

class MeasurementStatistics {
public:
    // Takes one capture's measurements under `settings`: the rows of what the screens show, each
    // trace's quantities, then delay and phase.
    void Add(const Measurements& measured, const MeasuredSettings& settings);
    // Measures the capture in `s` (as the screens show it) and takes it.
    void Add(const InstrumentState& s);
    // Forgets every capture ("Reset"); the rows keep their current readings.
    void Reset();

    const std::vector<StatisticsRow>& Rows() const { return rows_; }
    int64_t Captures() const { return captures_; }

    // A row's texts in the order of STATISTICS_CAPTIONS: the current reading as the readouts show
    // it, the statistics in its unit ("—" before any value), the count as a whole number.
    static std::array<std::string, STATISTICS_COLUMN_COUNT> Texts(const StatisticsRow& row);
    // The table for "Copy": a header line, then a line per row, fields separated by tabs.
    std::string CopyText() const;

private:
    std::vector<StatisticsRow> rows_;
    std::vector<TraceKind> kinds_;  // the traces the rows are of
    MeasuredSettings settings_;
    int64_t captures_ = 0;
};

}  // namespace vireo
