#include <algorithm>

#include "AcquisitionFixture.h"
#include "acquisition/CaptureCycle.h"
#include "acquisition/Handshake.h"
#include "acquisition/StartUp.h"

namespace vireo::test {

namespace {

const std::vector<int32_t> SETTINGS_STATUSES(SETTINGS_STATUS_ORDER.begin(), SETTINGS_STATUS_ORDER.end());

std::vector<int32_t> PassStatuses(bool withBlock) {
    std::vector<int32_t> statuses = {STATUS_MODE, STATUS_RUN};
    if (withBlock) statuses.push_back(STATUS_BLOCK_READY);
    statuses.insert(statuses.end(), SETTINGS_STATUSES.begin(), SETTINGS_STATUSES.end());
    return statuses;
}

}  // namespace

using HandshakeAnswerTest = StateTest;

TEST_F(HandshakeAnswerTest, AnswersFromTheState) {
    struct Case {
        const char* name;
        void (*setup)(InstrumentState&);
        int32_t status, answer;
    };
    const Case cases[] = {
        {"mode running", [](InstrumentState&) {}, STATUS_MODE, 2},
        {"mode held", [](InstrumentState& st) { st.stopped = 1; }, STATUS_MODE, 3},
        {"mode 0.5S held", [](InstrumentState& st) { st.timebaseIndex = 24, st.stopped = 1; }, STATUS_MODE,
         3},
        {"mode roll", [](InstrumentState& st) { st.timebaseIndex = 25; }, STATUS_MODE, 4},
        {"mode roll while held", [](InstrumentState& st) { st.timebaseIndex = 25, st.stopped = 1; },
         STATUS_MODE, 4},
        {"channel A", [](InstrumentState&) {}, STATUS_CHANNEL, 1},
        {"channel B", [](InstrumentState& st) { st.channelSelect = 1; }, STATUS_CHANNEL, 2},
        {"clock of 10uS", [](InstrumentState&) {}, STATUS_CLOCK, 2},
        {"zoom step of 10uS over 0.5uS", [](InstrumentState&) {}, STATUS_ZOOM_STEP, 2},
        {"decimation", [](InstrumentState&) {}, STATUS_DECIMATION, 11},
        {"input A 50mV AC EXT", [](InstrumentState& st) { st.voltsDivA = 2, st.triggerSource = SOURCE_EXT; },
         STATUS_INPUT_A, 0x68},
        {"input B default", [](InstrumentState&) {}, STATUS_INPUT_B, 0x3B},
        {"delay", [](InstrumentState& st) { st.windowPosition = 45; }, STATUS_DELAY, 46},
        {"slope positive", [](InstrumentState&) {}, STATUS_SLOPE, 2},
        {"slope negative", [](InstrumentState& st) { st.triggerSlope = 1; }, STATUS_SLOPE, 1},
        {"position A default calibration", [](InstrumentState& st) { st.positionA = 0; }, STATUS_POSITION_A,
         128},
        {"position B 254 gain 127", [](InstrumentState& st) { st.positionB = 254, st.vposGainB = 127; },
         STATUS_POSITION_B, 1},
        {"trigger level", [](InstrumentState& st) { st.triggerLevel = 200; }, STATUS_TRIGGER_LEVEL, 201},
        {"cal offset A", [](InstrumentState& st) { st.calOffsetA = 100; }, STATUS_CAL_OFFSET_A, 101},
        {"cal gain A", [](InstrumentState& st) { st.calGainA = 0; }, STATUS_CAL_GAIN_A, 1},
        {"cal offset B", [](InstrumentState& st) { st.calOffsetB = 254; }, STATUS_CAL_OFFSET_B, 255},
        {"cal gain B", [](InstrumentState&) {}, STATUS_CAL_GAIN_B, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetState();
        InitTables();
        c.setup(s);
        DeriveSettings();
        s.delayCount = DelayCount();
        EXPECT_EQ(AnswerStatus(c.status), c.answer);
    }
}

TEST_F(HandshakeAnswerTest, RunCommandByTriggerMode) {
    struct Case {
        const char* name;
        int32_t mode, changed, cycles, stopped, single;
        int32_t answer, changedAfter, cyclesAfter, singleAfter;
    };
    const Case cases[] = {
        {"AUTO plain", TRIGGER_AUTO, 0, 0, 0, 2, RUN_ARMED, 0, 0, 0},
        {"AUTO change keeps cycles", TRIGGER_AUTO, 1, 7, 0, 0, RUN_RESTART, 0, 7, 0},
        {"AUTO after passes without data", TRIGGER_AUTO, 0, 7, 0, 0, RUN_FORCED, 0, 0, 0},
        {"AUTO at four passes", TRIGGER_AUTO, 0, 4, 0, 0, RUN_ARMED, 0, 4, 0},
        {"AUTO at five passes", TRIGGER_AUTO, 0, 5, 0, 0, RUN_FORCED, 0, 0, 0},
        {"NORM plain", TRIGGER_NORM, 0, 9, 0, 2, RUN_ARMED, 0, 9, 0},
        {"NORM change", TRIGGER_NORM, 1, 9, 0, 1, RUN_RESTART, 0, 9, 0},
        {"SINGLE arms", TRIGGER_SINGLE, 0, 9, 0, 0, RUN_ARMED, 0, 9, 2},
        {"SINGLE change", TRIGGER_SINGLE, 1, 0, 0, 1, RUN_RESTART, 0, 0, 1},
        {"SINGLE held never arms", TRIGGER_SINGLE, 0, 0, 1, 1, RUN_RESTART, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.triggerMode = c.mode;
        s.settingsChanged = c.changed;
        s.cyclesWithoutData = c.cycles;
        s.stopped = c.stopped;
        s.singleShotState = c.single;
        EXPECT_EQ(AnswerStatus(STATUS_RUN), c.answer);
        EXPECT_EQ(s.settingsChanged, c.changedAfter);
        EXPECT_EQ(s.cyclesWithoutData, c.cyclesAfter);
        EXPECT_EQ(s.singleShotState, c.singleAfter);
    }
}

TEST(PositionValueTest, RoundsAndClamps) {
    struct Case {
        int32_t position, offset, gain, value;
    };
    const Case cases[] = {
        {254, 127, 127, 1},  {0, 127, 127, 255},  {127, 127, 127, 128}, {0, 127, 0, 128},
        {254, 127, 0, 128},  {0, 200, 127, 255},  {254, 50, 127, 1},    {200, 127, 127, 55},
        {128, 127, 64, 127}, {130, 127, 42, 127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionValue(c.position, c.offset, c.gain), c.value)
            << c.position << " " << c.offset << " " << c.gain;
}

TEST_F(AcquisitionTest, StepGivesUpAfterFourReads) {
    instrument.setIdle(99);
    HandshakeStep(STATUS_CLOCK);
    EXPECT_EQ(instrument.Counter("status"), 4);
    EXPECT_EQ(s.pollCount, 5);
    EXPECT_EQ(s.lastResult, 99);
    EXPECT_TRUE(instrument.Commands().empty());
}

TEST_F(AcquisitionTest, FullPassAnswersEveryStatusInOrder) {
    instrument.setSamples(10, 0);
    s.rawSamplesA[SAMPLES_PER_BLOCK] = -5;
    instrument.Statuses(PassStatuses(true));
    CaptureCycle(host);
    const std::vector<int32_t> expected = {2, 153, 4,   1,   2,   2,   11,  0x3B, 0x3B,
                                           1, 2,   128, 128, 128, 128, 128, 128,  128};
    EXPECT_EQ(instrument.Commands(), expected);
    EXPECT_EQ(instrument.Counter("sampleA"), SAMPLES_PER_BLOCK);
    EXPECT_EQ(instrument.Counter("sampleB"), 0);
    for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) ASSERT_EQ(s.rawSamplesA[i], (10 + i) & 0xFF) << i;
    EXPECT_EQ(s.rawSamplesA[SAMPLES_PER_BLOCK], -5);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(s.captureCount, 1);
    EXPECT_EQ(s.cyclesWithoutData, 1);  // cleared by the block, raised at the end of the pass
    // Two idle-test reads, three single steps, and each settings status once answered plus four
    // reads of its second run.
    EXPECT_EQ(instrument.Counter("status"), 2 + 3 + 15 * 5);
    EXPECT_EQ(instrument.Counter("id"), 1);
}

TEST_F(AcquisitionTest, AutoForcesACaptureAfterFivePassesWithoutData) {
    for (int pass = 0; pass < 5; ++pass) instrument.Statuses(PassStatuses(false));
    instrument.Statuses({STATUS_MODE, STATUS_RUN});
    for (int pass = 0; pass < 6; ++pass) CaptureCycle(host);
    std::vector<int32_t> runAnswers;
    std::vector<int32_t> commands = instrument.Commands();
    // Every pass sends the mode answer and then the run answer; pick the run answers out.
    for (size_t i = 0; i + 1 < commands.size(); i += 17) runAnswers.push_back(commands[i + 1]);
    EXPECT_EQ(runAnswers, (std::vector<int32_t>{153, 153, 153, 153, 153, 254}));
    EXPECT_EQ(s.cyclesWithoutData, 1);
}

TEST_F(AcquisitionTest, IdleCycles) {
    struct Case {
        const char* name;
        int32_t timebase, stopped, changed;
        std::vector<int32_t> commands;
        int32_t changedAfter;
    };
    const Case cases[] = {
        {"held: nothing is sent", 25, 1, 1, {}, 1},
        {"running with a change: 255", 25, 0, 1, {255}, 0},
        {"running, nothing changed", 25, 0, 0, {}, 0},
        {"idle at a block timebase, nothing changed: nothing yet", 10, 0, 0, {}, 0},
        {"idle at a block timebase with a change: 255", 10, 0, 1, {255}, 0},
        {"idle at a block timebase while held: nothing is sent", 10, 1, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        s.timebaseIndex = c.timebase;
        s.stopped = c.stopped;
        s.settingsChanged = c.changed;
        CaptureCycle(host);
        EXPECT_EQ(instrument.Commands(), c.commands);
        EXPECT_EQ(s.settingsChanged, c.changedAfter);
        EXPECT_EQ(instrument.Counter("status"), 2);
    }
}

// A unit idling at a block timebase is started over once per second of uninterrupted idling, not on
// every tick; anything else that happens in between starts the second again.
TEST_F(AcquisitionTest, IdleWatchdogAtABlockTimebase) {
    enum Tick { IDLE, BUSY, HELD, CHANGED };
    struct Step {
        double at;
        Tick tick;
        int restarts;  // 255s sent in this tick
    };
    struct Case {
        const char* name;
        int32_t timebase;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one 255 a second",
         10,
         {{0.0, IDLE, 0},
          {0.5, IDLE, 0},
          {0.99, IDLE, 0},
          {1.0, IDLE, 1},
          {1.01, IDLE, 0},
          {1.99, IDLE, 0},
          {2.0, IDLE, 1}}},
        {"a handshake pass starts the second again",
         10,
         {{0.0, IDLE, 0}, {0.9, BUSY, 0}, {1.2, IDLE, 0}, {2.1, IDLE, 0}, {2.2, IDLE, 1}}},
        {"holding starts the second again",
         10,
         {{0.0, IDLE, 0}, {0.9, HELD, 0}, {1.5, IDLE, 0}, {2.5, IDLE, 1}}},
        {"a settings change sends its own 255 and starts the second again",
         10,
         {{0.0, IDLE, 0}, {0.9, CHANGED, 1}, {1.5, IDLE, 0}, {2.4, IDLE, 0}, {2.5, IDLE, 1}}},
        {"roll mode idles by design", 25, {{0.0, IDLE, 0}, {1.0, IDLE, 0}, {5.0, IDLE, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const intptr_t device = s.deviceHandle;
        ResetState();
        InitTables();
        s.deviceHandle = device;
        s.timebaseIndex = c.timebase;
        DeriveSettings();
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        for (const Step& step : c.steps) {
            SCOPED_TRACE("tick at " + std::to_string(step.at));
            host.now = step.at;
            // Rolls nothing: the roll clocks stand at the tick.
            s.rollClockA = s.rollClockB = step.at;
            s.stopped = step.tick == HELD ? 1 : 0;
            s.settingsChanged = step.tick == CHANGED ? 1 : 0;
            if (step.tick == BUSY) instrument.Statuses({STATUS_MODE});
            const size_t before = instrument.Commands().size();
            CaptureCycle(host);
            const std::vector<int32_t> commands = instrument.Commands();
            EXPECT_EQ(std::count(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end(),
                                 RUN_RESTART),
                      step.restarts);
        }
    }
}

TEST_F(AcquisitionTest, BothChannelsAlternateAndCountOnePerPair) {
    s.showB = 1;
    DeriveSettings();
    ASSERT_EQ(s.channelMode, MODE_AB);
    instrument.setSamples(0, 100);
    instrument.Statuses(PassStatuses(true));
    CaptureCycle(host);
    EXPECT_EQ(instrument.Counter("sampleA"), SAMPLES_PER_BLOCK);
    EXPECT_EQ(host.refreshes, 0);
    EXPECT_EQ(s.captureCount, 0);
    EXPECT_EQ(s.alternateToB, 1);
    // The channel status of that same pass already asks for B.
    EXPECT_EQ(instrument.Commands()[3], 2);

    instrument.Statuses(PassStatuses(true));
    CaptureCycle(host);
    EXPECT_EQ(instrument.Counter("sampleB"), SAMPLES_PER_BLOCK);
    EXPECT_EQ(s.rawSamplesB[0], 100);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(s.captureCount, 1);
    EXPECT_EQ(s.alternateToB, 0);
    EXPECT_EQ(s.channelSelect, 0);
}

TEST_F(AcquisitionTest, ChannelBAloneLoadsB) {
    s.showA = 0;
    s.showB = 1;
    DeriveSettings();
    instrument.Statuses(PassStatuses(true));
    CaptureCycle(host);
    EXPECT_EQ(instrument.Counter("sampleB"), SAMPLES_PER_BLOCK);
    EXPECT_EQ(instrument.Counter("sampleA"), 0);
    EXPECT_EQ(s.captureCount, 1);
    EXPECT_EQ(s.channelSelect, 1);
}

TEST_F(AcquisitionTest, ANewChannelModeAsksForTheChannelItReadsFirst) {
    instrument.Statuses(PassStatuses(true));
    CaptureCycle(host);
    ASSERT_EQ(s.channelSelect, 0);
    // CH.B alone: the unit is told to capture B before the first block is loaded as B's.
    s.showA = 0;
    s.showB = 1;
    DeriveSettings();
    EXPECT_EQ(s.channelSelect, 1);
    instrument.Statuses(PassStatuses(true));
    CaptureCycle(host);
    EXPECT_EQ(instrument.Counter("sampleB"), SAMPLES_PER_BLOCK);
    // Both again: A first, whatever the alternation was.
    s.showA = 1;
    DeriveSettings();
    EXPECT_EQ(s.channelSelect, 0);
    EXPECT_EQ(s.alternateToB, 0);
    // Another setting in the same mode leaves the alternation where it is.
    s.alternateToB = 1;
    s.channelSelect = 1;
    s.timebaseIndex += 1;
    DeriveSettings();
    EXPECT_EQ(s.channelSelect, 1);
    EXPECT_EQ(s.alternateToB, 1);
}

TEST_F(AcquisitionTest, SingleShotHoldsAfterItsCapture) {
    s.triggerMode = TRIGGER_SINGLE;
    instrument.Statuses(PassStatuses(true));
    CaptureCycle(host);
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(s.singleShotState, 1);
    EXPECT_EQ(host.runStateShown, 1);
    EXPECT_EQ(s.captureCount, 1);

    instrument.reset();
    instrument.Statuses(PassStatuses(false));
    CaptureCycle(host);
    std::vector<int32_t> commands = instrument.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], MODE_HELD);
    EXPECT_EQ(commands[1], RUN_RESTART);
    EXPECT_EQ(s.captureCount, 1);
}

TEST_F(AcquisitionTest, RollCatchUpPerChannel) {
    struct Case {
        const char* name;
        bool showA, showB;
        int32_t alternate;
        double clockA, clockB, now;
        int32_t reads;
        double clockAAfter, clockBAfter;
        int32_t refreshes, changedAfter, alternateAfter;
        bool intoB;
    };
    const Case cases[] = {
        {"A, 0.11 s late reads five", true, false, 0, 0.0, 0.0, 0.11, 5, 0.10, 0.0, 1, 0, 0, false},
        {"A, 0.019 s reads none but redraws", true, false, 0, 0.0, 0.0, 0.019, 0, 0.0, 0.0, 1, 0, 0, false},
        {"B alone paced by clock A", false, true, 0, 0.0, 5.0, 0.05, 2, 0.04, 5.0, 1, 0, 1, true},
        {"A and B, A's turn", true, true, 0, 0.0, 0.0, 0.05, 2, 0.04, 0.0, 0, 1, 1, false},
        {"A and B, B's turn", true, true, 1, 0.0, 0.0, 0.07, 3, 0.0, 0.06, 1, 1, 0, true},
    };
    portlink::skclosehandle(s.deviceHandle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetState();
        InitTables();
        s.deviceHandle = portlink::skopenvxd();
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        instrument.setSamples(200, 200);
        host = FakeHost{};
        s.timebaseIndex = 25;
        s.showA = c.showA;
        s.showB = c.showB;
        DeriveSettings();
        s.alternateToB = c.alternate;
        s.rollClockA = c.clockA;
        s.rollClockB = c.clockB;
        s.rollSamplesA.fill(127);
        s.rollSamplesB.fill(127);
        host.now = c.now;
        CaptureCycle(host);
        EXPECT_EQ(instrument.Counter("sampleA"), c.reads);  // roll reads use channel A's lines
        EXPECT_NEAR(s.rollClockA, c.clockAAfter, 1e-9);
        EXPECT_NEAR(s.rollClockB, c.clockBAfter, 1e-9);
        EXPECT_EQ(host.refreshes, c.refreshes);
        EXPECT_EQ(s.alternateToB, c.alternateAfter);
        DisplayBuffer& filled = c.intoB ? s.rollSamplesB : s.rollSamplesA;
        DisplayBuffer& other = c.intoB ? s.rollSamplesA : s.rollSamplesB;
        for (int i = 0; i < c.reads; ++i) EXPECT_EQ(filled[ROLL_LENGTH - c.reads + i], 200 + i);
        if (c.reads < ROLL_LENGTH) {
            EXPECT_EQ(filled[ROLL_LENGTH - c.reads - 1], 127);
        }
        EXPECT_EQ(filled[ROLL_LENGTH], 127);
        EXPECT_EQ(std::count(other.begin(), other.end(), 127), DISPLAY_BUFFER_SIZE);
        // With both channels the turn is handed over at once with 255.
        EXPECT_EQ(instrument.Commands(), c.changedAfter ? std::vector<int32_t>{255} : std::vector<int32_t>{});
        portlink::skclosehandle(s.deviceHandle);
    }
    s.deviceHandle = portlink::skopenvxd();
}

TEST_F(AcquisitionTest, RollReadsNothingInMathModesOrBlockTimebases) {
    instrument.setIdle(STATUS_IDLE);
    s.timebaseIndex = 25;
    s.mathAdd = 1;
    DeriveSettings();
    host.now = 10.0;
    CaptureCycle(host);
    s.timebaseIndex = 24;
    s.mathAdd = 0;
    DeriveSettings();
    CaptureCycle(host);
    EXPECT_EQ(instrument.Counter("sampleA"), 0);
    EXPECT_EQ(host.refreshes, 0);
}

// A message held open inside a cycle holds the event loop: the trace on the screen stays, and the
// next cycle reads the samples that fell due meanwhile behind it. A hold longer than the trace
// replaces all of it, with a bounded number of reads.
TEST_F(AcquisitionTest, RollTraceKeepsItsHistoryAcrossAHeldMessage) {
    constexpr int32_t FIRST_READ = 100;
    auto history = [](int i) { return 10 + i % 50; };
    struct Case {
        const char* name;
        double hold;
        int32_t fewestReads, mostReads;
    };
    const Case cases[] = {
        {"half a second: 25 samples behind the history", 0.51, 25, 25},
        {"longer than the trace: a whole new trace", 100.0, ROLL_LENGTH, ROLL_LENGTH + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        instrument.setSamples(FIRST_READ, 0);
        s.timebaseIndex = 25;
        DeriveSettings();
        s.rollClockA = s.rollClockB = host.now = 0.0;
        for (int i = 0; i < ROLL_LENGTH; ++i) s.rollSamplesA[i] = history(i);

        instrument.Ids({0});
        onMessage = [&] { host.now += c.hold; };
        CaptureCycle(host);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(instrument.Counter("sampleA"), 0);
        onMessage = nullptr;
        messages.clear();

        CaptureCycle(host);
        const int32_t reads = instrument.Counter("sampleA");
        EXPECT_GE(reads, c.fewestReads);
        EXPECT_LE(reads, c.mostReads);
        // The clock keeps the timebase's pace: the next sample is due within one step.
        EXPECT_LT(s.rollClockA, host.now);
        EXPECT_GE(s.rollClockA + RollStepSeconds(), host.now);
        const int32_t kept = std::max(ROLL_LENGTH - reads, 0);
        for (int i = 0; i < kept; ++i) ASSERT_EQ(s.rollSamplesA[i], history(i + reads)) << i;
        for (int i = kept; i < ROLL_LENGTH; ++i)
            ASSERT_EQ(s.rollSamplesA[i], (FIRST_READ + reads - ROLL_LENGTH + i) & 0xFF) << i;
    }
}

TEST_F(AcquisitionTest, ConnectionProbeEndsTheProgramAtTheThirdFailureInARow) {
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
        int messages, ended;
    };
    const Case cases[] = {
        {"85,x,x,85,x,x keeps running", {85, 0, 7, 85, 0x54, 0}, 4, 0},
        {"x,x,x ends", {0, 0, 0}, 3, 1},
        {"85 only", {85, 85, 85}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        instrument.pushIds(c.ids.data(), static_cast<int32_t>(c.ids.size()));
        messages.clear();
        host = FakeHost{};
        s.connectFailCount = 0;
        for (size_t i = 0; i < c.ids.size() && host.ended == 0; ++i) CaptureCycle(host);
        EXPECT_EQ(static_cast<int>(messages.size()), c.messages);
        for (const std::string& text : messages) EXPECT_EQ(text, NOT_CONNECTED_MESSAGE);
        EXPECT_EQ(host.ended, c.ended);
        EXPECT_EQ(s.instrumentConnected, c.ids.back() == 85 ? 1 : 0);
    }
}

TEST_F(AcquisitionTest, CycleIsNotReenteredFromTheConnectionMessage) {
    instrument.setIdle(STATUS_IDLE);
    instrument.Ids({0});
    int nestedStatusReads = -1;
    onMessage = [&] {
        int before = instrument.Counter("status");
        CaptureCycle(host);  // a timer tick while the message is open
        nestedStatusReads = instrument.Counter("status") - before;
    };
    CaptureCycle(host);
    EXPECT_EQ(nestedStatusReads, 0);
    EXPECT_EQ(s.connectFailCount, 1);
    onMessage = nullptr;
    CaptureCycle(host);  // and the guard is released afterwards
    EXPECT_EQ(instrument.Counter("status"), 4);
}

TEST_F(AcquisitionTest, StartUpOrder) {
    portlink::skclosehandle(s.deviceHandle);
    ResetState();
    StartUp(host);
    const std::vector<std::string> expected = {
        "ShowSplash",       "FillControlLists", "ApplySettingsToControls", "CaptureTimerOn", "ArrangeWindows",
        "ShowControlPanel", "LoadConfig",       "FirstStartTimerOn"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_NE(s.deviceHandle, portlink::INVALID_HANDLE);
    EXPECT_EQ(s.timebaseIndex, 10);  // tables initialised
    EXPECT_EQ(s.lastResult, 1);      // byte mode accepted by the driver
    EXPECT_EQ(instrument.Counter("open"), 1);
    CloseDevice();
    EXPECT_EQ(instrument.Counter("open"), 0);
    s.deviceHandle = portlink::skopenvxd();
}

TEST_F(AcquisitionTest, FirstStartCalibratesOnlyAnAnsweringUncalibratedInstrument) {
    struct Case {
        int32_t stored, connected;
        bool calibrates;
    };
    const Case cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}, {1, 0, false}};
    for (const Case& c : cases) {
        host.calls.clear();
        messages.clear();
        s.calibrationStored = c.stored;
        s.instrumentConnected = c.connected;
        FirstStartCheck(host, host);
        std::vector<std::string> expected = {"FirstStartTimerOff"};
        if (c.calibrates)
            expected.insert(expected.end(),
                            {"ShowCalibrationWindow", "AutoStart", "DataSave", "UnloadCalibrationWindow"});
        EXPECT_EQ(host.calls, expected) << c.stored << c.connected;
        EXPECT_EQ(messages,
                  c.calibrates ? std::vector<std::string>{FIRST_START_MESSAGE} : std::vector<std::string>{});
    }
}

TEST(NoDeviceTest, EveryCallFailsQuietly) {
    setenv("VIREO_PORT_DEVICE", "/nonexistent/vireo-device", 1);
    intptr_t handle = portlink::skopenvxd();
    EXPECT_EQ(handle, portlink::INVALID_HANDLE);
    std::vector<int32_t> buffer(SAMPLES_PER_BLOCK, 42);
    EXPECT_EQ(portlink::B_command_init(handle, PORT_BASE), 0);
    EXPECT_EQ(portlink::B_command_send(handle, PORT_BASE, 5), 1);
    EXPECT_EQ(portlink::B_command_rcv(handle, PORT_BASE), 0);
    EXPECT_EQ(portlink::B_command_connect(handle, PORT_BASE), 0);
    EXPECT_EQ(portlink::B_data_load(handle, PORT_BASE, buffer.data()), 1);
}

}  // namespace vireo::test
