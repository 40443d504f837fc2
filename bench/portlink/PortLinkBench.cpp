// What portlink adds to a block load: B_data_load against the bare driver requests it makes (1105
// samples, four requests each), through a driver module and through the file stand-in. Prints the
// ratios after the table; the goal is at most 1.20 for the driver module.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "piodriver.h"
#include "portlink.h"

namespace {

constexpr int32_t BLOCK = PORTLINK_BLOCK_SAMPLES;
constexpr int32_t PORT_BASE = 888;
constexpr uint8_t SAMPLE_A_IDLE = 0x2A;
constexpr uint8_t SAMPLE_A_STROBE = 0x2B;
constexpr size_t RAW_BUFFER_SIZE = 1301;
constexpr const char* DEVICE_VARIABLE = "VIREO_PORT_DEVICE";

std::string TempPortFile() {
    static const std::string path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "portlink-bench-XXXXXX").string();
        int fd = mkstemp(name.data());
        if (fd < 0) return std::string();
        std::vector<uint8_t> image(PIO_PORT_BASE + PIO_ECR_REG + 1, 0x5A);
        bool written = write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
        close(fd);
        return written ? name : std::string();
    }();
    return path;
}

struct BareDriver {
    void* library = nullptr;
    void* device = nullptr;
    pio_device_io_control_fn ioControl = nullptr;
    pio_close_fn close = nullptr;
};

void BareDriverCalls(benchmark::State& state) {
    BareDriver driver;
    driver.library = dlopen(BENCH_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!driver.library) return state.SkipWithError("the bench driver module does not load");
    auto open = reinterpret_cast<pio_open_fn>(dlsym(driver.library, "pio_open"));
    driver.ioControl =
        reinterpret_cast<pio_device_io_control_fn>(dlsym(driver.library, "pio_device_io_control"));
    driver.close = reinterpret_cast<pio_close_fn>(dlsym(driver.library, "pio_close"));
    driver.device = open(nullptr);
    std::vector<int32_t> buffer(RAW_BUFFER_SIZE);
    auto write = [&](uint8_t value) {
        PortWriteRequest request{PIO_CONTROL_REG, value};
        uint32_t returned = 0;
        driver.ioControl(driver.device, IOCTL_PORT_WRITE_BYTE, &request, sizeof request, nullptr, 0,
                         &returned);
    };
    for (auto _ : state) {
        for (int32_t i = 0; i < BLOCK; ++i) {
            write(SAMPLE_A_IDLE);
            write(SAMPLE_A_STROBE);
            PortReadRequest request{PIO_DATA_REG};
            uint8_t reply = 0;
            uint32_t returned = 0;
            driver.ioControl(driver.device, IOCTL_PORT_READ_BYTE, &request, sizeof request, &reply,
                             sizeof reply, &returned);
            write(SAMPLE_A_IDLE);
            buffer[i] = reply;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    driver.close(driver.device);
    dlclose(driver.library);
}

void BareFileCalls(benchmark::State& state) {
    int fd = open(TempPortFile().c_str(), O_RDWR);
    if (fd < 0) return state.SkipWithError("no temporary port file");
    const off_t control = PIO_PORT_BASE + PIO_CONTROL_REG;
    const off_t data = PIO_PORT_BASE + PIO_DATA_REG;
    std::vector<int32_t> buffer(RAW_BUFFER_SIZE);
    for (auto _ : state) {
        for (int32_t i = 0; i < BLOCK; ++i) {
            uint8_t value = SAMPLE_A_IDLE;
            benchmark::DoNotOptimize(pwrite(fd, &value, 1, control));
            value = SAMPLE_A_STROBE;
            benchmark::DoNotOptimize(pwrite(fd, &value, 1, control));
            uint8_t reply = 0;
            benchmark::DoNotOptimize(pread(fd, &reply, 1, data));
            value = SAMPLE_A_IDLE;
            benchmark::DoNotOptimize(pwrite(fd, &value, 1, control));
            buffer[i] = reply;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    close(fd);
}

void PortLinkBlockLoad(benchmark::State& state, const std::string& device) {
    if (device.empty()) return state.SkipWithError("no device");
    setenv(DEVICE_VARIABLE, device.c_str(), 1);
    intptr_t handle = skopenvxd();
    unsetenv(DEVICE_VARIABLE);
    if (handle == -1) return state.SkipWithError("portlink cannot open the device");
    std::vector<int32_t> buffer(RAW_BUFFER_SIZE);
    for (auto _ : state) {
        B_data_load(handle, PORT_BASE, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    skclosehandle(handle);
}

void PortLinkModule(benchmark::State& state) {
    PortLinkBlockLoad(state, BENCH_DRIVER_PATH);
}
void PortLinkFile(benchmark::State& state) {
    PortLinkBlockLoad(state, TempPortFile());
}

BENCHMARK(BareDriverCalls);
BENCHMARK(PortLinkModule);
BENCHMARK(BareFileCalls);
BENCHMARK(PortLinkFile);

// Keeps the fastest CPU time of each benchmark (over repetitions) for the ratios printed at the end:
// on a shared machine the wall-clock time mostly measures the other processes.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            double time = run.GetAdjustedCPUTime();
            auto [entry, added] = fastest_.emplace(run.run_name.function_name, time);
            if (!added && time < entry->second) entry->second = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const char* what, const std::string& measured, const std::string& reference) const {
        auto m = fastest_.find(measured);
        auto r = fastest_.find(reference);
        if (m == fastest_.end() || r == fastest_.end()) return;
        double ratio = m->second / r->second;
        std::printf("%-52s %.3f  (%+.1f %%)\n", what, ratio, (ratio - 1.0) * 100.0);
    }

private:
    std::map<std::string, double> fastest_;
};

}  // namespace

// The machine is shared: repetitions in random order, with the fastest of each kept, keep a burst
// of load from landing on one side of a ratio. Flags given on the command line come later and win.
std::vector<char*> WithDefaultFlags(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=false";
    std::vector<char*> arguments{argv[0], repetitions, interleaving, aggregatesOnly};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    return arguments;
}

int main(int argc, char** argv) {
    std::vector<char*> arguments = WithDefaultFlags(argc, argv);
    argc = static_cast<int>(arguments.size()) - 1;
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nBlock load through portlink / bare driver requests:\n");
    reporter.PrintRatio("driver module (goal: at most 1.20)", "PortLinkModule", "BareDriverCalls");
    reporter.PrintRatio("file stand-in", "PortLinkFile", "BareFileCalls");
    benchmark::Shutdown();
    if (!TempPortFile().empty()) std::remove(TempPortFile().c_str());
    return 0;
}
