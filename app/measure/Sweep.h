// The TIME A sweep as the screens show it, in volts: the 500 samples of the overview segment after
// the position correction (a grounded channel flat at its marker), or in roll mode the 500 roll
// samples, oldest first, of which only those read since the trace started hold samples. With
// averaging on, the levels are the running average with its fraction. The measurements and the CSV
// export both read their volts from here.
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
    // Sample scale: 0 bottom, 255 top. Only entries first..499 are samples: in roll mode the
    // entries before them (as the buffer holds them) have not been read since the trace started.
    std::array<double, SAMPLES_PER_SCREEN> levels{};
    int first = 0;
    int32_t position = 0;
    double voltsPerDiv = 0.0;
    int32_t probeFactor = 1;
    // Where the input's 0 V lies, counted from the marker, and the levels a 32nd of a division spans
    // (ZeroLevel.h): the screens' shift and scale, which the volts take out.
    double zeroOffset = 0.0;
    double levelsPerCount = 1.0;

    // The volts a level stands for, counted from the input's 0 V at 32 counts per division, the
    // probe included.
    double Volts(double level) const { return (level - position - zeroOffset) * CountVolts(); }
    // The volts of one level.
    double CountVolts() const { return voltsPerDiv * probeFactor / COUNTS_PER_DIVISION / levelsPerCount; }
};

struct Sweep {
    bool roll = false;
    double sampleTime = 0.0;  // seconds from one sample to the next
    // The state's channelMode: MODE_ADD and MODE_SUB show the sum or the difference of a and b.
    int32_t channelMode = MODE_AB;
    ChannelSweep a, b;
};

// The sweep of `s` as its screens show it: the channels its channelMode shows (both for the sum,
// difference and X-Y), corrected as a refresh corrects them, averaged when `averaging` is active
// for `s`. Reads only; `s` must hold the constant tables and the derived channelMode.
Sweep SweepOf(const InstrumentState& s);

}  // namespace vireo
