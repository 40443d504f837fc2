/*
 * Turns control input into writes to the shared `state`. List, check and slider numbers are
 * matched against the enums below, and a number outside them changes nothing. Fields that depend
 * on each other are written in the same call, such as a coupling with its ground flag or the run
 * flag with the roll clocks. Only MoveSlider marks settingsChanged here; after the other actions
 * the caller has to apply the settings itself.
 */
#include "ControlActions.h"

#include "acquisition/InstrumentState.h"

namespace vireo {

namespace {

constexpr const char* SAMPLE_TIME_PREFIX = "Sample Time= ";
// "scroll" switches between roll at "1S" and the default block timebase "10uS".
constexpr int32_t SCROLL_OFF_TIMEBASE = 10;
constexpr int32_t SCROLL_ON_TIMEBASE = FIRST_ROLL_TIMEBASE;

enum TimeVoltsList : int32_t {
    LIST_TIME_B = 0,
    LIST_TIME_A = 1,
    LIST_VOLTS_A_1X = 2,
    LIST_VOLTS_B_1X = 3,
    LIST_VOLTS_A_10X = 4,
    LIST_VOLTS_B_10X = 5,
};

enum ChannelCheck : int32_t { CHECK_CH_A = 0, CHECK_CH_B = 1, CHECK_ADD = 2, CHECK_XY = 3, CHECK_SUB = 4 };

enum Slider : int32_t { SLIDER_POSITION_A = 0, SLIDER_POSITION_B = 1, SLIDER_TRIGGER_LEVEL = 2 };

int32_t Flag(bool on) {
    return on ? 1 : 0;
}
// Any nonzero flag counts as on and goes to 0.
int32_t Toggled(int32_t flag) {
    return flag == 0 ? 1 : 0;
}

// ADD, X-Y and SUB exclude each other: the clicked one takes the box state, the others clear.
void SetMath(int32_t& clicked, bool checked) {
    // `clicked` refers to one of the three fields cleared here, so it must be written last. With
    // ADD on, checking X-Y clears all three and then sets xyMode to 1; unchecking a box leaves all
    // three at 0.
    InstrumentState& s = state;
    s.mathAdd = s.xyMode = s.mathSub = 0;
    clicked = Flag(checked);
}

}  // namespace

// The 1X and 10X lists of a channel share one field, so the latest selection in either wins. The
// value is stored without a range check.
void SelectTimeVoltsList(int32_t listIndex, int32_t value) {
    InstrumentState& s = state;
    switch (listIndex) {
        case LIST_TIME_B: s.timebaseB = value; break;
        case LIST_TIME_A: s.timebaseIndex = value; break;
        case LIST_VOLTS_A_1X:
        case LIST_VOLTS_A_10X: s.voltsDivA = value; break;
        case LIST_VOLTS_B_1X:
        case LIST_VOLTS_B_10X: s.voltsDivB = value; break;
        default: break;
    }
}

std::string SampleTimeText() {
    const InstrumentState& s = state;
    // The stored index may lie outside the table, so it is checked before the lookup; outside it
    // only the prefix is returned.
    const bool inTable = s.timebaseIndex >= 0 && s.timebaseIndex < TABLE_SIZE;
    return std::string(SAMPLE_TIME_PREFIX) + (inTable ? s.sampleRateLabels[s.timebaseIndex] : "");
}

void SelectTriggerMode(int32_t value) {
    state.triggerMode = value;
    // Choosing a mode arms the acquisition again, also after a completed SINGLE capture.
    state.stopped = 0;
}

void SelectTriggerSource(int32_t value) {
    state.triggerSource = value;
}
void SelectTriggerSlope(int32_t value) {
    state.triggerSlope = value;
}
void SelectTriggerCouple(int32_t value) {
    state.triggerCouple = value;
}

void ClickChannelCheck(int32_t checkIndex, bool checked) {
    InstrumentState& s = state;
    switch (checkIndex) {
        case CHECK_CH_A:
            s.showA = Flag(checked);
            // Unchecking a channel leaves the trigger source as it was.
            if (checked) s.triggerSource = SOURCE_CH1;
            break;
        case CHECK_CH_B:
            s.showB = Flag(checked);
            if (checked) s.triggerSource = SOURCE_CH2;
            break;
        case CHECK_ADD: SetMath(s.mathAdd, checked); break;
        case CHECK_XY: SetMath(s.xyMode, checked); break;
        case CHECK_SUB: SetMath(s.mathSub, checked); break;
        default: break;
    }
}

void SelectCoupling(int32_t channel, int32_t option) {
    // Both arguments are checked before anything is written, because the selections below would
    // take any channel other than 0 for B.
    if (option < COUPLING_DC || option > COUPLING_GND) return;
    if (channel != 0 && channel != 1) return;
    InstrumentState& s = state;
    int32_t& coupling = channel == 0 ? s.couplingA : s.couplingB;
    int32_t& ground = channel == 0 ? s.groundA : s.groundB;
    coupling = option;
    ground = Flag(option == COUPLING_GND);
}

void ToggleRunStop(double now) {
    InstrumentState& s = state;
    if (s.stopped == 0) {
        s.stopped = 1;
    } else {
        s.stopped = 0;
        // Restarting re-arms a SINGLE capture.
        s.singleShotState = 0;
    }
    // Both clocks take the same instant, on stopping as well as on restarting.
    s.rollClockA = s.rollClockB = now;
}

// Sets the running state instead of flipping it, so a call while already running does not stop the
// acquisition.
void StartPreparation(double now) {
    InstrumentState& s = state;
    s.stopped = 0;
    s.singleShotState = 0;
    s.rollClockA = s.rollClockB = now;
}

void MoveSlider(int32_t sliderIndex, int32_t value) {
    InstrumentState& s = state;
    // The slider counts from the top and the state from the bottom: with a MAX_LEVEL of 254,
    // slider value 54 is stored as 200.
    const int32_t position = MAX_LEVEL - value;
    switch (sliderIndex) {
        case SLIDER_POSITION_A: s.positionA = position; break;
        case SLIDER_POSITION_B: s.positionB = position; break;
        case SLIDER_TRIGGER_LEVEL: s.triggerLevel = position; break;
        // Returns early so that an unknown slider does not mark a change.
        default: return;
    }
    // Positions and level are commands to the instrument; the next capture brings them in.
    s.settingsChanged = 1;
}

void ToggleFft() {
    state.fftView = Toggled(state.fftView);
}
void ToggleDual() {
    state.dualWindow = Toggled(state.dualWindow);
}

void ToggleScroll() {
    InstrumentState& s = state;
    // Leaving scroll sets the fixed block timebase; the one in use before scroll was turned on is
    // not restored.
    if (s.scrollMode != 0) {
        s.scrollMode = 0;
        s.timebaseIndex = SCROLL_OFF_TIMEBASE;
    } else {
        s.scrollMode = 1;
        s.timebaseIndex = SCROLL_ON_TIMEBASE;
    }
}

// The display options live in the main and single screens' records; the overview strip keeps its own.
void ToggleGrid() {
    // The main graph's flag decides and both records get the result, so two that differed agree
    // again after one click.
    const int32_t on = Toggled(state.mainGraph.gridOn);
    state.mainGraph.gridOn = state.secondGraph.gridOn = on;
}

void ToggleLine() {
    // Only 1 means dots; any other value becomes 1, where Toggled would turn a nonzero one into 0.
    const int32_t dots = state.mainGraph.dotMode == 1 ? 0 : 1;
    state.mainGraph.dotMode = state.secondGraph.dotMode = dots;
}

void ToggleLinear() {
    const int32_t on = Toggled(state.mainGraph.interpolate);
    state.mainGraph.interpolate = state.secondGraph.interpolate = on;
}

void SetProbe(int32_t factor) {
    state.probeFactor = factor;
}

bool ToggleFailSafe() {
    state.failSafeActive = Toggled(state.failSafeActive);
    return state.failSafeActive != 0;
}

}  // namespace vireo
