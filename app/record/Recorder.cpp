#include "Recorder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "RecordRows.h"
#include "RecordWriter.h"
#include "files/RecordingCsv.h"
#include "measure/Averaging.h"
#include "measure/MeasureStatistics.h"
#include "measure/Measurements.h"
#include "measure/Sweep.h"

namespace vireo {

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();
// About ten seconds of blocks at the capture timer's 100 captures a second.
constexpr size_t DEFAULT_QUEUE_CHUNKS = 1024;

enum class EndReason { User, Duration, Size, Failure };

std::string Seconds(double seconds) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1);
    return std::string(text, result.ptr) + " s";
}

// What the settings are, as a key that is cheap to compare on every capture.
struct SettingsKey {
    MeasuredSettings measured;
    int32_t averaged = 0;
    bool operator==(const SettingsKey&) const = default;
    static SettingsKey Of(const InstrumentState& s) {
        return {MeasuredSettings::Of(s), averaging.Active(s) ? averaging.Count() : 0};
    }
};

}  // namespace

struct Recorder::Impl {
    RecordOptions options;
    bool started = false;  // a recording was started (it may have ended since)
    bool active = false;   // rows are taken
    double start = 0.0, latest = 0.0, endedAt = 0.0;
    EndReason reason = EndReason::User;
    std::unique_ptr<RecordWriter> writer;
    RecordProgress final;  // once the writer is gone

    std::vector<StreamColumn> columns;
    int channelColumn[2] = {-1, -1};       // samples: the column of channel A and B, -1 none
    std::vector<std::string> rowCaptions;  // measurements: the window's rows as last mapped (writer)
    std::vector<int> rowOfColumn;          // measurements: each column's row, -1 none (writer)
    std::vector<double> values;            // one row's values

    SettingsKey settingsKey;
    std::string settings;
    bool settingsPending = false;
    double settingsAt = 0.0;
    int64_t droppedPending = 0, droppedTotal = 0;
    // Captures left out since the last rows, taken before the settings in force reached the unit.
    int64_t leftOutPending = 0;
    double leftOutAt = 0.0;
    double droppedAt = 0.0;
    double nextMeasurement = 0.0;

    RecordChunk* open = nullptr;
    RollPairer pairer;
    std::array<RollSample, ROLL_LENGTH> rollSamples{};

    // The writer thread's: the measurement window's rows of the captures, and their mapping.
    MeasurementStatistics statistics;
    // Shared with the window's timer.
    mutable std::mutex trendMutex;
    TrendPoints trend;
    std::string trendCaption;
    std::vector<StreamColumn> trendChoices;

    // --- rows -------------------------------------------------------------------------------------

    void Drop(double time, int64_t rows) {
        if (droppedPending == 0) droppedAt = time;
        droppedPending += rows;
        droppedTotal += rows;
    }

    // The chunk being filled, taken from the pool with the notes due before it; nullptr (and the
    // rows counted as dropped from `time` on) when the queue is full.
    bool OpenChunk() {
        if (open) return true;
        open = writer->Acquire();
        if (!open) return false;
        if (droppedPending > 0) {
            open->droppedBefore = droppedPending;
            open->droppedAt = droppedAt;
            droppedPending = 0;
        }
        if (settingsPending) {
            open->settingsBefore = true;
            open->settingsAt = settingsAt;
            open->settings = settings;
            settingsPending = false;
        }
        if (leftOutPending > 0) {
            open->leftOutBefore = leftOutPending;
            open->leftOutAt = leftOutAt;
            leftOutPending = 0;
        }
        return true;
    }

    void AddRow(double time, const double* rowValues) {
        if (open && open->rows.Rows() >= writer->RowsPerChunk()) SubmitOpen();
        if (!OpenChunk()) return Drop(time, 1);
        open->rows.times.push_back(time);
        open->rows.values.insert(open->rows.values.end(), rowValues, rowValues + columns.size());
    }

    void SubmitOpen() {
        if (!open) return;
        writer->Submit(open);
        open = nullptr;
    }

