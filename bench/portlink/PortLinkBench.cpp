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

#include "../common/BenchRatios.h"
#include "piodriver.h"
#include "portlink.h"

namespace {

// Times the filling of one block along two routes, each once by hand-made requests and once by
// portlink. The bare loops send an idle write, a strobe write, a data read and an idle write for
// each sample, while the portlink runs make one B_data_load call per iteration. Opening and
// closing stay outside the timed loops. Both file benchmarks share the single file that
// TempPortFile makes, and main removes it after the ratios are printed.
constexpr int32_t BLOCK = PORTLINK_BLOCK_SAMPLES;
constexpr int32_t PORT_BASE = 888;
// Idle and strobe differ only in bit 0 (0x2A against 0x2B), so the three writes around a sample
// raise that bit and drop it again.
constexpr uint8_t SAMPLE_A_IDLE = 0x2A;
constexpr uint8_t SAMPLE_A_STROBE = 0x2B;
constexpr size_t RAW_BUFFER_SIZE = 1301;
constexpr const char* DEVICE_VARIABLE = "VIREO_PORT_DEVICE";

// The static initialiser runs once, so later calls return the same path. A failure is remembered
// too: the path stays empty and the callers skip.
std::string TempPortFile() {
    static const std::string path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "portlink-bench-XXXXXX").string();
        int fd = mkstemp(name.data());
        if (fd < 0) return std::string();
        // The image ends one byte past the ECR register, the highest offset, so a read of the data
        // register finds a byte and not the end of the file.
        std::vector<uint8_t> image(PIO_PORT_BASE + PIO_ECR_REG + 1, 0x5A);
        bool written = write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
        close(fd);
        return written ? name : std::string();
    }();
    return path;
}

// It has no destructor: BareDriverCalls has to release the device and the library itself.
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
        // The driver module stores a count through this pointer even for a write, so it must not
        // be null.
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
        // These two keep the compiler from dropping the stores into a buffer that nothing reads
        // afterwards.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    // The device goes first, because the code of pio_close lives in the library that dlclose may
    // unload.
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
            // pwrite and pread carry their own offset, so no seek adds to the cost: four system
            // calls per sample, 4 x 1105 = 4420 per block.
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
    // The variable is set only while the device is opened, and is cleared before the handle is
    // checked so that a failed open leaves nothing behind for the next benchmark.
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

// main looks the results up by these function names, so renaming one means changing its string
// there.
BENCHMARK(BareDriverCalls);
BENCHMARK(PortLinkModule);
BENCHMARK(BareFileCalls);
BENCHMARK(PortLinkFile);

}  // namespace

int main(int argc, char** argv) {
    int result = vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        reporter.PrintRatio("block load / bare driver requests, driver module", "PortLinkModule",
                            "BareDriverCalls", vireo::bench::AtMost(1.2));
        reporter.PrintRatio("block load / bare driver requests, file stand-in", "PortLinkFile",
                            "BareFileCalls");
    });
    // When a filter left out both file benchmarks, this first call creates the file and the second
    // one names it for removal.
    if (!TempPortFile().empty()) std::remove(TempPortFile().c_str());
    return result;
}
