// Automatic setup without the windows: the crossing and extremes searches on crafted buffers, the
// waits and their no-capture limit, and whole searches against a bench whose "captures" draw a
// known signal at whatever timebase and volts/div the search has set.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "acquisition/Rounding.h"
#include "autoset/AutoSetup.h"
#include "common/Messages.h"
#include "ui/SettingsSync.h"

namespace vireo::test {

namespace {

constexpr double TICK_SECONDS = 0.01;  // the capture timer's period

// Volts at time t after the trigger.
using Signal = std::function<double(double)>;

Signal Sine(double hertz, double peakVolts) {
    return [=](double t) { return peakVolts * std::sin(2 * std::numbers::pi * hertz * t); };
}

Signal Square(double hertz, double peakVolts) {
    return [=](double t) { return std::fmod(t * hertz, 1.0) < 0.5 ? peakVolts : -peakVolts; };
}

struct Capture {
    int32_t timebaseIndex, timebaseB, voltsDivA, voltsDivB, settingsChanged, autoSetupBusy, hidden;
};

// Stands in for the window program and the instrument: every yield is one capture timer tick that
// completes a capture of `signalA` / `signalB` with the settings as they are at that moment, filling
// the overview segments the way the screen refresh would (a channel that the mode does not show is
// left alone).
class Bench : public AutoSetupHost {
public:
    void ApplySettingsToControls() override {
        ++applies;
        ControlsView view;
        ApplySettingsToState(clock, 500, 80, view);
    }
    bool YieldToEventLoop() override {
        clock += TICK_SECONDS;
        if (onYield) onYield();
        if (ending) return false;
        if (capturesLeft == 0) return true;
        if (capturesLeft > 0) --capturesLeft;
        InstrumentState& s = state;
        captures.push_back({s.timebaseIndex, s.timebaseB, s.voltsDivA, s.voltsDivB, s.settingsChanged,
                            s.autoSetupBusy,
                            s.mainGraph.hidden + s.overviewGraph.hidden + s.secondGraph.hidden});
        if (s.channelMode != MODE_B) Draw(signalA, s.voltsDivA, s.displayA);
        if (s.channelMode != MODE_A) Draw(signalB, s.voltsDivB, s.displayB);
        ++s.captureCount;
        return true;
    }
    void ShowBusyWindow() override { calls.push_back("ShowBusy"); }
    void CloseBusyWindow() override { calls.push_back("CloseBusy"); }
    void SetStatusText(const std::string& text) override { status.push_back(text); }

    Signal signalA = [](double) { return 0.0; };
    Signal signalB = [](double) { return 0.0; };
    int capturesLeft = -1;  // -1: no end
    bool ending = false;
    std::function<void()> onYield;
    double clock = 0.0;
    int applies = 0;
    std::vector<Capture> captures;
    std::vector<std::string> calls, status;

private:
    static void Draw(const Signal& signal, int32_t voltsDiv, DisplayBuffer& display) {
        const InstrumentState& s = state;
        const double entrySeconds = s.secondsPerDivTable[s.timebaseIndex] / SAMPLES_PER_DIVISION;
        const double voltsPerDiv = s.voltsPerDivTable[voltsDiv] * s.probeFactor;
        for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) {
            const double counts = CENTRE_LEVEL + COUNTS_PER_DIVISION * signal(i * entrySeconds) / voltsPerDiv;
            display[i] = std::clamp(RoundToInt(counts), 0, 255);
        }
    }
};

class AutoSetupTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        autoSetup = AutoSetupState{};
        bench = Bench{};
        messages.clear();
        SetWaitClock([this] { return bench.clock; });
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            return MessageAnswer::Ok;
        });
        bench.ApplySettingsToControls();  // the start preparation's apply: channelMode is known
    }
    void TearDown() override {
        SetWaitClock(nullptr);
        SetMessageHandler(nullptr);
    }
    // The timebases the captures were taken at, each run of one timebase counted once.
    std::vector<int32_t> TimebasesVisited() const {
        std::vector<int32_t> path;
        for (const Capture& c : bench.captures)
            if (path.empty() || path.back() != c.timebaseIndex) path.push_back(c.timebaseIndex);
        return path;
    }

    Bench bench;
    std::vector<std::string> messages;
};

void FillFrom(DisplayBuffer& display, std::initializer_list<int32_t> values) {
    display.fill(CENTRE_LEVEL);
    std::copy(values.begin(), values.end(), display.begin());
}

}  // namespace