    void RollRow(const RollPairer::Row& row) {
        for (double& value : values) value = NO_VALUE;
        for (int channel = 0; channel < 2; ++channel)
            if (channelColumn[channel] >= 0)
                values[static_cast<size_t>(channelColumn[channel])] = row.volts[channel];
        AddRow(row.time, values.data());
    }

    void FlushPairer() {
        pairer.Flush([this](const RollPairer::Row& row) { RollRow(row); });
    }

    void BlockRows(const Sweep& sweep, double time) {
        const ChannelSweep* channels[2] = {&sweep.a, &sweep.b};
        for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) {
            for (int channel = 0; channel < 2; ++channel) {
                const int column = channelColumn[channel];
                if (column < 0) continue;
                const ChannelSweep& c = *channels[channel];
                values[static_cast<size_t>(column)] =
                    c.shown && i >= c.first ? c.Volts(c.levels[static_cast<size_t>(i)]) : NO_VALUE;
            }
            AddRow(time + i * sweep.sampleTime, values.data());
        }
    }

    // A capture (or a roll refresh) as the measurement window takes it, handed to the writer
    // thread with the chunk being filled: it measures the sweep there for the trend and, when a row
    // of measurements is due, the row.
    void Measured(const InstrumentState& s, const Sweep& sweep, double now) {
        bool row = options.what == RecordWhat::Measurements;
        if (options.what == RecordWhat::MeasurementsEvery && now >= nextMeasurement) {
            row = true;
            nextMeasurement += options.everySeconds;
            if (nextMeasurement <= now) nextMeasurement = now + options.everySeconds;
        }
        if (!OpenChunk()) {
            if (row) Drop(now - start, 1);
            return;
        }
        open->measured = true;
        open->measurementRow = row;
        open->measuredAt = now - start;
        open->measuredSettings = MeasuredSettings::Of(s);
        if (!open->sweep) open->sweep = std::make_unique<Sweep>();
        *open->sweep = sweep;
        SubmitOpen();
    }

    // --- on the writer thread ---------------------------------------------------------------------

    void Measure(RecordChunk& chunk) {
        if (!chunk.measured) return;
        statistics.Add(vireo::Measure(*chunk.sweep), chunk.measuredSettings);
        const std::vector<StatisticsRow>& rows = statistics.Rows();
        {
            std::lock_guard<std::mutex> lock(trendMutex);
            bool same = rows.size() == trendChoices.size();
            for (size_t i = 0; same && i < rows.size(); ++i) same = rows[i].caption == trendChoices[i].name;
            if (!same) {
                trendChoices.clear();
                for (const StatisticsRow& row : rows)
                    trendChoices.push_back({row.caption, UnitSymbol(row.unit)});
            }
            double value = NO_VALUE;
            for (const StatisticsRow& row : rows)
                if (row.caption == trendCaption && row.current.HasValue()) value = row.current.value;
            trend.Add(chunk.measuredAt, value);
        }
        if (!chunk.measurementRow) return;
        // The window's rows into the recording's columns, by caption.
        bool same = rows.size() == rowCaptions.size();
        for (size_t i = 0; same && i < rows.size(); ++i) same = rows[i].caption == rowCaptions[i];
        if (!same) {
            rowCaptions.clear();
            for (const StatisticsRow& row : rows) rowCaptions.push_back(row.caption);
            for (size_t c = 0; c < columns.size(); ++c) {
                rowOfColumn[c] = -1;
                for (size_t r = 0; r < rows.size(); ++r)
                    if (rows[r].caption == columns[c].name) rowOfColumn[c] = static_cast<int>(r);
            }
        }
        chunk.rows.times.push_back(chunk.measuredAt);
        for (size_t c = 0; c < columns.size(); ++c) {
            const int r = rowOfColumn[c];
            chunk.rows.values.push_back(r >= 0 && rows[static_cast<size_t>(r)].current.HasValue()
                                            ? rows[static_cast<size_t>(r)].current.value
                                            : NO_VALUE);
        }
    }

    // --- the recording's course ---------------------------------------------------------------------

    // A settings change (noticed however it came) goes into the file before the next rows.
    void CheckSettings(const InstrumentState& s, double now) {
        const SettingsKey key = SettingsKey::Of(s);
        if (key == settingsKey) return;
        settingsKey = key;
        std::string described = SettingsDescription(s);
        if (described == settings) return;
        // Roll samples still waiting for their partner were read under the settings before.
        FlushPairer();
        SubmitOpen();
        settings = std::move(described);
        settingsPending = true;
        settingsAt = now - start;
    }

    // False (and the recording ended) when the writer has stopped: the disk failed or the file
    // reached its size.
    bool Healthy(double now) {
        if (!active) return false;
        if (writer->Healthy()) return true;
        const RecordProgress progress = writer->Progress();
        End(progress.failed ? EndReason::Failure : EndReason::Size, now);
        return false;
    }

    void End(EndReason why, double now) {
        if (!active) return;
        FlushPairer();
        SubmitOpen();
        active = false;
        reason = why;
        endedAt = now;
        writer->RequestFinish(droppedPending, droppedAt);
        droppedPending = 0;
    }

    // Takes the writer's final word once it has finished.
    void Reap(bool wait) {
        if (!writer) return;
        if (wait) writer->Finish();
        final = writer->Progress();
        if (!final.done) return;
        writer.reset();
    }

    RecordProgress Progress() const { return writer ? writer->Progress() : final; }

    std::string Saved(const RecordProgress& p) const {
        std::string text = "Saved in \"" + options.path + "\": " + std::to_string(p.durableRows) + " rows, " +
                           std::to_string(p.durableBytes) + " bytes, up to " + Seconds(p.durableTime) + ".";
        if (p.rows > p.durableRows)
            text += " The last " + std::to_string(p.rows - p.durableRows) +
                    " rows were written but the disk did not confirm them.";
        return text;
    }

    RecorderStatus::Phase EndPhase(const RecordProgress& p) const {
        return p.failed ? RecorderStatus::Phase::Failed : RecorderStatus::Phase::Finished;
    }

    std::string EndMessage(const RecordProgress& p) const {
        const double elapsed = (active ? latest : endedAt) - start;
        if (p.failed) {
            const char* what = "Cannot write";
            switch (p.errorNumber) {
                case ENOSPC:
                case EDQUOT: what = "Disk full"; break;
                case EROFS: what = "Disk became read-only"; break;
                case EIO: what = "Disk failed or removed"; break;
                default: break;
            }
            return std::string(what) + ": the recording stopped at " + Seconds(elapsed) + ". " + Saved(p) +
                   " (" + p.error + ")";
        }
        switch (reason) {
            case EndReason::Duration:
                return "Stopped after " + Seconds(options.stopAfterSeconds) + ", the time limit. " + Saved(p);
            case EndReason::Size:
                return "Stopped at " + std::to_string(options.stopAfterBytes) + " bytes, the size limit. " +
                       Saved(p);
            default: return "Recording stopped after " + Seconds(elapsed) + ". " + Saved(p);
        }
    }
};

