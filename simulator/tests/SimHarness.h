// The simulated instrument as the program meets it: opened through the real port link with
// VIREO_PORT_DEVICE=sim:OPTIONS, its control function reached through the same loaded module, and a
// scripted PC that runs the handshake pass as the program does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "portlink.h"
#include "vireosim.h"

namespace vireo::sim::test {

inline constexpr int32_t PORT_BASE = 888;
inline constexpr intptr_t INVALID_HANDLE = -1;
inline constexpr int32_t BLOCK_SAMPLES = PORTLINK_BLOCK_SAMPLES;
inline constexpr int32_t OVERVIEW = 500;
inline constexpr int32_t ROLL_LENGTH = 500;
inline constexpr int32_t IDENTIFICATION = 85;
inline constexpr int32_t CENTRE = 127;
inline constexpr double COUNTS_PER_DIVISION = 32.0;

// Statuses and commands as the program knows them.
inline constexpr int32_t STATUS_MODE = 1, STATUS_BLOCK = 3, STATUS_IDLE = 20, STATUS_RUN = 33;
inline constexpr int32_t MODE_RUNNING = 2, MODE_HELD = 3, MODE_ROLL = 4;
inline constexpr int32_t RUN_ARMED = 153, RUN_FORCED = 254, RUN_RESTART = 255, BLOCK_RECEIVED = 4;
inline const std::vector<int32_t> SETTINGS_ORDER = {15, 5, 8, 9, 6, 7, 10, 11, 12, 13, 14, 16, 17, 18, 19};

// Input-stage bytes: gain codes of the volts/div table, coupling and trigger-source bits.
inline constexpr int32_t GAIN_20MV = 0x02, GAIN_50MV = 0x20, GAIN_0V5 = 0x30, GAIN_1V = 0x31, GAIN_2V = 0x32,
                         GAIN_5V = 0x33;
inline constexpr int32_t DC = 0, GND = 4, AC = 8;
inline constexpr int32_t SOURCE_CH1 = 0, SOURCE_EXT = 64, SOURCE_CH2 = 128;

// The loaded simulator module: the same instance the port link opened.
class SimModule {
public:
    static SimModule& Get();
    int32_t Control(const std::string& command) const { return control_(command.c_str()); }
    double Statistic(const char* name) const { return statistic_(name); }

private:
    SimModule();
    vireosim_control_fn control_ = nullptr;
    vireosim_statistic_fn statistic_ = nullptr;
};

// The simulated instrument opened through the port link, in byte mode; closed at the end.
class SimPort {
public:
    explicit SimPort(const std::string& options);
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    intptr_t handle = INVALID_HANDLE;
};

// What the PC answers to each status, as its handshake computes the bytes from its state.
struct Answers {
    int32_t mode = MODE_RUNNING;
    int32_t clockCode = 1;    // sent + 1
    int32_t zoomStep = 10;    // sent + 1
    int32_t decimation = 10;  // sent + 1
    int32_t inputA = GAIN_5V + AC + SOURCE_CH1;
    int32_t inputB = GAIN_5V + AC;
    int32_t delayCount = 0;                    // sent + 1
    int32_t slope = 2;                         // 2 positive, 1 negative
    int32_t positionA = 128, positionB = 128;  // position values, sent as they are
    int32_t triggerLevel = 127;                // sent + 1
    int32_t calOffsetA = 127, calGainA = 127, calOffsetB = 127, calGainB = 127;  // sent + 1
};

enum class TriggerMode { Auto, Norm };

struct Block {
    int channel;  // 0 A, 1 B
    std::vector<int32_t> samples;
};

// The program's capture cycle and handshake pass, polling every status up to four times.
class ScriptedPc {
public:
    explicit ScriptedPc(intptr_t handle) : handle_(handle) {}

    // 1 A only, 2 B only, 3 both in turn.
    void SetChannelMode(int mode);

    // One capture cycle: two status reads; idle sends 255 for a pending change, else a full pass.
    void Tick();
    void Pass();
    // Ticks until `count` more blocks have come; false when `maxTicks` ran out first.
    bool RunUntilBlocks(size_t count, int maxTicks = 100);

    const Block& Last() const { return blocks.back(); }

    Answers answers;
    TriggerMode triggerMode = TriggerMode::Auto;
    bool settingsChanged = false;
    std::vector<Block> blocks;
    std::vector<int32_t> answered;  // each status answered, in order; 3 for a block load
    int passes = 0;

private:
    bool Step(int32_t status);
    void BlockStep();
    int32_t Answer(int32_t status);
    int32_t RunAnswer();

    intptr_t handle_;
    int channelMode_ = 1;
    int channelSelect_ = 0;
    bool alternateToB_ = false;
    int cyclesWithoutData_ = 0;
};

// Status reads with the PC's own sequence, for tests that look at single bytes.
inline int32_t ReadStatus(intptr_t handle) {
    return B_command_rcv(handle, PORT_BASE);
}

// Mean and peak-to-peak of samples [first, last).
double Mean(const std::vector<int32_t>& samples, size_t first = 0, size_t last = OVERVIEW);
int32_t PeakToPeak(const std::vector<int32_t>& samples, size_t first = 0, size_t last = OVERVIEW);

}  // namespace vireo::sim::test
