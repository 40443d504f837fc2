/*
 * Turns one answer byte into the setting its status selects, changing a single field per call.
 * Counts lose the 1 added for sending, while input, position and calibration bytes are kept as
 * they arrive.
 */
#include "CommandedSettings.h"

#include <algorithm>

namespace vireo::sim {

namespace {

constexpr uint8_t CHANNEL_B_ANSWER = 2;
constexpr uint8_t NEGATIVE_SLOPE_ANSWER = 1;

// Most settings are sent plus 1; a 0 would mean -1, which the unit takes as its smallest value.
int LessOne(uint8_t answer, int smallest) {
    // The subtraction is done in int, so 0 becomes -1 and is then raised to `smallest`. With a
    // smallest of 1, answers 0, 1 and 2 all give 1, and 11 gives 10.
    return std::max(answer - 1, smallest);
}

}  // namespace

void ApplyAnswer(CommandedSettings& s, uint8_t status, uint8_t answer) {
    switch (status) {
        case STATUS_CHANNEL: s.channel = answer == CHANNEL_B_ANSWER ? CHANNEL_B : CHANNEL_A; break;
        case STATUS_CLOCK: s.clockCode = LessOne(answer, 0); break;
        // The floor is 1 here and for the decimation, because both serve as divisors or step
        // widths.
        case STATUS_ZOOM_STEP: s.zoomStep = LessOne(answer, 1); break;
        case STATUS_DECIMATION: s.decimation = LessOne(answer, 1); break;
        case STATUS_INPUT_A: s.inputByte[CHANNEL_A] = answer; break;
        case STATUS_INPUT_B: s.inputByte[CHANNEL_B] = answer; break;
        case STATUS_DELAY: s.delayCount = LessOne(answer, 0); break;
        case STATUS_SLOPE: s.risingSlope = answer != NEGATIVE_SLOPE_ANSWER; break;
        case STATUS_POSITION_A: s.positionValue[CHANNEL_A] = answer; break;
        case STATUS_POSITION_B: s.positionValue[CHANNEL_B] = answer; break;
        case STATUS_TRIGGER_LEVEL: s.triggerLevel = answer - 1; break;
        // Kept with the added 1, as TRIM_CENTRE counts it too: a default of 127 arrives as 128,
        // the middle.
        case STATUS_CAL_OFFSET_A: s.calOffset[CHANNEL_A] = answer; break;
        case STATUS_CAL_GAIN_A: s.calGain[CHANNEL_A] = answer; break;
        case STATUS_CAL_OFFSET_B: s.calOffset[CHANNEL_B] = answer; break;
        case STATUS_CAL_GAIN_B: s.calGain[CHANNEL_B] = answer; break;
        default: break;
    }
}

}  // namespace vireo::sim
