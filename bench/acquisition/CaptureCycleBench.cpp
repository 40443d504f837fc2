// One capture cycle with a block load against the simulated instrument, through the program's port
// link binding, against the bare driver calls that same cycle makes (replayed straight into the
// simulator). Prints the ratio (goal: at most 1.3) and the cycles and captures per second. The same
// cycle also runs with the unit's control channel switched off, and while a bench asks the unit for
// its status far more often than the bench window does: the channel must cost the cycle nothing.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../common/BenchRatios.h"
#include "../common/DriverReplay.h"
#include "../common/QuietHost.h"
#include "ControlSocket.h"
#include "acquisition/CaptureCycle.h"
#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/PortLink.h"
#include "acquisition/ProgramHost.h"
#include "common/LibraryBinding.h"
#include "piodriver.h"

namespace {

using namespace vireo;
using vireo::bench::Play;
using vireo::bench::Replay;
using vireo::bench::Take;

constexpr const char* SIMULATOR_OPTIONS = "ideal";
// The bench window asks every 500 ms; this asks fifty times as often.
constexpr std::chrono::milliseconds STATUS_POLL_INTERVAL{10};

using vireo::bench::QuietHost;

std::string Folder(int index) {
    return LibrarySearchFolders().at(static_cast<size_t>(index));
}
std::string SimulatorPath() {
    return Folder(0) + "/libvireosim.so";
}
std::string ForwarderPath() {
    return Folder(1) + "/libvireo_bench_forwarder.so";
}

void StartProgramState() {
    ResetState();
    InitTables();
    DeriveSettings();
    state.settingsChanged = 1;
}

// Opens the device named by `device` and runs cycles until captures arrive steadily.
bool OpenAndWarmUp(const std::string& device, QuietHost& host) {
    setenv("VIREO_PORT_DEVICE", device.c_str(), 1);
    StartProgramState();
    state.deviceHandle = portlink::skopenvxd();
    if (state.deviceHandle == portlink::INVALID_HANDLE) return false;
    for (int i = 0; i < 20; ++i) CaptureCycle(host);
    return state.captureCount > 0;
}

// The driver calls of one cycle that loads a block, recorded through the forwarding module, with
// everything sent since the device was opened: the simulator is deterministic, so replaying the
// same requests from a fresh open walks it through the same states.
const Replay& RecordedCycle() {
    static Replay replay = [] {
        Replay recorded;
        QuietHost host;
        setenv("VIREO_FORWARD_TARGET", SimulatorPath().c_str(), 1);
        void* forwarder = dlopen(ForwarderPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!forwarder) return recorded;
        auto record = reinterpret_cast<void (*)(int32_t)>(dlsym(forwarder, "forwarder_record"));
        auto take = reinterpret_cast<int32_t (*)(uint32_t*, int32_t)>(dlsym(forwarder, "forwarder_requests"));
        record(1);
        const bool open = OpenAndWarmUp(ForwarderPath() + ":" + SIMULATOR_OPTIONS, host);
        record(0);
        recorded.warmUp = Take(take);
        for (int attempt = 0; open && attempt < 10 && recorded.requests.empty(); ++attempt) {
            const int32_t before = state.captureCount;
            record(1);
            CaptureCycle(host);
            record(0);
            std::vector<uint32_t> cycle = Take(take);
            if (state.captureCount == before) {  // only a cycle that loaded a block counts
                recorded.warmUp.insert(recorded.warmUp.end(), cycle.begin(), cycle.end());
                continue;
            }
            recorded.requests = std::move(cycle);
        }
        portlink::skclosehandle(state.deviceHandle);
        dlclose(forwarder);
        return recorded;
    }();
    return replay;
}

// Cycles of the program against the open simulated instrument; closes it afterwards.
void MeasureCycles(benchmark::State& bench, QuietHost& host) {
    const int32_t capturesBefore = state.captureCount;
    for (auto _ : bench) CaptureCycle(host);
    bench.counters["cycles/s"] =
        benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    bench.counters["captures/s"] = benchmark::Counter(
        static_cast<double>(state.captureCount - capturesBefore), benchmark::Counter::kIsRate);
    portlink::skclosehandle(state.deviceHandle);
}

void CaptureCycleThroughPortLink(benchmark::State& bench) {
    QuietHost host;
    if (!OpenAndWarmUp(std::string("sim:") + SIMULATOR_OPTIONS, host))
        return bench.SkipWithError("the simulated instrument does not capture");
    MeasureCycles(bench, host);
}

void CaptureCycleWithoutControlChannel(benchmark::State& bench) {
    setenv("VIREO_SIM_CONTROL", "off", 1);
    CaptureCycleThroughPortLink(bench);
    unsetenv("VIREO_SIM_CONTROL");
}

// The sockets of this process's open units.
std::vector<std::string> OwnUnitSockets() {
    std::vector<std::string> sockets;
    std::string error;
    std::shared_ptr<const vireo::sim::control::SocketFolder> folder =
        vireo::sim::control::SocketFolder::Open(error);
    if (!folder) return sockets;
    const std::string prefix = std::to_string(getpid()) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(folder->Path())) {
        if (entry.path().filename().string().starts_with(prefix)) sockets.push_back(entry.path().string());
    }
    return sockets;
}

