/*
 * Calibrates both channels by feedback: each step changes one stored trim by a single unit, waits
 * for captures taken with it, measures the trace and repeats until the level or span matches
 * exactly. RunSequence takes channel 1 and then channel 2 through offset, gain, position offset
 * and position gain, with the same step code working on either channel through a table of member
 * pointers. The steps return no result; abortRequested, ended_ and waitFailed_ carry an abort, a
 * closing program or a failed wait back to the sequence. Because the waits yield to the event
 * loop, button and close events can arrive in the middle of a step.
 */
#include "AutoCalibration.h"

#include "acquisition/Rounding.h"
#include "common/Messages.h"
#include "files/ConfigFile.h"

namespace vireo {

namespace {

// The measurement window: entries 1..498 of the overview segment.
constexpr int MEASURE_FIRST = 1;
// Both ends are inclusive, so entries 0 and 499 of the 500-entry overview segment stay out of the
// measurement.
constexpr int MEASURE_LAST = 498;
constexpr int MEASURE_COUNT = MEASURE_LAST - MEASURE_FIRST + 1;

// The pin's 2 V at 0.5 V/div: 4 divisions of 32 counts (1020 / 8 = 127.5, rounded to even).
constexpr int32_t GAIN_SPAN = 128;
constexpr int32_t LOW_POSITION = 20;  // where the V-GAIN steps put the grounded trace

// At 50 entries per division one entry is 4 us, so the 498 measured entries cover 1.992 ms, about
// two periods of the pin, and hold both its low and its high level.
constexpr int32_t CAL_TIMEBASE = 14;       // 0.2 mS/div: a few periods of the 1 kHz pin
constexpr int32_t CAL_VOLTS_DIV = 5;       // 0.5 V/div
constexpr int32_t FINISHED_VOLTS_DIV = 7;  // 2 V/div
constexpr int32_t V_GAIN_TRIM = 3;
constexpr int32_t V_OFFSET_TRIM = 1;
// Each pass measures the second capture after its settings: the first may still have been armed
// with the settings before them.
constexpr int32_t PASS_CAPTURES = 2;

// The ground flag follows the coupling, as the coupling controls' own handler keeps it.
void SetCoupling(int32_t& coupling, int32_t& ground, int32_t value) {
    coupling = value;
    ground = value == COUPLING_GND ? 1 : 0;
}

// Mean of the entries for which keep(entry) holds, rounded; `fallback` when there are none.
template <typename Keep>
int32_t MeanOf(const DisplayBuffer& display, Keep keep, int32_t fallback) {
    // With levels of 0 to 255 the sum is at most 498 * 255 = 126990, well within 32 bits.
    int32_t sum = 0, count = 0;
    for (int j = MEASURE_FIRST; j <= MEASURE_LAST; ++j) {
        if (!keep(display[j])) continue;
        sum += display[j];
        ++count;
    }
    return count > 0 ? RoundToInt(static_cast<double>(sum) / count) : fallback;
}

}  // namespace

// The fields one channel's steps work on.
struct CalibrationChannel {
    // True for channel 1. It selects the show flags and the min/max procedures, which are not
    // reached through the member pointers below.
    bool first;
    int32_t InstrumentState::*coupling;
    int32_t InstrumentState::*ground;
    int32_t InstrumentState::*voltsDiv;
    int32_t InstrumentState::*calOffset;
    int32_t InstrumentState::*calGain;
    int32_t InstrumentState::*vposOffset;
    int32_t InstrumentState::*vposGain;
    DisplayBuffer InstrumentState::*display;
    // This one points into AutoCalibration, not InstrumentState, so it is applied to this and not
    // to the global state.
    int32_t AutoCalibration::*offsetTarget;
    int32_t triggerSource;
    int32_t referenceCaptures;  // captures awaited for the grounded reference of the offset step
    const char* offsetCaption;
    const char* gainCaption;
    const char* vposOffsetCaption;
    const char* vposGainCaption;
};

namespace {

// The initialisers are positional and many neighbours share one pointer type, so two swapped
// entries would still compile and make a step adjust the wrong value. Keep the order of the
// struct's fields.
const CalibrationChannel CHANNEL_1{
    true,
    &InstrumentState::couplingA,
    &InstrumentState::groundA,
    &InstrumentState::voltsDivA,
    &InstrumentState::calOffsetA,
    &InstrumentState::calGainA,
    &InstrumentState::vposOffsetA,
    &InstrumentState::vposGainA,
    &InstrumentState::displayA,
    &AutoCalibration::offsetTargetA,
    SOURCE_CH1,
    3,
    " CH1 OFFSET AUTO CAL   --- WAIT a few minute---",
    " CH1 GAIN AUTO CAL   --- WAIT a few minute---",
    " CH1 V-POSI OFFSET AUTO CAL   --- WAIT a few minute---",
    " CH1 V-POSI GAIN AUTO CAL   --- WAIT a few minute---",
};

// Same layout as CHANNEL_1, except that the grounded reference waits for 4 captures instead of 3.
const CalibrationChannel CHANNEL_2{
    false,
    &InstrumentState::couplingB,
    &InstrumentState::groundB,
    &InstrumentState::voltsDivB,
    &InstrumentState::calOffsetB,
    &InstrumentState::calGainB,
    &InstrumentState::vposOffsetB,
    &InstrumentState::vposGainB,
    &InstrumentState::displayB,
    &AutoCalibration::offsetTargetB,
    SOURCE_CH2,
    4,
    " CH2 OFFSET AUTO CAL   --- WAIT a few minute---",
    " CH2 GAIN AUTO CAL   --- WAIT a few minute---",
    " CH2 V-POSI OFFSET AUTO CAL   --- WAIT a few minute---",
    " CH2 V-POSI GAIN AUTO CAL   --- WAIT a few minute---",
};

}  // namespace

// Every entry is kept, so the fallback of 0 is never used.
int32_t MeasuredMean(const DisplayBuffer& display) {
    return MeanOf(
        display, [](int32_t) { return true; }, 0);
}

// Splits the trace at its own mean and averages the lower part. Half the entries at 63 and half at
// 191 give a mean of 127 and a low level of 63. The smallest entry can't exceed the rounded mean,
// so at least one entry is kept.
int32_t MeasuredLowLevel(const DisplayBuffer& display) {
    const int32_t mean = MeasuredMean(display);
    return MeanOf(
        display, [mean](int32_t v) { return v <= mean; }, mean);
}

// Mirror of the low level: the same trace gives 191, hence a span of 128. On a flat trace every
// entry equals the mean, so both levels coincide and the span is 0.
int32_t MeasuredHighLevel(const DisplayBuffer& display) {
    const int32_t mean = MeasuredMean(display);
    return MeanOf(
        display, [mean](int32_t v) { return v >= mean; }, mean);
}

// --- The window's events ------------------------------------------------------------------------

void AutoCalibration::Load() {
    abortRequested = 0;
    calibrating = 0;
    savedByUser_ = false;
    // Must come after the resets: a stored value out of range sets abortRequested again, and a
    // later reset would wipe that out.
    cal_setting_data_view();
}

bool AutoCalibration::AutoStartClicked() {
    offsetMargin = OFFSET_MARGIN;
    // A second click can arrive while a wait of the running sequence yields to the event loop; it
    // is refused here, as is a start during another procedure.
    if (calibrating == 1 || ended_ || ProcedureRunning()) return false;
    RunningProcedure running;
    RunSequence();
    // True says that the sequence was run, not that it succeeded; an aborted run returns true as
    // well.
    return true;
}

// The sequence leaves at each check once EXIT, the close box or a wait that gave up has asked it to.
void AutoCalibration::RunSequence() {
    // Set before the first message, so that from here on EXIT and the close box only request an
    // abort and leave closing the window to Leave().
    calibrating = 1;
    // Forgets an earlier complete run, so that FirstStartSave does not save on the strength of it
    // if this one is abandoned.
    finished_ = false;
    host_.EnableSliders(false);
    ShowMessage(CH1_PROBE_MESSAGE);
    cal_defult_init();
    if (!Continues()) return Leave();
    for (void (AutoCalibration::*step)() :
         {&AutoCalibration::cal_ch1_offset, &AutoCalibration::cal_ch1_gain,
          &AutoCalibration::cal_ch1_vposi_offset, &AutoCalibration::cal_ch1_vposi_gain}) {
        (this->*step)();
        // A step that was cut short returns like one that converged; only this check keeps the
        // next step from starting.
        if (!Continues()) return Leave();
    }
    ShowMessage(CH2_PROBE_MESSAGE);
    if (!Continues()) return Leave();
    for (void (AutoCalibration::*step)() :
         {&AutoCalibration::cal_ch2_offset, &AutoCalibration::cal_ch2_gain,
          &AutoCalibration::cal_ch2_vposi_offset, &AutoCalibration::cal_ch2_vposi_gain}) {
        (this->*step)();
        if (!Continues()) return Leave();
    }
    cal_defult_val();
    if (!Continues()) return Leave();

    // Final trims of the position stages; the sliders keep showing the values before them.
    InstrumentState& s = state;
    // Reached only after all eight steps and the closing wait, so an abandoned run keeps its
    // untrimmed values.
    s.vposGainA += V_GAIN_TRIM;
    s.vposGainB += V_GAIN_TRIM;
    s.vposOffsetA += V_OFFSET_TRIM;
    s.vposOffsetB += V_OFFSET_TRIM;
    // Set before the message and the last check: a user who leaves at that point still has a
    // finished calibration, which FirstStartSave will write.
    finished_ = true;
    ShowMessage(CAL_SUCCESS_MESSAGE);
    host_.EnableSliders(true);
    if (!Continues()) return Leave();
    calibrating = 0;
}

bool AutoCalibration::DataSaveClicked() {
    offsetMargin = OFFSET_MARGIN;
    if (!Save()) return false;
    // Only a successful save counts; FirstStartSave then leaves out its not-saved message.
    savedByUser_ = true;
    return true;
}

// Returns true only when this call itself wrote the file. An earlier save by the user silences the
// message but still yields false.
bool AutoCalibration::FirstStartSave() {
    if (ended_) return false;
    if (finished_) return Save();
    // The file says what the user saved, if anything; without that save the next start asks again.
    if (!savedByUser_) ShowMessage(FIRST_START_NOT_SAVED_MESSAGE);
    return false;
}

bool AutoCalibration::Save() {
    std::string error;
    if (SaveConfig(error)) return true;
    ShowMessage(std::string(CONFIG_FILE_NAME) + " could not be saved: " + error);
    return false;
}

void AutoCalibration::ExitClicked() {
    offsetMargin = OFFSET_MARGIN;
    abortRequested = 1;
    // While a calibration runs the window stays open; the sequence sees the request at its next
    // check and closes it through Leave().
    if (calibrating == 0) host_.CloseWindow();
}

// The answer tells the caller whether the window may close now. During a calibration it is false,
// and the request is carried out later by Leave().
bool AutoCalibration::CloseRequested() {
    abortRequested = 1;
    return calibrating == 0;
}

void AutoCalibration::SliderMoved(int slider, int32_t position) {
    if (slider < 0 || slider >= CAL_SLIDER_COUNT) return;
    // The row's member pointer writes straight into the global state, so the next pass of a
    // running step continues from the position the user has set.
    state.*CALIBRATION_ROWS[slider].value = position;
}

// The abort path: default settings, the window closed, the sequence over. The values keep what
// the interrupted step reached.
void AutoCalibration::Leave() {
    // Once the program is ending, neither the controls nor the window are touched. After a failed
    // wait the defaults are still applied, but WaitCaptures returns at once, so the user does not
    // sit through a second time limit.
    if (!ended_) {
        cal_defult_val();
        host_.CloseWindow();
    }
    calibrating = 0;
}

// --- Procedures ---------------------------------------------------------------------------------

bool AutoCalibration::cal_setting_data_view() {
    std::array<int32_t, CAL_SLIDER_COUNT> positions{};
    for (int k = 0; k < CAL_SLIDER_COUNT; ++k) {
        positions[k] = state.*CALIBRATION_ROWS[k].value;
        // Every step calls this after changing its value, so the limits also bound the search: a
        // trim that runs out of range ends the program instead of looping on. The sliders are
        // updated only when all values pass.
        if (positions[k] < CAL_MIN_VALUE || positions[k] > CAL_MAX_VALUE) {
            ShowMessage(CAN_NOT_CALCULATE_MESSAGE);
            ended_ = true;
            abortRequested = 1;
            host_.EndProgram();
            return false;
        }
    }
    host_.ShowSliderPositions(positions);
    return true;
}

// Only fills in the state; nothing is applied here. The settings take effect with the first step's
// ApplySettingsToControls.
void AutoCalibration::cal_defult_init() {
    InstrumentState& s = state;
    s.showA = 1;
    SetCoupling(s.couplingA, s.groundA, COUPLING_AC);
    s.showB = 0;
    SetCoupling(s.couplingB, s.groundB, COUPLING_DC);
    s.mathAdd = s.xyMode = s.mathSub = 0;
    s.timebaseB = s.timebaseIndex = CAL_TIMEBASE;
    s.voltsDivA = s.voltsDivB = CAL_VOLTS_DIV;
    s.triggerMode = TRIGGER_AUTO;
    s.triggerSource = SOURCE_CH1;
    s.triggerSlope = 0;
    s.triggerCouple = TRIGCOUPLE_AC;
    s.dualWindow = s.scrollMode = s.fftView = s.dualShown = s.failSafeActive = 0;
    s.positionA = s.positionB = s.triggerLevel = CENTRE_LEVEL;
    for (GraphRecord* record : {&s.mainGraph, &s.overviewGraph, &s.secondGraph}) {
        record->sampleStep = 1;
        record->dotMode = 0;
        record->zoomTenths = 1;
        record->interpolate = 1;
        record->gridOn = 1;
    }
}

void AutoCalibration::cal_defult_val() {
    InstrumentState& s = state;
    s.positionA = s.positionB = CENTRE_LEVEL;
    s.triggerMode = TRIGGER_AUTO;
    s.showA = 1;
    SetCoupling(s.couplingA, s.groundA, COUPLING_AC);
    SetCoupling(s.couplingB, s.groundB, COUPLING_AC);
    s.triggerCouple = TRIGCOUPLE_AC;
    s.showB = s.mathAdd = s.xyMode = s.mathSub = 0;
    s.timebaseB = s.timebaseIndex = CAL_TIMEBASE;
    s.voltsDivA = s.voltsDivB = FINISHED_VOLTS_DIV;
    s.triggerSource = SOURCE_CH1;
    host_.ApplySettingsToControls();
    // Cleared after the apply so that the settings go out without re-arming the instrument. The
    // capture under way may still have the old ones, which is why two are awaited.
    s.settingsChanged = 0;
    // The result can be ignored: a failed wait sets abortRequested, which RunSequence checks next.
    WaitCaptures(PASS_CAPTURES, true);
}

// The four min/max procedures leave their result in lowLevel or highLevel, which both channels
// share, so a step must read them before the next measurement.
void AutoCalibration::min_value_cal_ch1() {
    lowLevel = MeasuredLowLevel(state.displayA);
}
void AutoCalibration::max_value_cal_ch1() {
    highLevel = MeasuredHighLevel(state.displayA);
}
void AutoCalibration::min_value_cal_ch2() {
    lowLevel = MeasuredLowLevel(state.displayB);
}
void AutoCalibration::max_value_cal_ch2() {
    highLevel = MeasuredHighLevel(state.displayB);
}

void AutoCalibration::cal_ch1_offset() {
    OffsetStep(CHANNEL_1);
}
void AutoCalibration::cal_ch1_gain() {
    GainStep(CHANNEL_1);
}
void AutoCalibration::cal_ch1_vposi_offset() {
    PositionStep(CHANNEL_1, false);
}
void AutoCalibration::cal_ch1_vposi_gain() {
    PositionStep(CHANNEL_1, true);
}
void AutoCalibration::cal_ch2_offset() {
    OffsetStep(CHANNEL_2);
}
void AutoCalibration::cal_ch2_gain() {
    GainStep(CHANNEL_2);
}
void AutoCalibration::cal_ch2_vposi_offset() {
    PositionStep(CHANNEL_2, false);
}
void AutoCalibration::cal_ch2_vposi_gain() {
    PositionStep(CHANNEL_2, true);
}

// --- The steps ----------------------------------------------------------------------------------

// A wait that gave up is reported once, and no later wait of the sequence is attempted.
bool AutoCalibration::WaitCaptures(int32_t n, bool clearFirst) {
    // Keeps the message to one: later calls fail at once, including the one cal_defult_val makes
    // while the sequence is being left.
    if (waitFailed_ || ended_) return false;
    // Without clearFirst the captures count from wherever captureCount stands, so the caller has
    // to zero it first, as OffsetStep does for its reference.
    const WaitResult result = clearFirst ? WaitForCaptureCount(host_, n) : WaitUntilCaptures(host_, n);
    if (result == WaitResult::Captured) return true;
    abortRequested = 1;
    if (result == WaitResult::Ending) {
        // A program that is ending gets no message; ended_ also keeps the steps from restoring the
        // caption.
        ended_ = true;
    } else {
        waitFailed_ = true;
        ShowMessage(NoCaptureMessage(AUTO_CAL_NAME));
    }
    return false;
}

// Prepares the state only; the caller applies it. Just the calibrated channel is shown and gets
// its volts/div and coupling, while both positions are set.
void AutoCalibration::StepSettings(const CalibrationChannel& channel, int32_t coupling, int32_t position) {
    InstrumentState& s = state;
    s.triggerMode = TRIGGER_AUTO;
    s.triggerCouple = TRIGCOUPLE_AC;
    s.mathAdd = s.xyMode = s.mathSub = 0;
    s.timebaseB = s.timebaseIndex = CAL_TIMEBASE;
    s.showA = channel.first ? 1 : 0;
    s.showB = channel.first ? 0 : 1;
    s.*channel.voltsDiv = CAL_VOLTS_DIV;
    s.triggerSource = channel.triggerSource;
    s.positionA = s.positionB = position;
    SetCoupling(s.*channel.coupling, s.*channel.ground, coupling);
}

void AutoCalibration::OffsetStep(const CalibrationChannel& channel) {
    InstrumentState& s = state;
    host_.SetCaption(channel.offsetCaption);
    StepSettings(channel, COUPLING_GND, CENTRE_LEVEL);
    // The reference: the grounded input's level.
    host_.ApplySettingsToControls();
    s.settingsChanged = 0;
    s.captureCount = 0;
    if (channel.first) host_.ApplySettingsToControls();
    // SetCoupling raised the ground flag along with the GND coupling. It is lowered again after
    // the apply, so the reference is measured with the coupling at GND but the flag at 0.
    s.*channel.ground = 0;
    if (WaitCaptures(channel.referenceCaptures, false)) {
        int32_t& target = this->*channel.offsetTarget;
        // The target is fixed once, before the loop, from the grounded mean plus the margin; the
        // passes below move only calOffset.
        target = MeasuredMean(s.*channel.display) + offsetMargin;
        // 0 V of the pin, DC coupled, is moved to the target.
        do {
            s.*channel.coupling = COUPLING_DC;
            host_.ApplySettingsToControls();
            s.*channel.ground = 0;
            s.settingsChanged = 0;
            // Leaves the loop with the trim of the last completed pass and still restores the
            // caption, unlike the return below, which is taken when the program ends.
            if (!WaitCaptures(PASS_CAPTURES, true)) break;
            channel.first ? min_value_cal_ch1() : min_value_cal_ch2();
            // The step is made before the loop tests for a match, so the matching pass changes the
            // value too. With a target of 130, a low level of 132 adds one, and 130 takes one off
            // and ends the loop.
            s.*channel.calOffset += lowLevel > target ? 1 : -1;
            if (!cal_setting_data_view()) return;
        } while (lowLevel != target && abortRequested == 0);
    }
    if (!ended_) host_.SetCaption(CAL_CAPTION);
}

void AutoCalibration::GainStep(const CalibrationChannel& channel) {
    InstrumentState& s = state;
    host_.SetCaption(channel.gainCaption);
    StepSettings(channel, COUPLING_AC, CENTRE_LEVEL);
    int32_t span = 0;
    do {
        host_.ApplySettingsToControls();
        s.settingsChanged = 0;
        if (!WaitCaptures(PASS_CAPTURES, true)) break;
        if (channel.first) {
            min_value_cal_ch1();
            max_value_cal_ch1();
        } else {
            min_value_cal_ch2();
            max_value_cal_ch2();
        }
        span = highLevel - lowLevel;
        // A lower calGain is expected to widen the span. Levels 63 and 189 give 126 and take one
        // off; 63 and 191 give 128, which adds one and ends the loop.
        s.*channel.calGain += span < GAIN_SPAN ? -1 : 1;
        if (!cal_setting_data_view()) return;
    } while (span != GAIN_SPAN && abortRequested == 0);
    if (!ended_) host_.SetCaption(CAL_CAPTION);
}

// V-OFFSET puts the grounded trace at the centre with the position centred; V-GAIN then puts it
// on position 20.
void AutoCalibration::PositionStep(const CalibrationChannel& channel, bool gainStep) {
    InstrumentState& s = state;
    host_.SetCaption(gainStep ? channel.vposGainCaption : channel.vposOffsetCaption);
    // Serves both as the position setting and as the level the trace has to reach, since the two
    // use the same scale.
    const int32_t position = gainStep ? LOW_POSITION : CENTRE_LEVEL;
    // The one value this run adjusts; the other position trim stays as it is.
    int32_t InstrumentState::*const value = gainStep ? channel.vposGain : channel.vposOffset;
    StepSettings(channel, COUPLING_GND, position);
    host_.ApplySettingsToControls();
    s.*channel.ground = 0;
    int32_t level = 0;
    do {
        host_.ApplySettingsToControls();
        // Repeated in every pass because the settings are applied again in every pass; the flag
        // has to be 0 when the wait starts.
        s.*channel.ground = 0;
        s.settingsChanged = 0;
        if (!WaitCaptures(PASS_CAPTURES, true)) break;
        level = MeasuredMean(s.*channel.display);
        // The V-OFFSET test is level > 126, so a trace on the centre still moves up a step.
        const bool raise = gainStep ? level >= position : level > position - 1;
        // Levels are whole numbers, so both tests raise from the position itself upwards: at
        // position 20 a level of 19 takes one off, while 20 or 21 adds one. The pass that measures
        // exactly 20 therefore still moves the value before the loop ends.
        s.*value += raise ? 1 : -1;
        if (!cal_setting_data_view()) return;
    } while (level != position && abortRequested == 0);
    if (!ended_) host_.SetCaption(CAL_CAPTION);
}

}  // namespace vireo