TEST_F(AutoSetupTest, FindPeriodFindsTwoSuccessivePassagesThroughTheBand) {
    struct Row {
        const char* name;
        std::initializer_list<int32_t> entries;
        int32_t n;
        std::array<int32_t, 2> pair;
        int32_t crossingState;
    };
    const Row rows[] = {
        {"two passages", {100, 150, 100, 150}, 498, {2, 4}, 4},
        {"the thresholds themselves never count", {107, 147, 107, 147, 107, 147}, 498, {0, 0}, 0},
        {"a swing of less than 20 counts", {108, 146, 108, 146, 108, 146}, 498, {0, 0}, 0},
        {"a first passage without a second", {100, 150, 100}, 498, {2, 2}, 3},
        {"a start above the band waits for a dip first", {150, 100, 150, 120, 100, 150}, 498, {3, 6}, 4},
        {"only the first n entries are looked at", {100, 150, 100, 150}, 3, {2, 2}, 3},
        {"later passages leave the pair alone", {100, 150, 100, 150, 100, 150}, 498, {2, 4}, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FillFrom(s.displayA, row.entries);
        FindPeriodA(row.n);
        EXPECT_EQ(autoSetup.autoPair, row.pair);
        EXPECT_EQ(autoSetup.crossingState, row.crossingState);
    }
    // Channel B searches its own buffer.
    s.displayA.fill(CENTRE_LEVEL);
    FillFrom(s.displayB, {90, 200, 90, 90, 200});
    FindPeriodB(500);
    EXPECT_EQ(autoSetup.autoPair, (std::array<int32_t, 2>{2, 5}));
}

TEST_F(AutoSetupTest, PeriodSecondsAtTheCurrentTimebase) {
    s.timebaseIndex = 16;  // 1 ms/div: one entry is 20 us
    autoSetup.autoPair = {54, 104};
    EXPECT_DOUBLE_EQ(PeriodSeconds(), 1e-3);
    autoSetup.autoPair = {7, 7};
    EXPECT_EQ(PeriodSeconds(), 0.0);
}

TEST_F(AutoSetupTest, FindExtremesLooksAtTheOverviewSegmentOnly) {
    s.displayA.fill(100);
    s.displayA[0] = 3;
    s.displayA[499] = 250;
    s.displayA[500] = 255;  // the main segment
    s.displayA[501] = 0;
    FindExtremesA();
    EXPECT_EQ(autoSetup.autoPair, (std::array<int32_t, 2>{250, 3}));
    s.displayB.fill(60);
    FindExtremesB();
    EXPECT_EQ(autoSetup.autoPair, (std::array<int32_t, 2>{60, 60}));
}

TEST_F(AutoSetupTest, WaitsEndAfterFiveSecondsWithoutACapture) {
    // A capture every 4.9 s keeps a wait going; the limit runs from the last capture.
    bench.capturesLeft = 0;
    int yields = 0;
    bench.onYield = [&] {
        if (++yields % 490 == 0) ++s.captureCount;
    };
    EXPECT_EQ(WaitForCaptureCount(bench, 3), WaitResult::Captured);
    EXPECT_EQ(yields, 3 * 490);

    yields = 0;
    bench.onYield = [&] { ++yields; };
    const double start = bench.clock;
    EXPECT_EQ(WaitForCaptureCount(bench, 1), WaitResult::NoCaptures);
    EXPECT_NEAR(bench.clock - start, NO_CAPTURE_LIMIT_SECONDS, TICK_SECONDS * 1.5);

    bench.ending = true;
    EXPECT_EQ(WaitForCaptureCount(bench, 1), WaitResult::Ending);
}

TEST_F(AutoSetupTest, WaitForCapturesSendsTheSettingsWithoutARearm) {
    s.settingsChanged = 0;
    s.captureCount = 7;
    int32_t changedAtFirstCapture = -1;
    bench.onYield = [&] {
        if (changedAtFirstCapture < 0) changedAtFirstCapture = s.settingsChanged;
    };
    EXPECT_EQ(WaitForCaptures(bench, 2), WaitResult::Captured);
    EXPECT_EQ(bench.applies, 2);  // the fixture's and the wait's
    EXPECT_EQ(changedAtFirstCapture, 0);
    EXPECT_EQ(s.captureCount, 2);
}

TEST_F(AutoSetupTest, SearchesEndOnTheTimebaseAndRangeTheSignalCallsFor) {
    struct Row {
        const char* name;
        Signal signal;
        int32_t probe;
        std::vector<int32_t> timebases;
        int32_t timebase, voltsDiv;
        const char* report;  // nullptr: not checked
    };
    const Row rows[] = {
        {"1 kHz, 1 V peak",
         Sine(1e3, 1.0),
         1,
         {4, 7, 10, 13, 16, 15, 16},
         16,
         5,
         "AUTO SETUP   Time= 1.00 mS    frequency= 1.00 KHz    CH.A Vpp= 2.00 V"},
        {"50 kHz, 1 V peak",
         Sine(50e3, 1.0),
         1,
         {4, 7, 10, 9, 10},
         10,
         5,
         "AUTO SETUP   Time= 20.00 uS    frequency= 50.00 KHz    CH.A Vpp= 2.00 V"},
        {"2 kHz square",
         Square(2e3, 1.0),
         1,
         {4, 7, 10, 13, 16, 15, 16},
         16,
         5,
         "AUTO SETUP   Time= 500.00 uS    frequency= 2.00 KHz    CH.A Vpp= 2.00 V"},
        {"50 MHz: found at the first decade, the fine search starts one faster",
         Sine(50e6, 1.0),
         1,
         {4, 3, 2, 3},
         3,
         5,
         "AUTO SETUP   Time= 20.0 nS    frequency= 50.00 MHz    CH.A Vpp= 2.00 V"},
        {"no signal",
         [](double) { return 0.0; },
         1,
         {4, 7, 10, 13, 16, 19, 22, 21, 22},
         22,
         0,
         "AUTO SETUP   Time= 0.0 nS    frequency= 0.00 Hz    CH.A Vpp= 0.0 mV"},
        {"too small for 10 mV/div",
         Sine(7, 0.005),
         1,
         {4, 7, 10, 13, 16, 19, 22, 21, 22},
         22,
         0,
         "AUTO SETUP   Time= 0.0 nS    frequency= 0.00 Hz    CH.A Vpp= 10.0 mV"},
        {"too large for 5 V/div",
         Sine(1e3, 50.0),
         1,
         {4, 7, 10, 13, 16, 15, 16},
         16,
         8,
         "AUTO SETUP   Time= 1.00 mS    frequency= 1.00 KHz    CH.A Vpp= 39.84 V"},
        {"10:1 probe, 128 counts at 0.5 V/div",
         Sine(1e3, 10.0),
         10,
         {4, 7, 10, 13, 16, 15, 16},
         16,
         5,
         "AUTO SETUP   Time= 1.00 mS    frequency= 1.00 KHz    CH.A Vpp= 20.00 V"},
        {"128 counts at 10 mV/div",
         Sine(1e3, 0.02),
         1,
         {4, 7, 10, 13, 16, 15, 16},
         16,
         0,
         "AUTO SETUP   Time= 1.00 mS    frequency= 1.00 KHz    CH.A Vpp= 40.0 mV"},
        // 100 counts at 0.5 V/div ends the search one range more sensitive, where the check, at 250
        // counts, leaves it.
        {"exactly 100 counts when the range search ends",
         Sine(1e3, 0.78125),
         1,
         {4, 7, 10, 13, 16, 15, 16},
         16,
         4,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        s.probeFactor = row.probe;
        bench.signalA = row.signal;
        AutoSetup(bench);
        EXPECT_EQ(TimebasesVisited(), row.timebases);
        EXPECT_EQ(s.timebaseIndex, row.timebase);
        EXPECT_EQ(s.timebaseB, row.timebase);
        EXPECT_EQ(s.voltsDivA, row.voltsDiv);
        if (row.report) {
            EXPECT_EQ(autoSetup.autoReport, row.report);
            EXPECT_EQ(bench.status.back(), row.report);
        }
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(AutoSetupTest, TheSearchRunsHiddenAndRearmsOnlyFromTheSlowestCoarseStep) {
    bench.signalA = Sine(1e3, 1.0);
    s.fftView = 1;
    s.couplingA = COUPLING_GND;
    s.groundA = 1;
    s.positionA = 30;
    s.mathSub = 1;
    AutoSetup(bench);

    EXPECT_EQ(bench.calls, (std::vector<std::string>{"ShowBusy", "CloseBusy"}));
    EXPECT_EQ(bench.status.front(), AUTO_SETUP_BUSY_STATUS);
    ASSERT_GT(bench.captures.size(), 4u);
    const size_t finalCaptures = 2;
    for (size_t i = 0; i < bench.captures.size(); ++i) {
        const bool searching = i + finalCaptures < bench.captures.size();
        EXPECT_EQ(bench.captures[i].autoSetupBusy, searching ? 1 : 0) << i;
        EXPECT_EQ(bench.captures[i].hidden, searching ? 3 : 0) << i;
    }
    EXPECT_EQ(s.autoSetupBusy, 0);
    // The settings the search leaves: channel A AC-coupled, centred and triggering, no special view.
    EXPECT_EQ(s.couplingA, COUPLING_AC);
    EXPECT_EQ(s.groundA, 0);
    EXPECT_EQ(s.positionA, CENTRE_LEVEL);
    EXPECT_EQ(s.fftView, 0);
    EXPECT_EQ(s.mathSub, 0);
    EXPECT_EQ(s.dualWindow, 1);
    EXPECT_EQ(s.triggerSource, SOURCE_CH1);
    EXPECT_EQ(s.stopped, 0);

    // Without a signal the coarse search reaches 0.1 s/div, where the instrument is re-armed and
    // one capture is enough; before that each step measures the second capture after its change.
    SetUp();
    AutoSetup(bench);
    std::vector<std::pair<int32_t, int32_t>> coarse;  // (timebase, settingsChanged) per capture
    for (size_t i = 1; i < bench.captures.size() && coarse.size() < 13; ++i)
        coarse.emplace_back(bench.captures[i].timebaseIndex, bench.captures[i].settingsChanged);
    EXPECT_EQ(coarse, (std::vector<std::pair<int32_t, int32_t>>{{4, 0},
                                                                {4, 0},
                                                                {7, 0},
                                                                {7, 0},
                                                                {10, 0},
                                                                {10, 0},
                                                                {13, 0},
                                                                {13, 0},
                                                                {16, 0},
                                                                {16, 0},
                                                                {19, 0},
                                                                {19, 0},
                                                                {22, 1}}));
}

TEST_F(AutoSetupTest, TheVariantFollowsTheChannelModeAtTheStart) {
    // CH.B alone: the channel B variant, reported on CH.B.
    s.showA = 0;
    s.showB = 1;
    s.voltsDivA = 2;
    bench.ApplySettingsToControls();
    bench.signalB = Sine(1e3, 1.0);
    AutoSetup(bench);
    EXPECT_EQ(s.triggerSource, SOURCE_CH2);
    EXPECT_EQ(s.timebaseIndex, 16);
    EXPECT_EQ(s.voltsDivB, 5);
    EXPECT_EQ(s.voltsDivA, 2);
    EXPECT_EQ(autoSetup.autoReport, "AUTO SETUP   Time= 1.00 mS    frequency= 1.00 KHz    CH.B Vpp= 2.00 V");

    // CH.B with ADD: the channel A variant runs, although only channel B is acquired once the math
    // is cleared, and the report names CH.B.
    SetUp();
    s.showA = 0;
    s.showB = 1;
    s.mathAdd = 1;
    bench.ApplySettingsToControls();
    ASSERT_EQ(s.channelMode, MODE_ADD);
    bench.signalB = Sine(1e3, 1.0);
    AutoSetup(bench);
    EXPECT_EQ(s.triggerSource, SOURCE_CH1);
    EXPECT_EQ(s.channelMode, MODE_B);
    EXPECT_EQ(s.voltsDivB, 8);
    EXPECT_NE(autoSetup.autoReport.find("    CH.B Vpp= "), std::string::npos);
}

TEST_F(AutoSetupTest, ASearchWithoutCapturesStopsAndLeavesAUsableProgram) {
    bench.signalA = Sine(1e3, 1.0);
    bench.capturesLeft = 6;  // the instrument goes quiet in the coarse search
    AutoSetup(bench);
    EXPECT_EQ(messages, std::vector<std::string>{NoCaptureMessage(AUTO_SETUP_NAME)});
    EXPECT_EQ(bench.status.back(), NoCaptureMessage(AUTO_SETUP_NAME));
    EXPECT_EQ(bench.calls, (std::vector<std::string>{"ShowBusy", "CloseBusy"}));
    EXPECT_EQ(s.autoSetupBusy, 0);
    EXPECT_EQ(s.mainGraph.hidden + s.overviewGraph.hidden + s.secondGraph.hidden, 0);
    EXPECT_FALSE(ProcedureRunning());
    // The controls caught up with the settings the search had reached.
    ControlsView view;
    EXPECT_TRUE(ApplySettingsToState(0, 500, 80, view));

    // A program that is ending stops the search without a word.
    SetUp();
    bench.onYield = [&] { bench.ending = bench.captures.size() >= 3; };
    AutoSetup(bench);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(s.autoSetupBusy, 0);
    EXPECT_EQ(s.mainGraph.hidden, 0);
    EXPECT_EQ(bench.calls, (std::vector<std::string>{"ShowBusy", "CloseBusy"}));
}

TEST_F(AutoSetupTest, ASecondStartIsRefusedWhileOneRuns) {
    bench.signalA = Sine(1e3, 1.0);
    int nested = 0;
    bench.onYield = [&] {
        if (nested++ == 0) AutoSetup(bench);  // AUTO SET pressed again during a wait
    };
    AutoSetup(bench);
    EXPECT_EQ(bench.calls, (std::vector<std::string>{"ShowBusy", "CloseBusy"}));
    EXPECT_EQ(s.timebaseIndex, 16);
}

}  // namespace vireo::test