void CaptureCycleWhileABenchPolls(benchmark::State& bench) {
    QuietHost host;
    if (!OpenAndWarmUp(std::string("sim:") + SIMULATOR_OPTIONS, host))
        return bench.SkipWithError("the simulated instrument does not capture");
    const std::vector<std::string> sockets = OwnUnitSockets();
    if (sockets.size() != 1) return bench.SkipWithError("the unit has no control channel");
    std::atomic<bool> stop{false};
    std::atomic<int64_t> answered{0};
    std::thread poller([&] {
        using vireo::sim::control::Exchanged;
        while (!stop) {
            if (vireo::sim::control::Exchange(sockets.front(), "status").outcome ==
                Exchanged::Outcome::Answered)
                ++answered;
            std::this_thread::sleep_for(STATUS_POLL_INTERVAL);
        }
    });
    MeasureCycles(bench, host);
    stop = true;
    poller.join();
    bench.counters["status replies/s"] =
        benchmark::Counter(static_cast<double>(answered.load()), benchmark::Counter::kIsRate);
}

void BareDriverCallsOfACycle(benchmark::State& bench) {
    const Replay& replay = RecordedCycle();
    if (replay.requests.empty()) return bench.SkipWithError("no cycle with a block was recorded");
    void* simulator = dlopen(SimulatorPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    auto open = reinterpret_cast<pio_open_fn>(dlsym(simulator, "pio_open"));
    auto control = reinterpret_cast<pio_device_io_control_fn>(dlsym(simulator, "pio_device_io_control"));
    auto close = reinterpret_cast<pio_close_fn>(dlsym(simulator, "pio_close"));
    auto statistic = reinterpret_cast<double (*)(const char*)>(dlsym(simulator, "vireosim_statistic"));
    void* device = open(SIMULATOR_OPTIONS);
    if (!device) return bench.SkipWithError("the simulated instrument does not open");
    const double capturesBefore = statistic("captures");
    Play(replay.warmUp, control, device);
    for (auto _ : bench) Play(replay.requests, control, device);
    bench.counters["requests"] = static_cast<double>(replay.requests.size() / 3);
    // The replayed answers drive the simulator through the same captures as the real cycle.
    bench.counters["captures/s"] =
        benchmark::Counter(statistic("captures") - capturesBefore, benchmark::Counter::kIsRate);
    close(device);
    dlclose(simulator);
}

BENCHMARK(BareDriverCallsOfACycle);
BENCHMARK(CaptureCycleThroughPortLink);
BENCHMARK(CaptureCycleWithoutControlChannel);
BENCHMARK(CaptureCycleWhileABenchPolls);

}  // namespace

int main(int argc, char** argv) {
    // The units opened here keep their control sockets apart from the user's running units.
    char runtime[] = "/tmp/vireo-bench-run-XXXXXX";
    if (mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
    int status = vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        reporter.PrintRatio("capture cycle with a block load / its bare driver calls",
                            "CaptureCycleThroughPortLink", "BareDriverCallsOfACycle",
                            vireo::bench::AtMost(1.3));
        reporter.PrintRatio("capture cycle, control channel open / switched off",
                            "CaptureCycleThroughPortLink", "CaptureCycleWithoutControlChannel",
                            vireo::bench::AtMost(1.05));
        reporter.PrintRatio("capture cycle, status asked every 10 ms / channel switched off",
                            "CaptureCycleWhileABenchPolls", "CaptureCycleWithoutControlChannel",
                            vireo::bench::AtMost(1.1));
    });
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return status;
}
