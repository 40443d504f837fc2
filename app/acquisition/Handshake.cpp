#include "Handshake.h"

#include <algorithm>

#include "InstrumentState.h"
#include "PortLink.h"
#include "Rounding.h"

namespace vireo {

namespace {

constexpr int32_t MIN_POSITION_VALUE = 1;
constexpr int32_t MAX_POSITION_VALUE = 255;

int32_t RunCommand() {
    InstrumentState& s = state;
    switch (s.triggerMode) {
        case TRIGGER_NORM:
            s.singleShotState = 0;
            if (s.settingsChanged == 1) {
                s.settingsChanged = 0;
                return RUN_RESTART;
            }
            return RUN_ARMED;
        case TRIGGER_SINGLE:
            if (s.settingsChanged == 1 || s.stopped == 1) {
                s.settingsChanged = 0;
                return RUN_RESTART;
            }
            s.singleShotState = 2;
            return RUN_ARMED;
        default:  // AUTO
            s.singleShotState = 0;
            if (s.settingsChanged == 1) {
                s.settingsChanged = 0;
                return RUN_RESTART;
            }
            if (s.cyclesWithoutData > AUTO_FORCE_AFTER_CYCLES) {
                s.cyclesWithoutData = 0;
                return RUN_FORCED;
            }
            return RUN_ARMED;
    }
}

}  // namespace

int32_t PositionValue(int32_t position, int32_t offset, int32_t gain) {
    double k = (gain / 127.0) * (position - CENTRE_LEVEL);
    int32_t value = offset + 1 - RoundToInt(k);
    return std::clamp(value, MIN_POSITION_VALUE, MAX_POSITION_VALUE);
}

int32_t AnswerStatus(int32_t status) {
    const InstrumentState& s = state;
    switch (status) {
        case STATUS_MODE:
            if (IsRollTimebase(s.timebaseIndex)) return MODE_ROLL;
            return s.stopped == 1 ? MODE_HELD : MODE_RUNNING;
        case STATUS_RUN: return RunCommand();
        case STATUS_CHANNEL: return s.channelSelect + 1;
        case STATUS_CLOCK: return s.clockCode + 1;
        case STATUS_ZOOM_STEP: return s.zoomStep + 1;
        case STATUS_DECIMATION: return s.decimation + 1;
        case STATUS_INPUT_A: return s.inputByteA;
        case STATUS_INPUT_B: return s.inputByteB;
        case STATUS_DELAY: return s.delayCount + 1;
        case STATUS_SLOPE: return s.triggerSlope == 0 ? 2 : 1;
        case STATUS_POSITION_A: return PositionValue(s.positionA, s.vposOffsetA, s.vposGainA);
        case STATUS_POSITION_B: return PositionValue(s.positionB, s.vposOffsetB, s.vposGainB);
        case STATUS_TRIGGER_LEVEL: return s.triggerLevel + 1;
        case STATUS_CAL_OFFSET_A: return s.calOffsetA + 1;
        case STATUS_CAL_GAIN_A: return s.calGainA + 1;
        case STATUS_CAL_OFFSET_B: return s.calOffsetB + 1;
        case STATUS_CAL_GAIN_B: return s.calGainB + 1;
        default: return 0;
    }
}

bool PollForStatus(int32_t status) {
    InstrumentState& s = state;
    s.lastResult = 0;
    for (int attempt = 1; attempt <= STATUS_POLLS; ++attempt) {
        s.pollCount = attempt;
        s.lastResult = portlink::B_command_rcv(s.deviceHandle, PORT_BASE);
        if (s.lastResult == status) return true;
    }
    s.pollCount = STATUS_POLLS + 1;
    return false;
}

void HandshakeStep(int32_t status) {
    if (!PollForStatus(status)) return;
    int32_t answer = AnswerStatus(status);
    state.lastResult = portlink::B_command_send(state.deviceHandle, PORT_BASE, answer);
}

}  // namespace vireo
