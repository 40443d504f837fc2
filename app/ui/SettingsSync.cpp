#include "SettingsSync.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"

namespace vireo {

namespace {

// The FFT view needs a block timebase with a whole block of samples: "0.5uS" .. "0.5S".
constexpr int32_t FFT_FASTEST_TIMEBASE = 6;
constexpr int32_t FFT_SLOWEST_TIMEBASE = FIRST_ROLL_TIMEBASE - 1;
constexpr int32_t PROBE_1X = 1;
constexpr int32_t ROLL_RESET_ENTRIES = ROLL_LENGTH + 1;  // 0..500: one beyond what roll shows

// TIME A frame and its controls: the dual layout shares the column with TIME B, the single layout
// gives TIME A the whole column and a larger knob.
constexpr ControlRect TIME_A_FRAME_DUAL{0, 112, 0, 113};         // pixels, left and width untouched
constexpr ControlRect TIME_A_FRAME_SINGLE{0, 0, 0, 225};         // pixels
constexpr int32_t TIME_A_LIST_TOP_DUAL = 240;                    // twips
constexpr int32_t TIME_A_LIST_TOP_SINGLE = 1000;                 // twips
constexpr ControlRect TIME_A_KNOB_DUAL{120, 600, 975, 975};      // twips
constexpr ControlRect TIME_A_KNOB_SINGLE{25, 1800, 1150, 1150};  // twips

void ClearMath(InstrumentState& s) {
    s.mathAdd = s.mathSub = s.xyMode = 0;
}

// The settings a roll trace runs under, once the mode rules have applied, with acquisition held
// (`stopped`) as given. The positions, the trigger level, the overview frame and the calibration
// trims are not among them: their sliders take effect without applying the settings, and the trace
// runs on across them.
std::vector<int32_t> RollTraceSettings(const InstrumentState& s, int32_t stopped) {
    const GraphRecord& screen = s.mainGraph;
    return {s.timebaseIndex, s.timebaseB,    s.voltsDivA,       s.voltsDivB,      s.couplingA,
            s.couplingB,     s.triggerMode,  s.triggerSource,   s.triggerSlope,   s.triggerCouple,
            s.showA,         s.showB,        s.mathAdd,         s.xyMode,         s.mathSub,
            s.probeFactor,   s.dualWindow,   s.fftView,         s.failSafeActive, stopped,
            screen.gridOn,   screen.dotMode, screen.interpolate};
}

void FillControls(const InstrumentState& s, ControlsView& view) {
    view.timeVoltSelections = {s.timebaseB, s.timebaseIndex, s.voltsDivA,
                               s.voltsDivB, s.voltsDivA,     s.voltsDivB};
    view.triggerSelections = {s.triggerMode, s.triggerSource, s.triggerSlope, s.triggerCouple};
    view.checks = {s.showA, s.showB, s.mathAdd, s.xyMode, s.mathSub};
    view.optionA = s.couplingA;
    view.optionB = s.couplingB;
    view.sliderValues = {MAX_LEVEL - s.positionA, MAX_LEVEL - s.positionB, MAX_LEVEL - s.triggerLevel};

    view.gride = s.mainGraph.gridOn == 1;
    view.line = s.mainGraph.dotMode == 0;
    view.linear = s.mainGraph.interpolate == 1;
    view.dual = s.dualWindow == 1;
    view.scroll = s.scrollMode == 1;
    view.fft = s.fftView == 1;
    view.safe = s.failSafeActive == 1;
    // Any factor other than 1:1 counts as the 10:1 probe.
    view.probe1 = s.probeFactor == PROBE_1X;
    view.probe2 = !view.probe1;
    view.probe1ListsVisible = view.probe1;
    view.runCaption = RunCaption();
}

}  // namespace

const char* RunCaption() {
    return state.stopped != 0 ? RUN_CAPTION_STOPPED : RUN_CAPTION_RUNNING;
}

bool ApplySettingsToState(double now, int32_t stripWidth, int32_t stripHeight, ControlsView& view) {
    InstrumentState& s = state;
    DeriveSettings();
    // While automatic setup runs, every call restarts the roll clocks.
    bool restartRoll = true;

    // Automatic setup changes settings many times over; the controls keep their look until it
    // applies the result, but the instrument must still hear about every change.
    if (s.autoSetupBusy == 0) {
        view.zoomFrame = PlaceZoomFrame(stripWidth, stripHeight);

        if (s.failSafeActive != 0) s.dualWindow = s.fftView = s.scrollMode = 0;

        if (s.fftView != 0) {
            s.timebaseIndex = std::clamp(s.timebaseIndex, FFT_FASTEST_TIMEBASE, FFT_SLOWEST_TIMEBASE);
            s.dualWindow = 1;
        }

        const bool roll = IsRollTimebase(s.timebaseIndex);
        view.mathChecksEnabled = !roll;
        view.triggerControlsEnabled = !roll;
        if (roll) {
            s.dualWindow = 0;
            ClearMath(s);
            s.scrollMode = 1;
        } else {
            s.scrollMode = 0;
        }

        const bool dual = s.dualWindow != 0;
        s.dualShown = dual ? 1 : 0;
        view.picture1Visible = dual;
        view.picture2Visible = dual;
        view.picture3Visible = !dual;

        if (s.fftView != 0) {
            // The spectrum takes the main screen; the overview shows the time trace without a frame.
            s.dualShown = 0;
            view.zoomFrameVisible = false;
            ClearMath(s);
            view.mathChecksEnabled = false;
        } else {
            view.zoomFrameVisible = true;
        }

        const bool dualLayout = s.dualShown == 1;
        view.timeBFrameVisible = dualLayout;
        view.timeAFrame = dualLayout ? TIME_A_FRAME_DUAL : TIME_A_FRAME_SINGLE;
        view.timeAListTop = dualLayout ? TIME_A_LIST_TOP_DUAL : TIME_A_LIST_TOP_SINGLE;
        view.timeAKnob = dualLayout ? TIME_A_KNOB_DUAL : TIME_A_KNOB_SINGLE;

        // The fail-safe check compares single channels only.
        if (s.failSafeActive != 0) {
            ClearMath(s);
            view.mathChecksEnabled = false;
        }

        view.timeVoltListsEnabled = s.stopped != 1;
        s.delayCount = DelayCount();
        FillControls(s, view);

        // A settings change starts the roll trace over. A call that changes nothing (after a dialog
        // was cancelled, a message answered, a file saved) keeps the trace and its clocks, so the
        // samples that fell due meanwhile are still read into it.
        std::vector<int32_t> traceSettings = RollTraceSettings(s, s.stopped);
        restartRoll = traceSettings != s.rollTraceSettings;
        // STOP holds the trace on the screen, where the user can save it; only starting again
        // begins a new one.
        if (restartRoll && s.stopped == 1 && RollTraceSettings(s, 0) == s.rollTraceSettings)
            restartRoll = false;
        // A roll recording just loaded from a file is what the screen is to show.
        if (restartRoll && !(roll && s.rollRecordingLoaded != 0)) {
            std::fill_n(s.rollSamplesA.begin(), ROLL_RESET_ENTRIES, CENTRE_LEVEL);
            std::fill_n(s.rollSamplesB.begin(), ROLL_RESET_ENTRIES, CENTRE_LEVEL);
            // The new trace holds no samples yet: what the screen shows at the centre is not measured.
            s.rollEmptyA = s.rollEmptyB = ROLL_LENGTH;
        }
        s.rollTraceSettings = std::move(traceSettings);
        s.rollRecordingLoaded = 0;
    }

    s.settingsChanged = 1;
    if (restartRoll) {
        s.rollClockA = now;
        s.rollClockB = now;
    }
    return s.autoSetupBusy == 0;
}

}  // namespace vireo
