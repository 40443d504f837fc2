// Where a channel's volts are counted from, and at what scale.
//
// The automatic calibration trims the unit against the display's corrected levels at the centre
// position (127): its gain step makes the calibration pin's 2 V span 128 corrected counts at
// 0.5 V/div, so one converter count is worth 1 + 2 x 127 / 10000 (the display's correction there)
// of a 32nd of a division. Its offset step puts 0 V of a DC-coupled input its offset margin (5
// corrected counts) above the grounded level, and its position steps leave the grounded level about
// two position steps below their targets. Together they leave 0 V on the channel's marker in the
// converter's own counts, before the display's correction, to within the calibration's steps and
// the rounding of its measured levels (about a count).
//
// The display's correction scales a block about level 0, not about the marker: on the screens 0 V
// lies 2 x position^2 / 10000 counts above the marker (3.2 at the centre, 13 at the top), and a
// division spans 1 + 2 x position / 10000 times what it spans at the calibration's position; a
// roll trace, which is not corrected, is 1 / 1.0254 of that high. The screens keep all of this;
// the volts take it out.
#pragma once

#include <cstdint>

#include "acquisition/InstrumentState.h"

namespace vireo {

// The display correction's scale at the position the calibration works at.
double CalibrationCorrection();

// How a channel's sweep levels stand for the input's volts: volts = (level - zero) /
// levelsPerCount x volts/div x probe / 32.
struct LevelScale {
    double zero = 0.0;            // the level of 0 V at the input
    double levelsPerCount = 1.0;  // levels per 32nd of a division
};

// Where the levels of a sweep come from.
enum class LevelSource {
    Corrected,  // a block after the display's position correction
    Flat,       // a grounded block, drawn flat at its marker whatever the converter saw
    Captured,   // roll samples as the converter gave them
};

// The marker position at which the position stage stands. The position value sent to the unit is
// clamped to its range, so near the ends of the marker's range the stage stops short of the
// marker: the position whose unclamped value would have been the one sent.
double StagePosition(int32_t position, int32_t vposOffset, int32_t vposGain);

// The scale of one channel's levels. A grounded input (GND coupling) gives the grounded level,
// which the calibration puts its offset margin below 0 V: it reads 0 V too.
LevelScale ChannelLevelScale(LevelSource source, bool inputGrounded, int32_t position, int32_t vposOffset,
                             int32_t vposGain);

// The scale of channel 0 (A) or 1 (B) of `s` as its sweep shows it at the current timebase.
LevelScale ChannelLevelScale(const InstrumentState& s, int channel);

}  // namespace vireo
