// The capture cycle against the simulated instrument at the capture timer's pace of 100 captures a
// second, both channels shown, with every block recorded to a file against the same cycle without
// a recording: the capture thread's CPU time per capture (goal: at most 1.10), the rows lost to a
// full queue (goal: none), and the writer thread's share of a core.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../common/BenchRatios.h"
#include "../common/QuietHost.h"
#include "acquisition/CaptureCycle.h"
#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/PortLink.h"
#include "record/Recorder.h"

namespace {

using namespace vireo;
using Clock = std::chrono::steady_clock;

constexpr const char* DEVICE = "sim:ideal";
constexpr auto CAPTURE_PERIOD = std::chrono::milliseconds(10);  // 100 captures a second
constexpr int MOST_CYCLES_PER_CAPTURE = 50;

double Seconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The cycle's host; hands each completed capture to the recorder when there is one.
class RecordingHost : public bench::QuietHost {
public:
    void CaptureCompleted() override {
        if (recorder) recorder->CaptureCompleted(state, Seconds());
    }
    Recorder* recorder = nullptr;
};

bool OpenBothChannels(RecordingHost& host) {
    setenv("VIREO_PORT_DEVICE", DEVICE, 1);
    ResetState();
    InitTables();
    state.showB = 1;
    DeriveSettings();
    state.settingsChanged = 1;
    state.deviceHandle = portlink::skopenvxd();
    if (state.deviceHandle == portlink::INVALID_HANDLE) return false;
    for (int i = 0; i < 40; ++i) CaptureCycle(host);
    return state.captureCount > 0 && state.channelMode == MODE_AB;
}

// Each iteration: the cycles of one capture, then the wait for the next 10 ms slot (not counted:
// the CPU time is the capture thread's own).
void PacedCaptures(benchmark::State& bench, RecordingHost& host) {
    auto next = Clock::now();
    const int32_t before = state.captureCount;
    for (auto _ : bench) {
        const int32_t count = state.captureCount;
        for (int i = 0; i < MOST_CYCLES_PER_CAPTURE && state.captureCount == count; ++i) CaptureCycle(host);
        next += CAPTURE_PERIOD;
        bench.PauseTiming();
        std::this_thread::sleep_until(next);
        if (Clock::now() > next + CAPTURE_PERIOD) next = Clock::now();
        bench.ResumeTiming();
    }
    bench.counters["captures"] = static_cast<double>(state.captureCount - before);
    portlink::skclosehandle(state.deviceHandle);
}

void CapturesWithoutRecording(benchmark::State& bench) {
    RecordingHost host;
    if (!OpenBothChannels(host)) return bench.SkipWithError("the simulated instrument does not capture");
    PacedCaptures(bench, host);
}

void CapturesRecordingEveryBlock(benchmark::State& bench) {
    RecordingHost host;
    if (!OpenBothChannels(host)) return bench.SkipWithError("the simulated instrument does not capture");
    char folder[] = "/tmp/vireo-record-bench-XXXXXX";
    if (!mkdtemp(folder)) return bench.SkipWithError("no temporary folder");
    Recorder recorder;
    RecordOptions options;
    options.path = std::string(folder) + "/bench.csv";
    std::string error;
    if (!recorder.Start(options, state, Seconds(), error)) return bench.SkipWithError(error.c_str());
    host.recorder = &recorder;
    const int32_t before = state.captureCount;
    const auto start = Clock::now();
    PacedCaptures(bench, host);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double writerCpu = recorder.WriterCpuSeconds();
    recorder.Stop();
    const RecorderStatus status = recorder.Status();
    const double captures = state.captureCount - before;
    bench.counters["dropped rows"] = static_cast<double>(status.droppedRows);
    bench.counters["rows / captures x 500"] =
        captures > 0 ? static_cast<double>(status.rowsWritten) / (captures * SAMPLES_PER_SCREEN) : 0.0;
    bench.counters["writer CPU share"] = wall > 0 ? writerCpu / wall : 0.0;
    if (status.phase != RecorderStatus::Phase::Finished) bench.SkipWithError(status.message.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(CapturesWithoutRecording)->Iterations(200);
BENCHMARK(CapturesRecordingEveryBlock)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    char runtime[] = "/tmp/vireo-bench-run-XXXXXX";
    if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("VIREO_SIM_CONTROL", "off", 1);
    const int status =
        vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
            reporter.PrintRatio("capture cycle at 100 captures/s, recording every block / not recording",
                                "CapturesRecordingEveryBlock", "CapturesWithoutRecording",
                                vireo::bench::AtMost(1.10));
            double value = 0.0;
            if (reporter.Counter("CapturesRecordingEveryBlock", "dropped rows", value))
                vireo::bench::PrintFigure("rows dropped while recording every block", value,
                                          vireo::bench::AtMost(0));
            if (reporter.Counter("CapturesRecordingEveryBlock", "rows / captures x 500", value))
                vireo::bench::PrintFigure("rows in the file / captures x 500", value,
                                          vireo::bench::AtLeast(1));
            if (reporter.Counter("CapturesRecordingEveryBlock", "writer CPU share", value))
                vireo::bench::PrintFigure("recording's writer thread, share of one core", value,
                                          vireo::bench::AtMost(0.10));
        });
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return status;
}
