// The command handshake: the instrument presents a status, the PC answers it with one command byte
// computed from the state. Each step polls a bounded number of times and gives up silently.
#pragma once

#include <array>
#include <cstdint>

namespace vireo {

// Status codes the instrument presents.
enum Status : int32_t {
    STATUS_MODE = 1,
    STATUS_BLOCK_READY = 3,
    STATUS_CLOCK = 5,
    STATUS_INPUT_A = 6,
    STATUS_INPUT_B = 7,
    STATUS_ZOOM_STEP = 8,
    STATUS_DECIMATION = 9,
    STATUS_DELAY = 10,
    STATUS_SLOPE = 11,
    STATUS_POSITION_A = 12,
    STATUS_POSITION_B = 13,
    STATUS_TRIGGER_LEVEL = 14,
    STATUS_CHANNEL = 15,
    STATUS_CAL_OFFSET_A = 16,
    STATUS_CAL_GAIN_A = 17,
    STATUS_CAL_OFFSET_B = 18,
    STATUS_CAL_GAIN_B = 19,
    STATUS_IDLE = 20,
    STATUS_RUN = 33,
};

// Command bytes.
enum Command : int32_t {
    MODE_RUNNING = 2,
    MODE_HELD = 3,
    MODE_ROLL = 4,
    BLOCK_RECEIVED = 4,
    RUN_ARMED = 153,    // wait for the trigger
    RUN_FORCED = 254,   // capture without waiting for a trigger
    RUN_RESTART = 255,  // settings changed: start over and ask for every setting
};

inline constexpr int STATUS_POLLS = 4;
inline constexpr int MAX_CYCLES_WITHOUT_DATA = 10;
inline constexpr int AUTO_FORCE_AFTER_CYCLES = 4;

// The settings statuses of a pass, in order; each is run twice in succession.
inline constexpr std::array<int32_t, 15> SETTINGS_STATUS_ORDER = {
    STATUS_CHANNEL,   STATUS_CLOCK,      STATUS_ZOOM_STEP,     STATUS_DECIMATION,  STATUS_INPUT_A,
    STATUS_INPUT_B,   STATUS_DELAY,      STATUS_SLOPE,         STATUS_POSITION_A,  STATUS_POSITION_B,
    STATUS_TRIGGER_LEVEL, STATUS_CAL_OFFSET_A, STATUS_CAL_GAIN_A, STATUS_CAL_OFFSET_B, STATUS_CAL_GAIN_B};

// Polls up to four times for `status`; true when it was read (pollCount and lastResult updated).
bool PollForStatus(int32_t status);

// One handshake step: polls for `status` and, when it comes, sends its answer and applies the side
// effects of the run command. The block-ready status has its own step (CaptureCycle.h).
void HandshakeStep(int32_t status);

// The answer to `status` from the current state, applying the run command's side effects on
// settingsChanged, cyclesWithoutData and singleShotState. Only called when the status was read.
int32_t AnswerStatus(int32_t status);

// The position value sent for a channel: offset + 1 - round(gain / 127 * (position - 127)),
// clamped to 1..255.
int32_t PositionValue(int32_t position, int32_t offset, int32_t gain);

}  // namespace vireo
