// vireo-capture --continuous against the simulated instrument, in this process through the same
// run the program's main calls, against the bare driver calls of its capture cycles replayed
// straight into the simulator: blocks per second of each, and their ratio (goal: at least 0.9 of
// the bare calls' block rate). The driver calls are learnt from a run of vireo-capture itself
// through the recording driver module, as the capture-cycle benchmark learns the program's.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../common/BenchRatios.h"
#include "../common/DriverReplay.h"
#include "CaptureOptions.h"
#include "CaptureRun.h"
#include "common/LibraryBinding.h"
#include "piodriver.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vireo;
using vireo::bench::Play;
using vireo::bench::Replay;
using vireo::bench::Take;

constexpr const char* SIMULATOR_OPTIONS = "ideal";
// Blocks before the timing starts (the first settings, the start-up restarts), and blocks timed.
constexpr int64_t WARM_UP_BLOCKS = 20;
constexpr int64_t TIMED_BLOCKS = 400;

std::string Folder(int index) {
    return LibrarySearchFolders().at(static_cast<size_t>(index));
}
std::string SimulatorPath() {
    return Folder(0) + "/libvireosim.so";
}
std::string ForwarderPath() {
    return Folder(1) + "/libvireo_bench_forwarder.so";
}

std::filesystem::path& WorkFolder() {
    static std::filesystem::path folder;
    return folder;
}

// The best block rate of each benchmark over its repetitions.
std::map<std::string, double>& BestRates() {
    static std::map<std::string, double> rates;
    return rates;
}
void KeepRate(const std::string& name, double blocksPerSecond) {
    double& best = BestRates()[name];
    best = std::max(best, blocksPerSecond);
}

capture::CaptureOptions Options(const std::string& device, const std::string& output) {
    std::vector<std::string> arguments = {"--device", device, "--continuous", "--quiet"};
    if (output.empty()) {
        arguments.push_back("--measure");
    } else {
        arguments.push_back("--output");
        arguments.push_back(output);
    }
    capture::CaptureOptions options;
    std::string error;
    if (!capture::ParseCommandLine(arguments, options, error)) std::abort();
    return options;
}

std::FILE* NullFile() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    return file;
}

// The driver calls of vireo-capture --continuous from the open through its cycles, split at the
// first cycle after the warm-up that completed a capture: that cycle is the one replayed.
const Replay& RecordedRun() {
    static Replay replay = [] {
        Replay recorded;
        setenv("VIREO_FORWARD_TARGET", SimulatorPath().c_str(), 1);
        void* forwarder = dlopen(ForwarderPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!forwarder) return recorded;
        auto record = reinterpret_cast<void (*)(int32_t)>(dlsym(forwarder, "forwarder_record"));
        auto take = reinterpret_cast<int32_t (*)(uint32_t*, int32_t)>(dlsym(forwarder, "forwarder_requests"));
        const capture::CaptureOptions options = Options(ForwarderPath() + ":" + SIMULATOR_OPTIONS, "");
        capture::RunHooks hooks;
        hooks.measurements = hooks.messages = NullFile();
        int64_t capturesBefore = 0;
        hooks.stopRequested = [&](const capture::RunProgress& progress) {
            std::vector<uint32_t> cycle = Take(take);
            const bool block = progress.captures > capturesBefore;
            capturesBefore = progress.captures;
            if (block && progress.captures > WARM_UP_BLOCKS) {
                recorded.requests = std::move(cycle);
                return true;
            }
            recorded.warmUp.insert(recorded.warmUp.end(), cycle.begin(), cycle.end());
            record(1);
            return false;
        };
        record(1);
        capture::RunCapture(options, hooks);
        record(0);
        dlclose(forwarder);
        return recorded;
    }();
    return replay;
}

