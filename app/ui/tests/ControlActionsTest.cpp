/*
 * Drives the control handlers directly, without widgets, and checks the state fields they write.
 * Where the result shows on the controls, Apply() carries the state into `view`, which is then
 * checked as well. Table rows often preset fields to values the handler would not produce, such as
 * 5 or 7, so that a missing write or a write to the wrong field is noticed. Indexes outside the
 * known controls are tried too and must change nothing.
 */
#include "StateFixture.h"
#include "ui/ControlActions.h"
#include "ui/SettingsSync.h"

namespace vireo::test {

namespace {

class ControlActionsTest : public StateTest {
protected:
    // The handlers take no view, so `view` is current only after this call; a test that changes
    // the state again has to repeat it before reading `view`.
    void Apply() { ApplySettingsToState(0.0, 250, 60, view); }
    ControlsView view;
};

using Field = int32_t InstrumentState::*;

}  // namespace

TEST_F(ControlActionsTest, TimeAndVoltsLists) {
    struct Case {
        int list;
        Field field;
    };
    // Lists 2 and 4 share channel A's field and 3 and 5 share channel B's, because each probe
    // factor has its own pair of lists for the same setting.
    const Case cases[] = {{0, &InstrumentState::timebaseB}, {1, &InstrumentState::timebaseIndex},
                          {2, &InstrumentState::voltsDivA}, {4, &InstrumentState::voltsDivA},
                          {3, &InstrumentState::voltsDivB}, {5, &InstrumentState::voltsDivB}};
    const Field all[] = {&InstrumentState::timebaseB, &InstrumentState::timebaseIndex,
                         &InstrumentState::voltsDivA, &InstrumentState::voltsDivB};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // With all four fields at 1, the 5 must turn up in the expected one and nowhere else.
        for (Field f : all) s.*f = 1;
        SelectTimeVoltsList(c.list, 5);
        for (Field f : all) EXPECT_EQ(s.*f, f == c.field ? 5 : 1);
    }
    const InstrumentState before = s;
    // One past the last list: the selection is ignored.
    SelectTimeVoltsList(6, 5);
    for (Field f : all) EXPECT_EQ(s.*f, before.*f);
}

TEST_F(ControlActionsTest, SampleTimeText) {
    struct Case {
        int timebase;
        const char* text;
    };
    // A timebase outside the table, below or above, leaves the label with no rate after it rather
    // than failing.
    const Case cases[] = {{10, "Sample Time= 50MS/s"},
                          {16, "Sample Time= 500KS/s"},
                          {35, "Sample Time= 0.013S/s"},
                          {40, "Sample Time= "},
                          {-1, "Sample Time= "}};
    for (const Case& c : cases) {
        s.timebaseIndex = c.timebase;
        EXPECT_EQ(SampleTimeText(), c.text);
    }
}

TEST_F(ControlActionsTest, TriggerLists) {
    // Stopped beforehand, so that the check after the three selections shows that source, slope
    // and coupling do not restart the acquisition.
    s.stopped = 1;
    SelectTriggerSource(SOURCE_EXT);
    SelectTriggerSlope(1);
    SelectTriggerCouple(TRIGCOUPLE_TVH);
    EXPECT_EQ(s.triggerSource, SOURCE_EXT);
    EXPECT_EQ(s.triggerSlope, 1);
    EXPECT_EQ(s.triggerCouple, TRIGCOUPLE_TVH);
    EXPECT_EQ(s.stopped, 1);

    // "SINGLE" chosen while stopped sets the acquisition running again.
    SelectTriggerMode(TRIGGER_SINGLE);
    EXPECT_EQ(s.triggerMode, TRIGGER_SINGLE);
    EXPECT_EQ(s.stopped, 0);
    Apply();
    // The caption names the present condition, not what a click would do: START while running,
    // STOP while stopped.
    EXPECT_STREQ(view.runCaption, "START");
}

