#include "Knobs.h"

#include <algorithm>

#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"
#include "display/PlotDraw.h"

namespace vireo {

namespace {

constexpr int32_t LAST_TIMEBASE = TIMEBASE_COUNT - 1;    // 35, "1Hour"
constexpr int32_t LAST_VOLTS_DIV = VOLTS_DIV_COUNT - 1;  // 8, "5V"
constexpr double KNOB_FACE_INSET_DIVISOR = 10.0;         // the face sits a tenth of the picture in

// The last list value of the knob's list: position 0 stands for it, position 100 for value 0.
int32_t LastValue(Knob knob) {
    return knob == KNOB_TIME_B || knob == KNOB_TIME_A ? LAST_TIMEBASE : LAST_VOLTS_DIV;
}

int32_t* StoredField(Knob knob) {
    switch (knob) {
        case KNOB_TIME_B: return &state.timebaseB;
        case KNOB_TIME_A: return &state.timebaseIndex;
        case KNOB_VOLTS_A: return &state.voltsDivA;
        case KNOB_VOLTS_B: return &state.voltsDivB;
    }
    return nullptr;
}

}  // namespace

int16_t KnobPosition(Knob knob, int32_t value) {
    const int32_t last = LastValue(knob);
    const int32_t position = RoundToInt((last - static_cast<double>(value)) * KNOB_MAX_POSITION / last);
    // Clamped before narrowing, so a stored value far outside the list still draws at an end stop.
    return static_cast<int16_t>(std::clamp(position, int32_t{0}, KNOB_MAX_POSITION));
}

int32_t KnobValue(Knob knob, int16_t position) {
    const int16_t last = static_cast<int16_t>(LastValue(knob));
    // The panel forms the product in 16 bits; positions 0..100 keep it far inside that range.
    const int16_t product = static_cast<int16_t>(position * last);
    return RoundToInt(last - product / static_cast<double>(KNOB_MAX_POSITION));
}

int32_t KnobStoredValue(Knob knob) {
    const int32_t* field = StoredField(knob);
    return field ? *field : 0;
}

GraphRecord KnobRecord(int32_t width, int32_t height) {
    GraphRecord& record = state.knobGraph;
    record.width = width;
    record.height = height;
    record.marginLeft = RoundToInt(width / KNOB_FACE_INSET_DIVISOR);
    record.marginRight = 0;
    record.marginTop = RoundToInt(height / KNOB_FACE_INSET_DIVISOR);
    record.marginBottom = 0;
    return record;
}

int32_t KnobFromPoint(Knob knob, float x, float y, int32_t width, int32_t height) {
    const int32_t px = RoundToInt(x);
    const int32_t py = RoundToInt(y);
    // Points on the edge are ignored: plotdraw expects coordinates of at least 1 inside the picture.
    if (px <= 0 || px >= width || py <= 0 || py >= height) return 0;

    const GraphRecord record = KnobRecord(width, height);
    const int16_t position = static_cast<int16_t>(plotdraw::graph_knob_get_angel(px, py, &record));
    const int32_t value = KnobValue(knob, position);

    // TIME B belongs to the magnified window; without it the knob is only a picture.
    if (knob == KNOB_TIME_B && state.dualWindow != 1) return 0;
    if (int32_t* field = StoredField(knob)) *field = value;
    return 0;
}

bool StepKnob(Knob knob, int32_t steps) {
    if (state.stopped == 1) return false;
    if (knob == KNOB_TIME_B && state.dualWindow != 1) return true;
    if (int32_t* field = StoredField(knob)) *field = std::clamp(*field + steps, int32_t{0}, LastValue(knob));
    return true;
}

bool TurnKnob(Knob knob, float x, float y, int32_t width, int32_t height) {
    if (state.stopped == 1) return false;
    KnobFromPoint(knob, x, y, width, height);
    return true;
}

}  // namespace vireo
