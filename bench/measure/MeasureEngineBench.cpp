// What measuring every quantity with statistics, and averaging 256 captures, cost each capture,
// against the capture cycle that brings the capture in. The reference runs the program's capture
// cycles against the simulated instrument through the port link binding (both channels on, so a
// capture is two block loads), without drawing, until a capture completes. The measurement takes
// such a capture through the sweep, every quantity of both channels, delay and phase, and the
// statistics; the averaging adds it to a full ring of 256 blocks and makes the rounded average the
// screens draw. Goals: measuring at most 5 % of the capture cycle, averaging at most 10 %.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../common/BenchRatios.h"
#include "../common/QuietHost.h"
#include "acquisition/CaptureCycle.h"
#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/PortLink.h"
#include "acquisition/ProgramHost.h"
#include "measure/Averaging.h"
#include "measure/MeasureStatistics.h"

namespace {

using namespace vireo;

// A square on channel A and a sine on B, with noise on both so that every capture differs.
constexpr const char* SIMULATOR =
    "sim:ideal,seed=9,a=square,a.freq=2k,a.amp=1,a.noise=0.05,b=sine,b.freq=2k,b.amp=1,b.noise=0.05";
constexpr int MOST_CYCLES_PER_CAPTURE = 1000;
constexpr int32_t AVERAGED_CAPTURES = 256;

using vireo::bench::QuietHost;

// Opens the simulated instrument with both channels on at 0.5 ms/div and runs cycles until
// captures arrive; false when none does.
bool OpenAndWarmUp(QuietHost& host) {
    setenv("VIREO_PORT_DEVICE", SIMULATOR, 1);
    ResetState();
    InitTables();
    state.showB = 1;
    state.timebaseIndex = state.timebaseB = 15;
    DeriveSettings();
    state.settingsChanged = 1;
    state.deviceHandle = portlink::skopenvxd();
    if (state.deviceHandle == portlink::INVALID_HANDLE) return false;
    for (int i = 0; i < 50; ++i) CaptureCycle(host);
    return state.captureCount > 0;
}

// Runs cycles until the next capture completes; false when none comes.
bool NextCapture(QuietHost& host) {
    const int32_t before = state.captureCount;
    for (int i = 0; i < MOST_CYCLES_PER_CAPTURE; ++i) {
        CaptureCycle(host);
        if (state.captureCount != before) return true;
    }
    return false;
}

void CaptureCyclePerCapture(benchmark::State& bench) {
    QuietHost host;
    if (!OpenAndWarmUp(host)) return bench.SkipWithError("the simulated instrument does not capture");
    for (auto _ : bench)
        if (!NextCapture(host)) return bench.SkipWithError("the captures stopped");
    portlink::skclosehandle(state.deviceHandle);
}

// A capture of the simulated instrument to measure; the next one gives the other of two.
bool TakeCaptures(InstrumentState (&captures)[2]) {
    QuietHost host;
    if (!OpenAndWarmUp(host)) return false;
    for (InstrumentState& capture : captures) {
        if (!NextCapture(host)) return false;
        capture = state;
    }
    portlink::skclosehandle(state.deviceHandle);
    return true;
}

void MeasureEveryQuantityWithStatistics(benchmark::State& bench) {
    static InstrumentState captures[2];
    if (!TakeCaptures(captures)) return bench.SkipWithError("the simulated instrument does not capture");
    MeasurementStatistics statistics;
    size_t turn = 0;
    for (auto _ : bench) {
        statistics.Add(captures[turn]);
        turn ^= 1;
        benchmark::DoNotOptimize(statistics.Rows().data());
    }
    bench.counters["rows"] = static_cast<double>(statistics.Rows().size());
}

void AverageOf256Captures(benchmark::State& bench) {
    static InstrumentState captures[2];
    if (!TakeCaptures(captures)) return bench.SkipWithError("the simulated instrument does not capture");
    CaptureAverager averager;
    averager.SetCount(AVERAGED_CAPTURES);
    for (int i = 0; i < AVERAGED_CAPTURES; ++i) averager.Add(captures[i % 2]);
    size_t turn = 0;
    for (auto _ : bench) {
        averager.Add(captures[turn]);
        benchmark::DoNotOptimize(averager.Active(captures[turn]));
        turn ^= 1;
    }
    bench.counters["blocks"] = averager.Blocks();
}

BENCHMARK(CaptureCyclePerCapture)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureEveryQuantityWithStatistics)->Unit(benchmark::kMicrosecond);
BENCHMARK(AverageOf256Captures)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The units opened here keep their control sockets apart from the user's running units.
    char runtime[] = "/tmp/vireo-bench-run-XXXXXX";
    if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
    int status = vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        reporter.PrintRatio("every quantity with statistics / the capture cycle, per capture",
                            "MeasureEveryQuantityWithStatistics", "CaptureCyclePerCapture",
                            vireo::bench::AtMost(0.05));
        reporter.PrintRatio("averaging 256 captures / the capture cycle, per capture", "AverageOf256Captures",
                            "CaptureCyclePerCapture", vireo::bench::AtMost(0.10));
    });
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return status;
}
