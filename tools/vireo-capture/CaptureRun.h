// One run of vireo-capture: the program's start-up without windows, the settings applied as the
// control panel applies them, the capture cycle in a loop paced like the program's capture timer
// (or as fast as the instrument delivers, for --continuous), and every capture handed to the
// outputs: the recorder's CSV, a waveform file written as Data Save writes it, the sample-stream
// writers, and the measurements on standard output. Qt-free; main.cpp adds the signals and the
// terminal, and the benchmark runs the same function in its own process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "CaptureOptions.h"

namespace vireo::capture {

// Where a run stands, for the progress line and for callers that stop it themselves.
struct RunProgress {
    double elapsedSeconds = 0.0;
    int64_t captures = 0;     // block captures completed
    int64_t rollSamples = 0;  // roll samples read, all channels
    int64_t rowsWritten = 0;  // rows the CSV recording has on disk (for the progress hook only)
};

struct RunHooks {
    // Asked after every cycle: true ends the run as a completed one (files finished, status 0).
    std::function<bool(const RunProgress&)> stopRequested;
    // Told a few times a second while the run goes on, and once more at its end.
    std::function<void(const RunProgress&, bool last)> progress;
    std::FILE* measurements = stdout;  // --measure's CSV
    std::FILE* messages = stderr;      // warnings, errors and the summary
    bool summary = true;               // a line for each file at the end
};

// Runs the capture the options describe and returns the exit status. The options must have
// passed ParseCommandLine without --help or --version.
int RunCapture(const CaptureOptions& options, const RunHooks& hooks);

}  // namespace vireo::capture
