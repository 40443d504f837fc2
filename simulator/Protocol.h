// The status codes the unit presents and the command bytes the PC answers with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vireo::sim {

inline constexpr uint8_t STATUS_MODE = 1;
inline constexpr uint8_t STATUS_BLOCK_READY = 3;
inline constexpr uint8_t STATUS_CLOCK = 5;
inline constexpr uint8_t STATUS_INPUT_A = 6;
inline constexpr uint8_t STATUS_INPUT_B = 7;
inline constexpr uint8_t STATUS_ZOOM_STEP = 8;
inline constexpr uint8_t STATUS_DECIMATION = 9;
inline constexpr uint8_t STATUS_DELAY = 10;
inline constexpr uint8_t STATUS_SLOPE = 11;
inline constexpr uint8_t STATUS_POSITION_A = 12;
inline constexpr uint8_t STATUS_POSITION_B = 13;
inline constexpr uint8_t STATUS_TRIGGER_LEVEL = 14;
inline constexpr uint8_t STATUS_CHANNEL = 15;
inline constexpr uint8_t STATUS_CAL_OFFSET_A = 16;
inline constexpr uint8_t STATUS_CAL_GAIN_A = 17;
inline constexpr uint8_t STATUS_CAL_OFFSET_B = 18;
inline constexpr uint8_t STATUS_CAL_GAIN_B = 19;
inline constexpr uint8_t STATUS_IDLE = 20;
inline constexpr uint8_t STATUS_RUN = 33;

// The order in which the unit asks for its settings: the order of the PC's handshake pass.
inline constexpr std::array<uint8_t, 15> SETTINGS_ORDER = {
    STATUS_CHANNEL,       STATUS_CLOCK,        STATUS_ZOOM_STEP,  STATUS_DECIMATION,   STATUS_INPUT_A,
    STATUS_INPUT_B,       STATUS_DELAY,        STATUS_SLOPE,      STATUS_POSITION_A,   STATUS_POSITION_B,
    STATUS_TRIGGER_LEVEL, STATUS_CAL_OFFSET_A, STATUS_CAL_GAIN_A, STATUS_CAL_OFFSET_B, STATUS_CAL_GAIN_B};

// Answers to status 1.
inline constexpr uint8_t MODE_RUNNING = 2;
inline constexpr uint8_t MODE_HELD = 3;
inline constexpr uint8_t MODE_ROLL = 4;

// Answers to status 33, and the acknowledgement of a block.
inline constexpr uint8_t RUN_ARMED = 153;
inline constexpr uint8_t RUN_FORCED = 254;
inline constexpr uint8_t RUN_RESTART = 255;
inline constexpr uint8_t BLOCK_RECEIVED = 4;

inline constexpr uint8_t IDENTIFICATION = 85;

// A block: 500 overview samples, then the 605 samples of the zoomed stretch.
inline constexpr size_t SAMPLES_PER_BLOCK = 1105;
inline constexpr size_t OVERVIEW_SAMPLES = 500;
inline constexpr size_t ZOOM_SAMPLES = SAMPLES_PER_BLOCK - OVERVIEW_SAMPLES;

inline constexpr int CHANNEL_A = 0;
inline constexpr int CHANNEL_B = 1;
inline constexpr int CHANNEL_COUNT = 2;

}  // namespace vireo::sim
