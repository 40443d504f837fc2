// The recorder: every roll sample, every captured block, or the measurements of each capture (or
// every N seconds) written to a recording CSV for as long as it runs. The capture cycle hands it
// what it has read; a writer thread of its own takes the rows to the disk through a bounded queue,
// so the cycle never waits for the disk. Qt-free: the window layer starts and stops it and shows its
// status; vireo-capture drives the same recorder without any window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/InstrumentState.h"
#include "files/SampleWriter.h"

namespace vireo {

enum class RecordWhat {
    Samples,            // roll mode: every roll sample of the shown channels; block: every block
    Measurements,       // every quantity of the measurement window, once per capture
    MeasurementsEvery,  // the same, every `everySeconds`
};

struct RecordOptions {
    std::string path;
    ExistingFile existing = ExistingFile::Refuse;
    RecordWhat what = RecordWhat::Samples;
    double everySeconds = 1.0;      // MeasurementsEvery only
    double stopAfterSeconds = 0.0;  // 0: no limit but the disk
    int64_t stopAfterBytes = 0;     // 0: no limit but the disk
    // Chunks the queue to the disk holds (one a block, a roll read or a row of measurements); rows
    // that find it full are dropped and marked in the file. 0: about ten seconds of blocks.
    size_t queueChunks = 0;
};

struct RecorderStatus {
    enum class Phase { Idle, Recording, Finished, Failed };
    Phase phase = Phase::Idle;
    double elapsedSeconds = 0.0;
    int64_t rowsWritten = 0;   // on disk
    int64_t bytesWritten = 0;  // on disk, whole lines
    int64_t rowsDurable = 0;   // of those, made durable (synced at least twice a second)
    int64_t freeBytes = -1;    // on the recording's file system; -1 unknown
    int64_t droppedRows = 0;   // lost to a full queue, each loss marked in the file
    // Why the recording ended ("Disk full: ...", "Stopped after 2 h"), with how much was saved.
    std::string message;
};

// One point of the trend plot: the recorded quantity at a time since the start.
struct TrendPoint {
    double time;
    double value;  // NaN: no value at that capture
};

class Recorder {
public:
    Recorder();
    ~Recorder();  // stops a recording that still runs, keeping what was written

    // Starts recording under the present settings of `s`; `now` on the caller's monotonic clock.
    // False with `error` (the file exists, cannot be created, ...): nothing was started.
    bool Start(const RecordOptions& options, const InstrumentState& s, double now, std::string& error);
    // A block capture completed (after the screens were redrawn). `current` false: the capture was
    // taken before the settings in force reached the unit (CaptureFreshness), so the present
    // settings would misread it: it is left out, and the file says so after the settings note.
    void CaptureCompleted(const InstrumentState& s, double now, bool current = true);
    // `count` roll samples of `channel` (0 A, 1 B) were read into the roll buffer's newest entries.
    void RollSamplesRead(const InstrumentState& s, int channel, int count, double now);
    // The settings were applied: a change is written as a settings note before the next rows.
    void SettingsApplied(const InstrumentState& s, double now);
    // Paces "every N seconds", ends a recording at its limits, and takes the writer's news.
    void Tick(const InstrumentState& s, double now);
    // Ends the recording: every queued row is written, the file completed and made durable.
    void Stop();

    bool Recording() const;
    RecorderStatus Status() const;
    // The CPU time the writer thread ("vireo-record") has used so far, in seconds; 0 when none runs.
    double WriterCpuSeconds() const;
    // The trend plot: one measured quantity against time, kept for every capture of the recording
    // (measured also when samples are recorded). The choices are the measurement window's rows
    // ("CH.A Frequency", ...), with their units; choosing another starts its trend from the next
    // capture. Points are bounded: older ones are thinned, never the newest.
    std::vector<StreamColumn> TrendChoices() const;
    void ChooseTrend(size_t choice);
    size_t TrendChoice() const;
    std::vector<TrendPoint> Trend() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vireo
