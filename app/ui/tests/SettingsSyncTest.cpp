/*
 * Drives ApplySettingsToState and checks both things it changes: the shared instrument state s,
 * into which it writes corrected mode flags, the clamped timebase and the roll trace, and the
 * ControlsView, which mirrors the result. A test sets fields of s, makes the call, then reads s
 * and view. The order matters, since the mode rules rewrite some of the settings a test has just
 * made. Loops that need a clean start call ResetState and InitTables before setting their fields.
 */
#include <algorithm>
#include <string>

#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "ui/SettingsSync.h"

namespace vireo::test {

namespace {

// The strip size goes both to the call under test and to PlaceZoomFrame in ControlsMirrorTheState;
// the two must agree for the frames to match. NOW differs from zero, so a clock set by the call
// stands out from a cleared one.
constexpr int32_t STRIP_W = 250, STRIP_H = 60;
constexpr double NOW = 4321.25;

class SettingsSyncTest : public StateTest {
protected:
    // The result is true when the controls were brought up to date and false while automatic setup
    // is busy. The time is fixed at NOW; a test that needs a later one calls ApplySettingsToState
    // itself.
    bool Apply() { return ApplySettingsToState(NOW, STRIP_W, STRIP_H, view); }
    ControlsView view;
};

// The first five say what is visible, while math and trigger say whether those controls can be
// used.
struct Layout {
    bool p1, p2, p3, zoomFrame, timeB, math, trigger;
};

}  // namespace

// The combinations of the mode rules: which screens, frames and controls each situation gives.
TEST_F(SettingsSyncTest, Situations) {
    // The settings a situation starts from, and the mode flags it ends with.
    struct Given {
        int dualWindow, fftView, scrollMode, failSafe, timebase, stopped;
    };
    // The flags as the call leaves them in s. dualShown is apart from dualWindow because the two
    // can differ: the FFT view keeps dualWindow at 1 but shows no dual window.
    struct After {
        int dualWindow, fftView, scrollMode, dualShown;
    };
    struct Case {
        const char* name;
        Given given;
        Layout expected;
        After after;
    };
    // Scroll mode follows the timebase, not the flag given: 25 turns it on from 0, and the
    // fail-safe row at 10 turns it off from 1. At 26 the fail-safe window still ends with scroll
    // mode on, so roll outlasts it.
    const Case cases[] = {
        {"dual window", {1, 0, 0, 0, 10, 0}, {true, true, false, true, true, true, true}, {1, 0, 0, 1}},
        {"single window", {0, 0, 0, 0, 10, 0}, {false, false, true, true, false, true, true}, {0, 0, 0, 0}},
        {"FFT view", {0, 1, 0, 0, 10, 0}, {true, true, false, false, false, false, true}, {1, 1, 0, 0}},
        {"roll at 1S", {1, 0, 0, 0, 25, 0}, {false, false, true, true, false, false, false}, {0, 0, 1, 0}},
        {"fail-safe turns dual, FFT and scroll off",
         {1, 1, 1, 1, 10, 0},
         {false, false, true, true, false, false, true},
         {0, 0, 0, 0}},
        {"fail-safe in roll",
         {1, 0, 0, 1, 26, 0},
         {false, false, true, true, false, false, false},
         {0, 0, 1, 0}},
        {"stopped keeps the layout",
         {1, 0, 0, 0, 10, 1},
         {true, true, false, true, true, true, true},
         {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call writes its corrections back into s, so without a reset one row's result would
        // leak into the next.
        ResetState();
        InitTables();
        // ADD starts checked in every row, so that a rule which disables the math boxes can be
        // seen to clear it, as in the FFT row, where it ends at 0.
        s.mathAdd = 1;
        s.dualWindow = c.given.dualWindow;
        s.fftView = c.given.fftView;
        s.scrollMode = c.given.scrollMode;
        s.failSafeActive = c.given.failSafe;
        s.timebaseIndex = c.given.timebase;
        s.stopped = c.given.stopped;
        // A fresh view keeps a value left by the previous row from satisfying a check.
        view = ControlsView{};
        ASSERT_TRUE(Apply());
        const Layout& e = c.expected;
        EXPECT_EQ(view.picture1Visible, e.p1);
        EXPECT_EQ(view.picture2Visible, e.p2);
        EXPECT_EQ(view.picture3Visible, e.p3);
        EXPECT_EQ(view.zoomFrameVisible, e.zoomFrame);
        EXPECT_EQ(view.timeBFrameVisible, e.timeB);
        EXPECT_EQ(view.mathChecksEnabled, e.math);
        EXPECT_EQ(view.triggerControlsEnabled, e.trigger);
        EXPECT_EQ(s.mathAdd, e.math ? 1 : 0) << "ADD survives only where the boxes are usable";
        // The check box must show ADD as it stands after the rules, not as it was set before the
        // call.
        EXPECT_EQ(view.checks[2], s.mathAdd);
        EXPECT_EQ(s.dualWindow, c.after.dualWindow);
        EXPECT_EQ(s.fftView, c.after.fftView);
        EXPECT_EQ(s.scrollMode, c.after.scrollMode);
        EXPECT_EQ(s.dualShown, c.after.dualShown);
        // Stopping locks the time and volts lists and changes the caption, but leaves the layout
        // as in the "dual window" row.
        EXPECT_EQ(view.timeVoltListsEnabled, s.stopped != 1);
        EXPECT_STREQ(view.runCaption, s.stopped ? "STOP" : "START");
        // TIME A takes the whole column whenever TIME B is hidden.
        if (e.timeB) {
            // The 112 and 113 here add up to the 225 of the other branch, so both layouts fill the
            // same column.
            EXPECT_EQ(view.timeAFrame, (ControlRect{0, 112, 0, 113}));
            EXPECT_EQ(view.timeAListTop, 240);
            EXPECT_EQ(view.timeAKnob, (ControlRect{120, 600, 975, 975}));
        } else {
            EXPECT_EQ(view.timeAFrame, (ControlRect{0, 0, 0, 225}));
            EXPECT_EQ(view.timeAListTop, 1000);
            EXPECT_EQ(view.timeAKnob, (ControlRect{25, 1800, 1150, 1150}));
        }
    }
}

// In the FFT view TIME A is held to the indexes 6 to 24. Both limits are tried from outside and on
// the limit itself: 25 becomes 24 and 5 becomes 6, while 24 and 6 stay.
TEST_F(SettingsSyncTest, FftClampsTimeA) {
    struct Case {
        const char* name;
        int timebase, clamped;
    };
    const Case cases[] = {{"1S gives 0.5S", 25, 24}, {"1Hour gives 0.5S", 35, 24},
                          {"5nS gives 0.5uS", 0, 6}, {"0.2uS gives 0.5uS", 5, 6},
                          {"0.5uS stays", 6, 6},     {"0.5S stays", 24, 24},
                          {"10uS stays", 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetState();
        InitTables();
        s.fftView = 1;
        s.timebaseIndex = c.timebase;
        s.windowPosition = 45;
        ASSERT_TRUE(Apply());
        EXPECT_EQ(s.timebaseIndex, c.clamped);
        // Index 25 turns scroll mode on outside the FFT view. A 0 here shows that the clamp to 24
        // decides before the roll rule can.
        EXPECT_EQ(s.scrollMode, 0);
        EXPECT_FALSE(view.scroll);
        EXPECT_TRUE(view.fft);
        EXPECT_EQ(view.timeVoltSelections[1], c.clamped);
        // The delay count follows the clamped timebase in the same call.
        EXPECT_EQ(s.delayCount, DelayCount());
    }
    // At "5nS" the derivation ran before the clamp; the next call catches up.
    ResetState();
    InitTables();
    s.fftView = 1;
    s.timebaseIndex = 0;
    Apply();
    EXPECT_EQ(s.overviewGraph.zoomTenths, 1000);
    Apply();
    // Nothing was set between the two calls: the first left the index at 6 but had derived the
    // zoom from 0, and the second derives it from 6, so 1000 falls to 10.
    EXPECT_EQ(s.overviewGraph.zoomTenths, 10);
}

// Roll clears dualWindow in s itself, and nothing remembers the earlier value. Going back from 25
// to 24 therefore frees the trigger and math controls but stays on the single screen.
TEST_F(SettingsSyncTest, LeavingRollKeepsDualWindowOff) {
    s.timebaseIndex = 25;
    Apply();
    EXPECT_TRUE(view.scroll);
    EXPECT_FALSE(view.triggerControlsEnabled);
    EXPECT_FALSE(view.dual);

    s.timebaseIndex = 24;
    Apply();
    EXPECT_FALSE(view.scroll);
    EXPECT_TRUE(view.triggerControlsEnabled);
    EXPECT_TRUE(view.mathChecksEnabled);
    EXPECT_EQ(s.dualWindow, 0);
    EXPECT_TRUE(view.picture3Visible);
    EXPECT_FALSE(view.picture1Visible);
}

TEST_F(SettingsSyncTest, ChannelAIsCheckedAgainWhenNothingIsShown) {
    s.showA = 0;
    s.showB = 0;
    // With an external source, the test also shows that checking channel A again leaves the
    // trigger source alone.
    s.triggerSource = SOURCE_EXT;
    Apply();
    EXPECT_EQ(s.showA, 1);
    EXPECT_EQ(view.checks[0], 1);
    EXPECT_EQ(s.triggerSource, SOURCE_EXT);
}

// The settings differ from one another where they share an array, so that a swapped pair would be
// noticed. The volts selections appear twice, once for the lists of either probe.
TEST_F(SettingsSyncTest, ControlsMirrorTheState) {
    s.timebaseIndex = 16;
    s.timebaseB = 13;
    s.voltsDivA = 3;
    s.voltsDivB = 7;
    s.triggerMode = TRIGGER_SINGLE;
    s.triggerSource = SOURCE_CH2;
    s.triggerSlope = 1;
    s.triggerCouple = TRIGCOUPLE_TVV;
    s.showB = 1;
    s.mathSub = 1;
    s.couplingA = COUPLING_GND;
    s.couplingB = COUPLING_DC;
    s.positionA = 0;
    s.positionB = 200;
    s.triggerLevel = 254;
    s.mainGraph.gridOn = 0;
    s.mainGraph.dotMode = 0;
    s.mainGraph.interpolate = 0;
    s.failSafeActive = 1;
    s.windowPosition = 30;
    // A filler value lets the entries reset by the call be told from those it leaves alone.
    s.rollSamplesA.fill(9);
    s.rollSamplesB.fill(9);

    ASSERT_TRUE(Apply());
    EXPECT_EQ(view.timeVoltSelections, (std::array<int32_t, 6>{13, 16, 3, 7, 3, 7}));
    EXPECT_EQ(view.triggerSelections, (std::array<int32_t, 4>{2, 1, 1, 2}));
    // The fail-safe window clears SUB.
    EXPECT_EQ(view.checks, (std::array<int32_t, 5>{1, 1, 0, 0, 0}));
    EXPECT_EQ(view.optionA, COUPLING_GND);
    EXPECT_EQ(view.optionB, COUPLING_DC);
    // Slider values run against the state's levels: position B of 200 is shown as 254 - 200 = 54.
    EXPECT_EQ(view.sliderValues, (std::array<int32_t, 3>{254, 54, 0}));
    EXPECT_FALSE(view.gride);
    // Line drawing is the opposite of dotMode, so a dotMode of 0 gives true.
    EXPECT_TRUE(view.line);
    EXPECT_FALSE(view.linear);
    EXPECT_TRUE(view.safe);
    EXPECT_FALSE(view.dual);
    EXPECT_EQ(s.delayCount, 30);

    // The frame is placed again after the call, from the state the call has left; only the strip
    // size is passed in.
    const ZoomFrameRect frame = PlaceZoomFrame(STRIP_W, STRIP_H);
    EXPECT_DOUBLE_EQ(view.zoomFrame.left, frame.left);
    EXPECT_DOUBLE_EQ(view.zoomFrame.width, frame.width);

    // Entries 0..500 go back to the centre line; the rest are roll's spare room.
    EXPECT_TRUE(std::all_of(s.rollSamplesA.begin(), s.rollSamplesA.begin() + 501,
                            [](int32_t v) { return v == CENTRE_LEVEL; }));
    EXPECT_TRUE(std::all_of(s.rollSamplesB.begin(), s.rollSamplesB.begin() + 501,
                            [](int32_t v) { return v == CENTRE_LEVEL; }));
    EXPECT_EQ(s.rollSamplesA[501], 9);
    EXPECT_EQ(s.rollSamplesB[501], 9);
}

// A factor of 1 selects probe 1, and the other values tried, 0 and 5 included, count as probe 2.
// Both sets of lists hold the selection, so switching the probe shows the right entry.
TEST_F(SettingsSyncTest, ProbeLists) {
    struct Case {
        int factor;
        bool probe1;
    };
    for (const Case& c : {Case{1, true}, Case{10, false}, Case{0, false}, Case{5, false}}) {
        SCOPED_TRACE(c.factor);
        s.probeFactor = c.factor;
        s.voltsDivA = 4;
        Apply();
        EXPECT_EQ(view.probe1, c.probe1);
        EXPECT_EQ(view.probe2, !c.probe1);
        EXPECT_EQ(view.probe1ListsVisible, c.probe1);
        EXPECT_EQ(view.timeVoltSelections[2], 4);
        EXPECT_EQ(view.timeVoltSelections[4], 4);
    }
}

// Only a change of the settings starts the roll trace over. A call that changes nothing, as after a
// cancelled dialog or an answered message, keeps the trace and its clocks, so that the catch-up reads
// what fell due meanwhile behind it.
TEST_F(SettingsSyncTest, OnlyASettingsChangeStartsTheRollTraceOver) {
    // Both times differ from NOW, the time of the first call: a kept clock reads 4318.25 and a
    // restarted one 4381.25, so neither can be mistaken for what the first call wrote.
    constexpr double CLOCK = NOW - 3.0, LATER = NOW + 60.0;
    struct Case {
        const char* name;
        void (*change)(InstrumentState&);
        bool startsOver;
        // Runs ahead of the first call, so what it sets is part of the starting state and does not
        // count as a change.
        void (*before)(InstrumentState&) = nullptr;  // the state the trace started in
    };
    const Case cases[] = {
        {"nothing (a dialog cancelled)", [](InstrumentState&) {}, false},
        {"TIME A 2S", [](InstrumentState& st) { st.timebaseIndex = 26; }, true},
        {"volts/div A", [](InstrumentState& st) { st.voltsDivA = 3; }, true},
        {"coupling B", [](InstrumentState& st) { st.couplingB = COUPLING_GND; }, true},
        {"CH.B", [](InstrumentState& st) { st.showB = 1; }, true},
        {"grid", [](InstrumentState& st) { st.mainGraph.gridOn = 0; }, true},
        {"probe 10:1", [](InstrumentState& st) { st.probeFactor = 10; }, true},
        {"STOP: the trace is held to be saved", [](InstrumentState& st) { st.stopped = 1; }, false},
        {"STOP and TIME A together", [](InstrumentState& st) { st.stopped = 1, st.timebaseIndex = 26; },
         true},
        {"started again", [](InstrumentState& st) { st.stopped = 0; }, true,
         [](InstrumentState& st) { st.stopped = 1; }},
        {"fail-safe window", [](InstrumentState& st) { st.failSafeActive = 1; }, true},
        {"position A from its slider", [](InstrumentState& st) { st.positionA = 40; }, false},
        {"trigger level from its slider", [](InstrumentState& st) { st.triggerLevel = 200; }, false},
        {"a calibration trim from its slider", [](InstrumentState& st) { st.calGainA = 90; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetState();
        InitTables();
        s.timebaseIndex = 25;
        if (c.before) c.before(s);
        ASSERT_TRUE(Apply());  // the roll trace starts
        // The traces are marked after the first call, which would overwrite them. Channels A and B
        // get different values and clocks, so that mixing them up would fail.
        s.rollSamplesA.fill(9);
        s.rollSamplesB.fill(8);
        s.rollClockA = CLOCK;
        s.rollClockB = CLOCK + 0.01;
        // The first call has set this flag already; it is cleared to show that the second call
        // sets it too, even when no setting differs.
        s.settingsChanged = 0;

        c.change(s);
        ASSERT_TRUE(ApplySettingsToState(LATER, STRIP_W, STRIP_H, view));
        EXPECT_EQ(s.settingsChanged, 1);
        if (c.startsOver) {
            EXPECT_EQ(s.rollSamplesA[0], CENTRE_LEVEL);
            EXPECT_EQ(s.rollSamplesB[ROLL_LENGTH - 1], CENTRE_LEVEL);
            EXPECT_EQ(s.rollClockA, LATER);
            EXPECT_EQ(s.rollClockB, LATER);
        } else {
            // Counting the whole buffer proves that not one entry was replaced.
            EXPECT_EQ(std::count(s.rollSamplesA.begin(), s.rollSamplesA.end(), 9), DISPLAY_BUFFER_SIZE);
            EXPECT_EQ(std::count(s.rollSamplesB.begin(), s.rollSamplesB.end(), 8), DISPLAY_BUFFER_SIZE);
            EXPECT_EQ(s.rollClockA, CLOCK);
            EXPECT_EQ(s.rollClockB, CLOCK + 0.01);
        }
    }
}

// The first call starts the roll clocks, and so does every call while automatic setup runs.
TEST_F(SettingsSyncTest, SettingsChangedAfterEveryCall) {
    for (int busy : {0, 1}) {
        SCOPED_TRACE(busy);
        s.settingsChanged = 0;
        // There is no reset between the passes, so the second finds the same settings as the
        // first. Its clocks start over because automatic setup is busy, not because something
        // changed.
        s.rollClockA = s.rollClockB = 0;
        s.autoSetupBusy = busy;
        EXPECT_EQ(Apply(), busy == 0);
        EXPECT_EQ(s.settingsChanged, 1);
        EXPECT_EQ(s.rollClockA, NOW);
        EXPECT_EQ(s.rollClockB, NOW);
    }
}

// While automatic setup is busy the call derives values such as inputByteA, then returns false
// before the mode rules and the controls. Scroll mode stays 0 and dualWindow 1 although timebase
// 25 would reverse both.
TEST_F(SettingsSyncTest, AutomaticSetupOnlyDerives) {
    s.autoSetupBusy = 1;
    s.timebaseIndex = 25;  // a roll timebase: the roll rule would clear ADD
    s.mathAdd = 1;
    s.voltsDivA = 2;
    s.windowPosition = 45;
    s.delayCount = 7;
    s.rollSamplesA.fill(9);
    // A null caption is the marker here: had the call written to the view, it would point to a
    // text.
    view.runCaption = nullptr;

    EXPECT_FALSE(Apply());
    EXPECT_EQ(s.inputByteA, 0x20 + 8);
    EXPECT_EQ(s.mathAdd, 1);
    EXPECT_EQ(s.scrollMode, 0);
    EXPECT_EQ(s.dualWindow, 1);
    EXPECT_EQ(s.delayCount, 7);
    EXPECT_EQ(s.rollSamplesA[0], 9);
    EXPECT_EQ(view.runCaption, nullptr);
}

}  // namespace vireo::test
