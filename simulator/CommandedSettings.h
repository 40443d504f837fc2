// What the PC has told the unit, decoded from the answer bytes as the unit latched them.
#pragma once

#include <array>
#include <cstdint>

#include "Protocol.h"

namespace vireo::sim {

// The value the unit's trims and position stage treat as their middle: the PC's defaults (127)
// plus the 1 it adds when sending.
inline constexpr int TRIM_CENTRE = 128;

struct CommandedSettings {
    int channel = CHANNEL_A;  // the channel to capture next (status 15)
    int clockCode = 1;        // sample clock code 4k + j: 100 MS/s / 10^k / 2^j (status 5)
    int zoomStep = 1;         // the zoomed stretch runs at the clock divided by this (status 8)
    int decimation = 10;      // the overview keeps every n-th sample (status 9)
    std::array<uint8_t, CHANNEL_COUNT> inputByte = {0x3B, 0x3B};  // statuses 6 and 7
    int delayCount = 0;       // the zoomed stretch starts 5 x this overview samples in (status 10)
    bool risingSlope = true;  // status 11
    std::array<int, CHANNEL_COUNT> positionValue = {TRIM_CENTRE, TRIM_CENTRE};  // statuses 12, 13
    int triggerLevel = 127;  // in counts of the source channel (status 14)
    std::array<int, CHANNEL_COUNT> calOffset = {TRIM_CENTRE, TRIM_CENTRE};  // statuses 16, 18
    std::array<int, CHANNEL_COUNT> calGain = {TRIM_CENTRE, TRIM_CENTRE};    // statuses 17, 19
};

// Stores `answer` as the answer to the settings status `status`; other statuses change nothing.
void ApplyAnswer(CommandedSettings& settings, uint8_t status, uint8_t answer);

}  // namespace vireo::sim
