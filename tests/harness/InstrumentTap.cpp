// The instrument tap: a driver module that stands between the port link and the simulated
// instrument, forwards every request unchanged, and lets a test in another process watch and steer
// the running program. It decodes the register traffic just far enough to count capture cycles
// (each ends with one identification read), roll reads per channel and the length of every cycle,
// publishes that with the instrument's statistics into a shared file once per cycle, and applies
// command lines appended to a command file (the simulator's control syntax) at each probe, on the
// program's own thread. Environment: VIREO_TAP_TARGET, VIREO_TAP_COUNTERS, VIREO_TAP_COMMANDS.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "TapCounters.h"
#include "piodriver.h"
#include "vireosim.h"

namespace {

using vireo::harness::TapCounters;

// Control-register values of the port link's sequences that the decoder needs.
constexpr uint8_t COMMAND_IDLE = 0x06;
constexpr uint8_t COMMAND_STROBE = 0x07;
constexpr uint8_t STATUS_IDLE_CONTROL = 0x22;
constexpr uint8_t STATUS_STROBE = 0x23;
constexpr uint8_t IDENTIFICATION_STROBE = 0x21;
constexpr uint8_t SAMPLE_A_STROBE = 0x2B;
constexpr uint8_t SAMPLE_B_STROBE = 0x29;

constexpr uint8_t STATUS_IDLE = 20;
constexpr uint8_t STATUS_CHANNEL = 15;
constexpr uint8_t CHANNEL_B_ANSWER = 2;
constexpr uint8_t IDENTIFICATION = 85;
constexpr size_t MAX_COMMAND_BYTES = 4096;
constexpr int64_t SAMPLES_PER_BLOCK = 1105;
constexpr int64_t OVERVIEW_SAMPLES = 500;

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

struct Target {
    void* library = nullptr;
    pio_open_fn open = nullptr;
    pio_device_io_control_fn control = nullptr;
    pio_close_fn close = nullptr;
    vireosim_control_fn simControl = nullptr;
    vireosim_statistic_fn statistic = nullptr;
} target;

// What the decoder has seen since the last probe, and the totals published at every probe.
struct Decoder {
    uint8_t control = 0;
    uint8_t dataWritten = 0;
    uint8_t lastStatus = 0;
    int selectedChannel = 0;
    int statusReadsInCycle = 0;
    bool idleSoFar = true;
    bool cycleOpen = false;
    double cycleStart = 0.0;
    int64_t blockReads[vireo::harness::TAP_CHANNELS] = {};  // block sample reads of this cycle
    int64_t overviewSum[vireo::harness::TAP_CHANNELS] = {};
    TapCounters totals{};
} decoder;

TapCounters* shared = nullptr;
int commandFile = -1;
off_t commandOffset = 0;

bool Load() {
    if (target.library) return true;
    const char* path = std::getenv(vireo::harness::TAP_TARGET_VARIABLE);
    if (!path) return false;
    target.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!target.library) return false;
    target.open = reinterpret_cast<pio_open_fn>(dlsym(target.library, "pio_open"));
    target.control =
        reinterpret_cast<pio_device_io_control_fn>(dlsym(target.library, "pio_device_io_control"));
    target.close = reinterpret_cast<pio_close_fn>(dlsym(target.library, "pio_close"));
    target.simControl = reinterpret_cast<vireosim_control_fn>(dlsym(target.library, "vireosim_control"));
    target.statistic = reinterpret_cast<vireosim_statistic_fn>(dlsym(target.library, "vireosim_statistic"));
    return target.open && target.control && target.close;
}

void MapShared() {
    if (shared) return;
    const char* path = std::getenv(vireo::harness::TAP_COUNTERS_VARIABLE);
    if (!path) return;
    const int fd = open(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(TapCounters)) == 0) {
        void* memory = mmap(nullptr, sizeof(TapCounters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory != MAP_FAILED) shared = static_cast<TapCounters*>(memory);
    }
    close(fd);
    if (const char* commands = std::getenv(vireo::harness::TAP_COMMANDS_VARIABLE))
        commandFile = open(commands, O_RDONLY | O_CREAT, 0600);
}

// Copies a statistic of the open instrument; once it is closed the last values stand.
void CopyStatistic(const char* name, int64_t& field) {
    const double value = target.statistic ? target.statistic(name) : NAN;
    if (!std::isnan(value)) field = static_cast<int64_t>(value);
}

