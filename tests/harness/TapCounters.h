// What the instrument tap (a driver module between the port link and the simulated instrument)
// publishes about the running program, in a file both processes map: the tap writes it once per
// capture cycle, the tests read it. Times are CLOCK_MONOTONIC seconds, which both processes share.
#pragma once

#include <atomic>
#include <cstdint>

namespace vireo::harness {

inline constexpr int TAP_CHANNELS = 2;  // A, B

// Environment of the program that tells the tap where to forward, publish and read commands.
inline constexpr const char* TAP_TARGET_VARIABLE = "VIREO_TAP_TARGET";
inline constexpr const char* TAP_COUNTERS_VARIABLE = "VIREO_TAP_COUNTERS";
inline constexpr const char* TAP_COMMANDS_VARIABLE = "VIREO_TAP_COMMANDS";
// A command line with this text resets `longestCycle` instead of going to the instrument.
inline constexpr const char* TAP_RESET_LONGEST = "tap:reset-longest";

struct TapCounters {
    uint64_t sequence;  // odd while the tap writes; a reader retries until it reads the same even value

    int64_t opened;  // pio_open calls that reached the instrument
    int64_t closed;  // pio_close calls: the program closed the device
    int64_t cycles;  // connection probes: every capture cycle ends with exactly one
    int64_t failedProbes;
    int64_t idleCycles;  // cycles whose two status reads both gave idle (20)
    int64_t statusReads;
    int64_t blockSamples;               // sample reads of block loads, both channels
    int64_t rollReads[TAP_CHANNELS];    // roll sample reads of idle cycles, per selected channel
    double rollLastRead[TAP_CHANNELS];  // when the latest roll read of each channel happened
    double lastProbe;                   // when the latest probe happened
    double longestCycle;                // seconds from a cycle's first request to its probe

    // The simulated instrument's own statistics, copied at every probe.
    int64_t captures;
    int64_t forcedCaptures;
    int64_t blocksAcknowledged;
    int64_t restarts;

    int64_t commandsApplied;  // command lines taken from the command file
    int64_t lastCommandResult;

    // Per channel: blocks read, and the mean of the latest block's overview samples (0..499).
    int64_t blocksRead[TAP_CHANNELS];
    double blockMean[TAP_CHANNELS];
    double blockLastRead[TAP_CHANNELS];  // when the latest block of each channel was read
};

// A consistent copy of `shared` (written by another process under the sequence protocol).
inline bool ReadTapCounters(const TapCounters& shared, TapCounters& copy) {
    auto& sequence = const_cast<uint64_t&>(shared.sequence);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const uint64_t before = std::atomic_ref<uint64_t>(sequence).load(std::memory_order_acquire);
        if (before & 1) continue;
        copy = shared;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (std::atomic_ref<uint64_t>(sequence).load(std::memory_order_relaxed) == before) return true;
    }
    return false;
}

}  // namespace vireo::harness
