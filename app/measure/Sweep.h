// The TIME A sweep as the screens show it, in volts: the 500 samples of the overview segment after
// the position correction (a grounded channel flat at its marker), or in roll mode the 500 roll
// samples, oldest first. The measurements and the CSV export both read their volts from here.
#pragma once

#include <array>
#include <cstdint>

#include "acquisition/InstrumentState.h"

namespace vireo {

// The converter's limits: a captured sample there may stand for any larger input.
inline constexpr int32_t CAPTURE_FLOOR = 0;
inline constexpr int32_t CAPTURE_CEILING = 255;

struct ChannelSweep {
    bool shown = false;
    // A captured sample of the sweep sits at the converter's floor or ceiling.
    bool clipped = false;
    std::array<int32_t, SAMPLES_PER_SCREEN> levels{};  // sample scale: 0 bottom, 255 top
    int32_t position = 0;
    double voltsPerDiv = 0.0;
    int32_t probeFactor = 1;

    // The volts a level stands for, counted from the channel's position marker at 32 counts per
    // division, the probe included.
    double Volts(int32_t level) const {
        return static_cast<double>(level - position) * voltsPerDiv * probeFactor / COUNTS_PER_DIVISION;
    }
};

struct Sweep {
    bool roll = false;
    double sampleTime = 0.0;  // seconds from one sample to the next
    ChannelSweep a, b;
};

// The sweep of `s` as its screens show it: the channels its channelMode shows (both for the sum,
// difference and X-Y), corrected as a refresh corrects them. Reads only; `s` must hold the
// constant tables and the derived channelMode.
Sweep SweepOf(const InstrumentState& s);

}  // namespace vireo