void BareDriverCallsOfItsCycles(benchmark::State& bench) {
    const Replay& replay = RecordedRun();
    if (replay.requests.empty()) return bench.SkipWithError("no cycle with a block was recorded");
    void* simulator = dlopen(SimulatorPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    auto open = reinterpret_cast<pio_open_fn>(dlsym(simulator, "pio_open"));
    auto control = reinterpret_cast<pio_device_io_control_fn>(dlsym(simulator, "pio_device_io_control"));
    auto close = reinterpret_cast<pio_close_fn>(dlsym(simulator, "pio_close"));
    void* device = open(SIMULATOR_OPTIONS);
    if (!device) return bench.SkipWithError("the simulated instrument does not open");
    Play(replay.warmUp, control, device);
    double seconds = 0.0;
    for (auto _ : bench) {
        const Clock::time_point start = Clock::now();
        Play(replay.requests, control, device);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        bench.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    const double rate = static_cast<double>(bench.iterations()) / seconds;
    bench.counters["blocks/s"] = rate;
    KeepRate("BareDriverCallsOfItsCycles", rate);
    close(device);
    dlclose(simulator);
}

// One iteration: a whole run of vireo-capture --continuous, timed over TIMED_BLOCKS blocks after
// the warm-up, with `output` written (or the measurements printed, for none).
void ContinuousCapture(benchmark::State& bench, const std::string& extension, const char* name) {
    double seconds = 0.0;
    int64_t blocks = 0;
    int run = 0;
    for (auto _ : bench) {
        const std::string output =
            extension.empty() ? "" : (WorkFolder() / ("run-" + std::to_string(++run) + extension)).string();
        const capture::CaptureOptions options = Options(std::string("sim:") + SIMULATOR_OPTIONS, output);
        capture::RunHooks hooks;
        hooks.measurements = hooks.messages = NullFile();
        Clock::time_point start, end;
        hooks.stopRequested = [&](const capture::RunProgress& progress) {
            if (progress.captures == WARM_UP_BLOCKS && start == Clock::time_point{}) start = Clock::now();
            if (progress.captures < WARM_UP_BLOCKS + TIMED_BLOCKS) return false;
            end = Clock::now();
            return true;
        };
        if (capture::RunCapture(options, hooks) != capture::EXIT_DONE || start == Clock::time_point{})
            return bench.SkipWithError("vireo-capture did not complete its run");
        const double elapsed = std::chrono::duration<double>(end - start).count();
        bench.SetIterationTime(elapsed);
        seconds += elapsed;
        blocks += TIMED_BLOCKS;
        std::error_code ignored;
        if (!output.empty()) std::filesystem::remove(output, ignored);
    }
    const double rate = static_cast<double>(blocks) / seconds;
    bench.counters["blocks/s"] = rate;
    KeepRate(name, rate);
}

void ContinuousToRecordingCsv(benchmark::State& bench) {
    ContinuousCapture(bench, ".csv", "ContinuousToRecordingCsv");
}
void ContinuousToSigrokSession(benchmark::State& bench) {
    ContinuousCapture(bench, ".sr", "ContinuousToSigrokSession");
}
void ContinuousMeasuring(benchmark::State& bench) {
    ContinuousCapture(bench, "", "ContinuousMeasuring");
}

BENCHMARK(BareDriverCallsOfItsCycles)->UseManualTime();
BENCHMARK(ContinuousToRecordingCsv)->UseManualTime()->Iterations(3);
BENCHMARK(ContinuousToSigrokSession)->UseManualTime()->Iterations(3);
BENCHMARK(ContinuousMeasuring)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The units opened here keep their control sockets apart from the user's running units, and
    // the files written go to a folder of the run's own.
    char runtime[] = "/tmp/vireo-bench-run-XXXXXX";
    if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
    WorkFolder() = std::filesystem::path(runtime) / "files";
    std::filesystem::create_directories(WorkFolder());
    int status = vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter&) {
        const double bare = BestRates()["BareDriverCallsOfItsCycles"];
        auto print = [&](const char* what, const char* name) {
            const double rate = BestRates()[name];
            if (bare > 0 && rate > 0)
                vireo::bench::PrintFigure(what, rate / bare, vireo::bench::AtLeast(0.9));
        };
        print("vireo-capture --continuous to .csv, blocks/s / bare driver calls", "ContinuousToRecordingCsv");
        print("vireo-capture --continuous to .sr, blocks/s / bare driver calls", "ContinuousToSigrokSession");
        print("vireo-capture --continuous --measure, blocks/s / bare driver calls", "ContinuousMeasuring");
    });
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return status;
}
