#include "DerivedSettings.h"

#include "InstrumentState.h"
#include "Rounding.h"

namespace vireo {

namespace {

constexpr double MAX_ZOOM_RATIO = 1000.0;
constexpr double MIN_ZOOM_RATIO = 10.0;
constexpr int32_t FASTEST_TIMEBASE_B_OFFSET = 6;  // TIME B at most six rows faster than TIME A

int32_t CouplingBits(int32_t coupling) {
    switch (coupling) {
        case COUPLING_GND: return 4;
        case COUPLING_AC: return 8;
        default: return 0;
    }
}

int32_t TriggerSourceBits(int32_t source) {
    switch (source) {
        case SOURCE_EXT: return 64;
        case SOURCE_CH2: return 128;
        default: return 0;
    }
}

int32_t TriggerCoupleBits(int32_t couple) {
    switch (couple) {
        case TRIGCOUPLE_TVV: return 64;
        case TRIGCOUPLE_TVH: return 128;
        default: return 0;
    }
}

// Table lookups with indices that a loaded file could push out of range read 0, as the tables'
// unused entries do, instead of reading past the end.
template <typename Table>
auto Entry(const Table& table, int32_t index) -> typename Table::value_type {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return typename Table::value_type{};
    return table[static_cast<size_t>(index)];
}

}  // namespace

void DeriveZoomStep(int32_t d, int32_t p) {
    int32_t& zoomStep = state.zoomStep;
    int32_t& magnification = state.mainGraph.zoomTenths;
    auto set = [&](int32_t step, int32_t tenths) {
        zoomStep = step;
        magnification = tenths;
    };
    switch (d) {
        case 10:
            if (p == 10) set(10, 10);
            else if (p == 20) set(5, 10);
            else if (p == 25) set(4, 10);
            else if (p == 40) set(5, 20);
            else if (p == 50) set(2, 10);
            else if (p >= 100) set(1, RoundToInt(p / 10.0));
            break;
        case 4:
            if (p == 10) set(4, 10);
            else if (p == 20) set(2, 10);
            else if (p == 25) set(4, 25);
            else if (p >= 40) set(1, RoundToInt(p / 4.0));
            break;
        case 2:
            if (p == 10) set(2, 10);
            else if (p >= 20) set(1, RoundToInt(p / 2.0));
            break;
        case 1: set(1, Entry(state.interpolationTable, state.timebaseB)); break;
        default: break;
    }
}

void DeriveSettings() {
    InstrumentState& s = state;
    s.inputByteA = Entry(s.gainCodeTable, s.voltsDivA) + CouplingBits(s.couplingA) +
                   TriggerSourceBits(s.triggerSource);
    s.inputByteB = Entry(s.gainCodeTable, s.voltsDivB) + CouplingBits(s.couplingB) +
                   TriggerCoupleBits(s.triggerCouple);

    s.zoomRatio = Entry(s.secondsPerDivTable, s.timebaseIndex) * 10.0 /
                  Entry(s.secondsPerDivTable, s.timebaseB);
    if (s.zoomRatio > MAX_ZOOM_RATIO) {
        s.zoomRatio = MAX_ZOOM_RATIO;
        s.timebaseB = s.timebaseIndex - FASTEST_TIMEBASE_B_OFFSET;
    } else if (s.zoomRatio < MIN_ZOOM_RATIO) {
        s.timebaseB = s.timebaseIndex;
        s.zoomRatio = MIN_ZOOM_RATIO;
    }

    s.clockCode = Entry(s.clockCodeTable, s.timebaseIndex);
    s.overviewGraph.zoomTenths = Entry(s.interpolationTable, s.timebaseIndex);
    s.secondGraph.zoomTenths = s.overviewGraph.zoomTenths;
    s.decimation = Entry(s.decimationTable, s.timebaseIndex);
    s.zoomRatioRounded = RoundToInt(s.zoomRatio);
    DeriveZoomStep(s.decimation, s.zoomRatioRounded);

    int32_t m = 0;
    const int32_t modeBefore = s.channelMode;
    s.channelMode = MODE_NONE;
    if (s.showA == 1) {
        s.channelMode = MODE_A;
        m = 1;
    }
    if (s.showB == 1) {
        m += 2;
        s.channelMode = m;
    }
    if (s.mathAdd == 1) {
        s.channelMode = MODE_ADD;
        m = MODE_ADD;
    }
    if (s.mathSub == 1) {
        s.channelMode = MODE_SUB;
        m = MODE_SUB;
    }
    if (s.xyMode == 1) {
        s.channelMode = MODE_XY;
    } else if (m == 0) {
        s.channelMode = MODE_A;
        s.showA = 1;
    }
    // The unit captures the channel the handshake last named, which the capture cycle moves on only
    // after a block of the mode it was in: a new mode starts at the channel it reads first, so its
    // first block is never a capture of the other channel (CH.A's shown as CH.B's). The first
    // derivation finds the channel as start-up set it.
    if (modeBefore != MODE_NONE && s.channelMode != modeBefore) {
        s.channelSelect = s.channelMode == MODE_B ? 1 : 0;
        s.alternateToB = 0;
    }
}

int32_t DelayCount() {
    double samplesPerStored = Entry(state.interpolationTable, state.timebaseIndex) / 10.0;
    if (samplesPerStored == 0.0) return 0;
    return RoundToInt(state.windowPosition / samplesPerStored);
}

}  // namespace vireo
