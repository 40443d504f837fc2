// The four rotary knobs of the control panel: list values to knob positions and back, the knob
// record, and the mouse on a knob.
#pragma once

#include <cstdint>

#include "graphrecord.h"

namespace vireo {

enum Knob : int32_t { KNOB_TIME_B = 0, KNOB_TIME_A = 1, KNOB_VOLTS_A = 2, KNOB_VOLTS_B = 3 };
inline constexpr int KNOB_COUNT = 4;
inline constexpr int32_t KNOB_MAX_POSITION = 100;

// Position 0..100 that shows the knob's stored value (16-bit result, clamped).
int16_t KnobPosition(Knob knob, int32_t value);
// The list value a knob position stands for (the product formed in 16-bit arithmetic).
int32_t KnobValue(Knob knob, int16_t position);
// The value the knob edits, read from the state.
int32_t KnobStoredValue(Knob knob);
// knobGraph refilled from a knob surface of width x height pixels.
GraphRecord KnobRecord(int32_t width, int32_t height);

// A mouse point on knob `knob`'s surface of width x height pixels: rounds x and y (ties to even),
// ignores points on or outside the edge, asks plotdraw for the position and stores the value
// (TIME B only while the dual window is on). Always returns 0, as the panel expects.
int32_t KnobFromPoint(Knob knob, float x, float y, int32_t width, int32_t height);

// The state side of a left-button press or drag on a knob: the knobs are frozen while acquisition is
// stopped (returns false, nothing changed); otherwise KnobFromPoint, and true: the panel then
// applies the settings, redraws the screens and shows the "Sample Time= " text.
bool TurnKnob(Knob knob, float x, float y, int32_t width, int32_t height);

// The keyboard on a knob: `steps` list values on (negative toward value 0, where the knob turns
// up), kept inside the list. Frozen while stopped (false, nothing changed); TIME B moves only while
// the dual window is on. True when the panel is to apply the settings as after a turn by mouse.
bool StepKnob(Knob knob, int32_t steps);

}  // namespace vireo