Recorder::Recorder() : impl_(std::make_unique<Impl>()) {}

Recorder::~Recorder() {
    Stop();
}

bool Recorder::Start(const RecordOptions& options, const InstrumentState& s, double now, std::string& error) {
    Impl& r = *impl_;
    if (r.active) {
        error = "a recording is running already";
        return false;
    }
    if (options.path.empty()) {
        error = "no file named to record to";
        return false;
    }
    if (options.what == RecordWhat::MeasurementsEvery && !(options.everySeconds > 0.0)) {
        error = "the measurements need an interval of more than 0 s";
        return false;
    }
    if (!(options.stopAfterSeconds >= 0.0) || options.stopAfterBytes < 0) {
        error = "a limit of the recording is negative";
        return false;
    }
    r.Reap(true);
    const Sweep sweep = SweepOf(s);
    std::vector<StreamColumn> columns;
    int channelColumn[2] = {-1, -1};
    MeasurementStatistics first;
    first.Add(Measure(sweep), MeasuredSettings::Of(s));
    std::vector<StreamColumn> choices;
    for (const StatisticsRow& row : first.Rows()) choices.push_back({row.caption, UnitSymbol(row.unit)});
    if (options.what == RecordWhat::Samples) {
        if (sweep.a.shown)
            channelColumn[0] = static_cast<int>(columns.size()), columns.push_back({"CH.A", "V"});
        if (sweep.b.shown)
            channelColumn[1] = static_cast<int>(columns.size()), columns.push_back({"CH.B", "V"});
        if (columns.empty()) {
            error = "no channel is shown, so there is nothing to record";
            return false;
        }
    } else {
        columns = choices;
    }

    StreamLayout layout;
    layout.columns = columns;
    layout.sampleInterval = options.what == RecordWhat::Samples ? sweep.sampleTime : 0.0;
    layout.settings = SettingsDescription(s);
    const size_t chunks = options.queueChunks > 0 ? options.queueChunks : DEFAULT_QUEUE_CHUNKS;
    const size_t rowsPerChunk = options.what == RecordWhat::Samples ? ROLL_LENGTH : 1;
    auto writer = std::make_unique<RecordWriter>(
        std::make_unique<CsvRecordingWriter>(options.path, options.existing), options.path, chunks,
        rowsPerChunk, columns.size(), options.stopAfterBytes, [&r](RecordChunk& chunk) { r.Measure(chunk); });
    r.options = options;
    r.columns = columns;
    r.rowCaptions.clear();
    r.rowOfColumn.assign(r.columns.size(), -1);
    r.statistics = MeasurementStatistics{};
    {
        std::lock_guard<std::mutex> lock(r.trendMutex);
        r.trend.Clear();
        r.trendChoices = std::move(choices);
        bool known = false;
        for (const StreamColumn& choice : r.trendChoices) known = known || choice.name == r.trendCaption;
        if (!known) r.trendCaption = r.trendChoices.empty() ? "" : r.trendChoices.front().name;
    }
    if (!writer->Start(layout, error)) return false;

    r.writer = std::move(writer);
    r.final = {};
    r.started = r.active = true;
    r.start = r.latest = r.endedAt = now;
    r.reason = EndReason::User;
    r.channelColumn[0] = channelColumn[0];
    r.channelColumn[1] = channelColumn[1];
    r.values.assign(r.columns.size(), NO_VALUE);
    r.settingsKey = SettingsKey::Of(s);
    r.settings = layout.settings;
    r.settingsPending = false;
    r.droppedPending = r.droppedTotal = 0;
    r.nextMeasurement = now;
    r.pairer = RollPairer{};
    return true;
}