void Publish() {
    TapCounters& t = decoder.totals;
    CopyStatistic("captures", t.captures);
    CopyStatistic("forced_captures", t.forcedCaptures);
    CopyStatistic("blocks_acknowledged", t.blocksAcknowledged);
    CopyStatistic("restarts", t.restarts);
    if (!shared) return;
    // Sequence protocol: odd while the copy is under way, the next even value when it is complete.
    std::atomic_ref<uint64_t> sequence(shared->sequence);
    const uint64_t writing = sequence.load(std::memory_order_relaxed) + 1;
    sequence.store(writing, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    t.sequence = writing;
    std::memcpy(static_cast<void*>(shared), &t, sizeof t);
    sequence.store(writing + 1, std::memory_order_release);
}

// Applies every complete line appended to the command file since the last look.
void ApplyCommands() {
    if (commandFile < 0) return;
    char buffer[MAX_COMMAND_BYTES];
    const ssize_t length = pread(commandFile, buffer, sizeof buffer, commandOffset);
    if (length <= 0) return;
    ssize_t start = 0;
    for (ssize_t i = 0; i < length; ++i) {
        if (buffer[i] != '\n') continue;
        const std::string line(buffer + start, static_cast<size_t>(i - start));
        start = i + 1;
        if (line.empty()) continue;
        if (line == vireo::harness::TAP_RESET_LONGEST)
            decoder.totals.longestCycle = 0.0;
        else
            decoder.totals.lastCommandResult = target.simControl ? target.simControl(line.c_str()) : -1;
        decoder.totals.commandsApplied += 1;
    }
    commandOffset += start;
}

void OnControlWrite(uint8_t value) {
    Decoder& d = decoder;
    // Every cycle starts with a status read.
    if (value == STATUS_IDLE_CONTROL && !d.cycleOpen) {
        d.cycleOpen = true;
        d.cycleStart = Now();
        d.statusReadsInCycle = 0;
        d.idleSoFar = true;
        for (int channel = 0; channel < vireo::harness::TAP_CHANNELS; ++channel) d.blockReads[channel] = 0;
    }
    // A command byte is latched on the strobe; after status 15 it chooses the channel that the
    // instrument delivers, also for the roll reads.
    if (value == COMMAND_STROBE && d.control == COMMAND_IDLE && d.lastStatus == STATUS_CHANNEL)
        d.selectedChannel = d.dataWritten == CHANNEL_B_ANSWER ? 1 : 0;
    // Commands go in just before the probe, so the probe already answers as the command says.
    if (value == IDENTIFICATION_STROBE) ApplyCommands();
    d.control = value;
}

// A block sample of `channel`: the overview part of each block is averaged.
void OnBlockSample(int channel, uint8_t reply) {
    Decoder& d = decoder;
    TapCounters& t = d.totals;
    t.blockSamples += 1;
    const int64_t index = d.blockReads[channel]++ % SAMPLES_PER_BLOCK;
    if (index == 0) d.overviewSum[channel] = 0;
    if (index >= OVERVIEW_SAMPLES) return;
    d.overviewSum[channel] += reply;
    if (index == OVERVIEW_SAMPLES - 1) {
        t.blockMean[channel] = static_cast<double>(d.overviewSum[channel]) / OVERVIEW_SAMPLES;
        t.blocksRead[channel] += 1;
        t.blockLastRead[channel] = Now();
    }
}

void OnDataRead(uint8_t reply) {
    Decoder& d = decoder;
    TapCounters& t = d.totals;
    switch (d.control) {
        case STATUS_STROBE:
            t.statusReads += 1;
            d.lastStatus = reply;
            if (d.statusReadsInCycle < 2 && reply != STATUS_IDLE) d.idleSoFar = false;
            d.statusReadsInCycle += 1;
            break;
        case SAMPLE_A_STROBE:
            // Roll reads use the channel A sequence whichever channel the instrument delivers.
            if (d.cycleOpen && d.idleSoFar && d.statusReadsInCycle == 2) {
                t.rollReads[d.selectedChannel] += 1;
                t.rollLastRead[d.selectedChannel] = Now();
            } else {
                OnBlockSample(0, reply);
            }
            break;
        case SAMPLE_B_STROBE: OnBlockSample(1, reply); break;
        case IDENTIFICATION_STROBE: {
            const double now = Now();
            t.cycles += 1;
            if (reply != IDENTIFICATION) t.failedProbes += 1;
            if (d.cycleOpen) {
                if (d.idleSoFar && d.statusReadsInCycle >= 2) t.idleCycles += 1;
                if (now - d.cycleStart > t.longestCycle) t.longestCycle = now - d.cycleStart;
            }
            t.lastProbe = now;
            d.cycleOpen = false;
            Publish();
            break;
        }
        default: break;
    }
}

}  // namespace

extern "C" {

VIREO_API void* pio_open(const char* options) {
    if (!Load()) return nullptr;
    MapShared();
    void* device = target.open(options);
    if (device) {
        decoder.totals.opened += 1;
        Publish();
    }
    return device;
}

VIREO_API int32_t pio_device_io_control(void* device, uint32_t code, const void* in, uint32_t inSize,
                                        void* out, uint32_t outSize, uint32_t* returned) {
    uint32_t offset = UINT32_MAX;
    if (in && inSize >= sizeof offset) std::memcpy(&offset, in, sizeof offset);
    // Writes are decoded before they reach the instrument: a command for the probe must be in
    // place when its strobe chooses the byte the instrument drives.
    if (code == IOCTL_PORT_WRITE_BYTE && inSize >= sizeof(PortWriteRequest)) {
        const uint8_t value = static_cast<const uint8_t*>(in)[sizeof offset];
        if (offset == PIO_CONTROL_REG) OnControlWrite(value);
        if (offset == PIO_DATA_REG) decoder.dataWritten = value;
    }
    const int32_t result = target.control(device, code, in, inSize, out, outSize, returned);
    if (code == IOCTL_PORT_READ_BYTE && offset == PIO_DATA_REG && out && outSize >= 1 && result)
        OnDataRead(*static_cast<const uint8_t*>(out));
    return result;
}

VIREO_API void pio_close(void* device) {
    target.close(device);
    decoder.totals.closed += 1;
    Publish();
}

}  // extern "C"