TEST_F(ControlActionsTest, ChannelChecks) {
    struct Flags {
        int showA, showB, add, xy, sub, source;
    };
    struct Case {
        const char* name;
        Flags before;
        int check;
        bool checked;
        Flags after;
    };
    // Boxes 0 and 1 are the channels; 2, 3 and 4 are ADD, X-Y and SUB, of which checking one
    // clears the others. Sources 0 and 1 stand for CH1 and CH2, so the rows that begin with source
    // 2 show whether the click moved it.
    const Case cases[] = {
        {"checking CH.B picks CH2", {1, 0, 0, 0, 0, 0}, 1, true, {1, 1, 0, 0, 0, 1}},
        {"unchecking CH.B keeps the source", {1, 1, 0, 0, 0, 1}, 1, false, {1, 0, 0, 0, 0, 1}},
        {"checking CH.A picks CH1", {0, 1, 0, 0, 0, 2}, 0, true, {1, 1, 0, 0, 0, 0}},
        {"unchecking CH.A keeps the source", {1, 1, 0, 0, 0, 1}, 0, false, {0, 1, 0, 0, 0, 1}},
        {"X-Y over ADD", {1, 0, 1, 0, 0, 0}, 3, true, {1, 0, 0, 1, 0, 0}},
        {"ADD over X-Y", {1, 0, 0, 1, 0, 0}, 2, true, {1, 0, 1, 0, 0, 0}},
        {"SUB over ADD", {1, 0, 1, 0, 0, 0}, 4, true, {1, 0, 0, 0, 1, 0}},
        {"unchecking X-Y leaves all clear", {1, 0, 0, 1, 0, 0}, 3, false, {1, 0, 0, 0, 0, 0}},
        {"unknown box", {1, 0, 1, 0, 0, 2}, 5, true, {1, 0, 1, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Flags& b = c.before;
        s.showA = b.showA;
        s.showB = b.showB;
        s.mathAdd = b.add;
        s.xyMode = b.xy;
        s.mathSub = b.sub;
        s.triggerSource = b.source;
        ClickChannelCheck(c.check, c.checked);
        const Flags& a = c.after;
        EXPECT_EQ(s.showA, a.showA);
        EXPECT_EQ(s.showB, a.showB);
        EXPECT_EQ(s.mathAdd, a.add);
        EXPECT_EQ(s.xyMode, a.xy);
        EXPECT_EQ(s.mathSub, a.sub);
        EXPECT_EQ(s.triggerSource, a.source);
    }
}

TEST_F(ControlActionsTest, UncheckingTheLastChannelTurnsChannelABackOn) {
    // Checking CH.A by hand would pick CH1. With CH2 preset, the last line shows that switching
    // the channel back on automatically leaves the trigger source alone.
    s.triggerSource = SOURCE_CH2;
    ClickChannelCheck(0, false);
    Apply();
    EXPECT_EQ(s.showA, 1);
    EXPECT_EQ(view.checks[0], 1);
    EXPECT_EQ(s.triggerSource, SOURCE_CH2);
}

TEST_F(ControlActionsTest, Coupling) {
    struct Case {
        int channel, option, coupling, ground;
    };
    // Ground is held twice, as a coupling value and as a flag of its own; DC and AC have to clear
    // the flag that GND sets.
    const Case cases[] = {{0, 0, COUPLING_DC, 0}, {0, 1, COUPLING_AC, 0}, {0, 2, COUPLING_GND, 1},
                          {1, 0, COUPLING_DC, 0}, {1, 1, COUPLING_AC, 0}, {1, 2, COUPLING_GND, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << "/" << c.option);
        // No option yields 7, so a field still at 7 was not written: required for the other
        // channel, a failure for the selected one.
        s.couplingA = s.couplingB = 7;
        s.groundA = s.groundB = 7;
        SelectCoupling(c.channel, c.option);
        EXPECT_EQ(c.channel == 0 ? s.couplingA : s.couplingB, c.coupling);
        EXPECT_EQ(c.channel == 0 ? s.groundA : s.groundB, c.ground);
        EXPECT_EQ(c.channel == 0 ? s.couplingB : s.couplingA, 7);
    }
    // Neither an option nor a channel outside the groups changes anything.
    s.couplingA = s.couplingB = COUPLING_AC;
    s.groundA = s.groundB = 0;
    SelectCoupling(0, 3);
    SelectCoupling(2, COUPLING_GND);
    EXPECT_EQ(s.couplingA, COUPLING_AC);
    EXPECT_EQ(s.couplingB, COUPLING_AC);
    EXPECT_EQ(s.groundA + s.groundB, 0);
}

TEST_F(ControlActionsTest, RunStopAndStartPreparation) {
    // Any pending value would do here; it must survive the stop and be cleared by the restart.
    s.singleShotState = 2;
    // The argument is the present time, stamped on both roll clocks when stopping as well as when
    // starting.
    ToggleRunStop(5.5);
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(s.singleShotState, 2) << "stopping leaves a pending single shot alone";
    EXPECT_EQ(s.rollClockA, 5.5);
    EXPECT_EQ(s.rollClockB, 5.5);
    Apply();
    EXPECT_STREQ(view.runCaption, "STOP");
    EXPECT_FALSE(view.timeVoltListsEnabled);

    ToggleRunStop(7.25);
    EXPECT_EQ(s.stopped, 0);
    EXPECT_EQ(s.singleShotState, 0) << "restarting re-arms SINGLE";
    EXPECT_EQ(s.rollClockA, 7.25);
    Apply();
    EXPECT_STREQ(view.runCaption, "START");
    EXPECT_TRUE(view.timeVoltListsEnabled);

    s.stopped = 1;
    s.singleShotState = 1;
    // From the stopped state this ends like a restart by the button: running, single shot cleared
    // and both clocks at the given time.
    StartPreparation(9.0);
    EXPECT_EQ(s.stopped, 0);
    EXPECT_EQ(s.singleShotState, 0);
    EXPECT_EQ(s.rollClockA, 9.0);
    EXPECT_EQ(s.rollClockB, 9.0);
}

TEST_F(ControlActionsTest, Sliders) {
    struct Case {
        int slider, value;
        Field field;
        int position;
    };
    // Sliders run opposite to the stored positions, mirrored about 254: value 100 gives 254 - 100
    // = 154, and 27 gives 227.
    const Case cases[] = {{0, 0, &InstrumentState::positionA, 254},
                          {0, 254, &InstrumentState::positionA, 0},
                          {1, 100, &InstrumentState::positionB, 154},
                          {2, 27, &InstrumentState::triggerLevel, 227}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slider << "/" << c.value);
        // Cleared for each case, so the flag found afterwards comes from this move and not from an
        // earlier one.
        s.settingsChanged = 0;
        MoveSlider(c.slider, c.value);
        EXPECT_EQ(s.*c.field, c.position);
        EXPECT_EQ(s.settingsChanged, 1);
    }
    s.settingsChanged = 0;
    // There is no slider 3, so no change may be flagged.
    MoveSlider(3, 10);
    EXPECT_EQ(s.settingsChanged, 0);
}

TEST_F(ControlActionsTest, ToolbarFlags) {
    ToggleFft();
    EXPECT_EQ(s.fftView, 1);
    ToggleFft();
    EXPECT_EQ(s.fftView, 0);
    // The dual window is already on in the fixture's starting state, hence 0 after the first
    // toggle.
    ToggleDual();
    EXPECT_EQ(s.dualWindow, 0);
    ToggleDual();
    EXPECT_EQ(s.dualWindow, 1);
    // The return value is the new setting, true once fail-safe is active.
    EXPECT_TRUE(ToggleFailSafe());
    EXPECT_EQ(s.failSafeActive, 1);
    EXPECT_FALSE(ToggleFailSafe());
    EXPECT_EQ(s.failSafeActive, 0);
}

// Grid, line and linear change the main and single screens together; the overview keeps its own.
TEST_F(ControlActionsTest, DisplayOptions) {
    struct Case {
        const char* name;
        void (*toggle)();
        int32_t GraphRecord::*field;
        int mainBefore, both;
    };
    // The row that starts from dot mode 2 expects 1, which rules out a toggle computed as 1 minus
    // the old value: that would give -1.
    const Case cases[] = {
        {"grid off", ToggleGrid, &GraphRecord::gridOn, 1, 0},
        {"grid on", ToggleGrid, &GraphRecord::gridOn, 0, 1},
        {"dots to lines", ToggleLine, &GraphRecord::dotMode, 1, 0},
        {"lines to dots", ToggleLine, &GraphRecord::dotMode, 0, 1},
        {"odd dot mode gives dots", ToggleLine, &GraphRecord::dotMode, 2, 1},
        {"linear off", ToggleLinear, &GraphRecord::interpolate, 1, 0},
        {"linear on", ToggleLinear, &GraphRecord::interpolate, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.mainGraph.*c.field = c.mainBefore;
        // Neither 0 nor 1: the single screen has to receive the main screen's new value rather
        // than toggle its own, and the overview has to keep its 5.
        s.secondGraph.*c.field = 5;
        s.overviewGraph.*c.field = 5;
        c.toggle();
        EXPECT_EQ(s.mainGraph.*c.field, c.both);
        EXPECT_EQ(s.secondGraph.*c.field, c.both);
        EXPECT_EQ(s.overviewGraph.*c.field, 5);
    }
}

TEST_F(ControlActionsTest, ScrollSwitchesBetweenOneSecondAndTenMicroseconds) {
    // An ordinary timebase below the roll range, so the first toggle enters roll at index 25.
    s.timebaseIndex = 16;
    ToggleScroll();
    EXPECT_EQ(s.timebaseIndex, 25);
    Apply();
    EXPECT_TRUE(view.scroll);

    // Whatever timebase roll ran at, leaving it gives "10uS".
    s.timebaseIndex = 30;
    Apply();
    ToggleScroll();
    EXPECT_EQ(s.timebaseIndex, 10);
    EXPECT_EQ(s.scrollMode, 0);
}

TEST_F(ControlActionsTest, FftFromRollReleasesScroll) {
    // Enters roll at index 25. Turning on the FFT then moves the timebase to 24, one step below,
    // which releases the scroll button.
    ToggleScroll();
    Apply();
    ToggleFft();
    Apply();
    EXPECT_EQ(s.timebaseIndex, 24);
    EXPECT_FALSE(view.scroll);
    EXPECT_TRUE(view.fft);
}

TEST_F(ControlActionsTest, ProbeKeepsTheListPosition) {
    // Different positions for the two channels, so that swapped lists would be noticed.
    s.voltsDivA = 3;
    s.voltsDivB = 6;
    SetProbe(10);
    Apply();
    EXPECT_TRUE(view.probe2);
    EXPECT_FALSE(view.probe1ListsVisible);
    // Selections 4 and 5 belong to the lists for probe 10 and 2 and 3 to those for probe 1. The
    // index is carried over unchanged, so the same position stands for another voltage after the
    // switch.
    EXPECT_EQ(view.timeVoltSelections[4], 3);
    EXPECT_EQ(view.timeVoltSelections[5], 6);
    SetProbe(1);
    Apply();
    EXPECT_TRUE(view.probe1);
    EXPECT_TRUE(view.probe1ListsVisible);
    EXPECT_EQ(view.timeVoltSelections[2], 3);
}

}  // namespace vireo::test