void Recorder::CaptureCompleted(const InstrumentState& s, double now, bool current) {
    Impl& r = *impl_;
    r.latest = now;
    if (!r.Healthy(now)) return;
    if (r.options.stopAfterSeconds > 0.0 && now - r.start >= r.options.stopAfterSeconds)
        return r.End(EndReason::Duration, r.start + r.options.stopAfterSeconds);
    r.CheckSettings(s, now);
    if (!current) {
        if (r.leftOutPending == 0) r.leftOutAt = now - r.start;
        ++r.leftOutPending;
        return;
    }
    const Sweep sweep = SweepOf(s);
    if (r.options.what == RecordWhat::Samples && !sweep.roll) r.BlockRows(sweep, now - r.start);
    r.Measured(s, sweep, now);
    r.SubmitOpen();
}

void Recorder::RollSamplesRead(const InstrumentState& s, int channel, int count, double now) {
    Impl& r = *impl_;
    r.latest = now;
    if (!r.Healthy(now) || !IsRollTimebase(s.timebaseIndex) || (channel != 0 && channel != 1)) return;
    if (r.options.stopAfterSeconds > 0.0 && now - r.start >= r.options.stopAfterSeconds)
        return r.End(EndReason::Duration, r.start + r.options.stopAfterSeconds);
    r.CheckSettings(s, now);
    const Sweep sweep = SweepOf(s);
    const ChannelSweep& read = channel == 0 ? sweep.a : sweep.b;
    if (r.options.what == RecordWhat::Samples && read.shown && r.channelColumn[channel] >= 0) {
        // The newest `count` entries, oldest first; the last was read at the channel's roll clock
        // (with one channel shown the cycle steps channel A's clock for either).
        count = std::clamp(count, 0, ROLL_LENGTH);
        const double clock = s.channelMode == MODE_AB && channel == 1 ? s.rollClockB : s.rollClockA;
        const double step = sweep.sampleTime;
        int taken = 0;
        for (int j = 0; j < count; ++j) {
            const int entry = ROLL_LENGTH - count + j;
            const double time = clock - (count - 1 - j) * step - r.start;
            // Entries not read since the trace started, and samples due before the recording
            // began, are not the recording's.
            if (entry < read.first || time < 0.0) continue;
            r.rollSamples[static_cast<size_t>(taken++)] = {
                time, read.Volts(read.levels[static_cast<size_t>(entry)])};
        }
        const bool pairing = r.channelColumn[0] >= 0 && r.channelColumn[1] >= 0 && s.channelMode == MODE_AB;
        if (pairing) {
            r.pairer.Add(channel, r.rollSamples.data(), taken, step,
                         [&r](const RollPairer::Row& row) { r.RollRow(row); });
        } else {
            r.FlushPairer();
            for (int j = 0; j < taken; ++j) {
                RollPairer::Row row{r.rollSamples[static_cast<size_t>(j)].time, {NO_VALUE, NO_VALUE}};
                row.volts[channel] = r.rollSamples[static_cast<size_t>(j)].volts;
                r.RollRow(row);
            }
        }
    }
    // The screens are redrawn after each read, with both channels after channel B's.
    if (s.channelMode != MODE_AB || channel == 1) r.Measured(s, sweep, now);
    r.SubmitOpen();
}

void Recorder::SettingsApplied(const InstrumentState& s, double now) {
    Impl& r = *impl_;
    r.latest = now;
    if (!r.Healthy(now)) return;
    r.CheckSettings(s, now);
}

void Recorder::Tick(const InstrumentState& s, double now) {
    Impl& r = *impl_;
    (void)s;
    r.latest = now;
    if (r.Healthy(now) && r.options.stopAfterSeconds > 0.0 && now - r.start >= r.options.stopAfterSeconds)
        r.End(EndReason::Duration, r.start + r.options.stopAfterSeconds);
    if (!r.active) r.Reap(false);
}

void Recorder::Stop() {
    Impl& r = *impl_;
    if (r.active && r.writer) r.Healthy(r.latest);
    r.End(EndReason::User, r.latest);
    r.Reap(true);
}

bool Recorder::Recording() const {
    return impl_->active;
}

RecorderStatus Recorder::Status() const {
    const Impl& r = *impl_;
    RecorderStatus status;
    if (!r.started) return status;
    const RecordProgress progress = r.Progress();
    status.rowsWritten = progress.rows;
    status.bytesWritten = progress.bytes;
    status.rowsDurable = progress.durableRows;
    status.freeBytes = progress.freeBytes;
    status.droppedRows = r.droppedTotal;
    status.elapsedSeconds = (r.active ? r.latest : r.endedAt) - r.start;
    if (progress.failed) {
        status.phase = RecorderStatus::Phase::Failed;
        status.message = r.EndMessage(progress);
    } else if (r.active || !progress.done) {
        status.phase = RecorderStatus::Phase::Recording;
    } else {
        status.phase = r.EndPhase(progress);
        status.message = r.EndMessage(progress);
    }
    return status;
}

double Recorder::WriterCpuSeconds() const {
    return impl_->writer ? impl_->writer->ThreadCpuSeconds() : 0.0;
}

std::vector<StreamColumn> Recorder::TrendChoices() const {
    std::lock_guard<std::mutex> lock(impl_->trendMutex);
    return impl_->trendChoices;
}

void Recorder::ChooseTrend(size_t choice) {
    Impl& r = *impl_;
    std::lock_guard<std::mutex> lock(r.trendMutex);
    if (choice >= r.trendChoices.size()) return;
    r.trendCaption = r.trendChoices[choice].name;
    r.trend.Clear();
}

size_t Recorder::TrendChoice() const {
    const Impl& r = *impl_;
    std::lock_guard<std::mutex> lock(r.trendMutex);
    for (size_t i = 0; i < r.trendChoices.size(); ++i)
        if (r.trendChoices[i].name == r.trendCaption) return i;
    return 0;
}

std::vector<TrendPoint> Recorder::Trend() const {
    std::lock_guard<std::mutex> lock(impl_->trendMutex);
    return impl_->trend.Points();
}

}  // namespace vireo
