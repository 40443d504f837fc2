// Faults injected into the simulated instrument while the real program runs under Xvfb: the unit
// unplugged for good, unplugged and plugged back before the third failed probe, garbage on the
// status line, and a slow unit whose trigger never fires. The program's message boxes are real
// modal boxes, answered as a user answers them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ProgramFixture.h"
#include "ScopeControls.h"

namespace {

using namespace vireo::harness;

constexpr double START_SECONDS = 30.0;
constexpr double MESSAGE_SECONDS = 10.0;
constexpr double COMMAND_SECONDS = 10.0;
constexpr double END_SECONDS = 15.0;
constexpr double RESUME_SECONDS = 10.0;
constexpr double POLL_SECONDS = 0.05;
constexpr int64_t STEADY_BLOCKS = 3;
// Long enough for a few of the 10 ms capture ticks to fall due.
constexpr double HOLD_CHECK_SECONDS = 0.3;
constexpr double QUIET_SECONDS = 1.0;

constexpr double GARBAGE_SECONDS = 10.0;
// A capture cycle is a few milliseconds; a hung one would be seconds.
constexpr double BOUNDED_CYCLE_SECONDS = 0.25;
// The 10 ms timer's cycles keep coming while the statuses are garbage.
constexpr double MIN_CYCLES_PER_SECOND = 50.0;

constexpr double SLOW_SECONDS = 5.0;

class FaultInjectionTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(program->Start(""));
        ASSERT_TRUE(program->WaitForBlocks(STEADY_BLOCKS, START_SECONDS)) << "no captures arrived";
    }

    // Waits for a message box other than `previous`; id 0 when none came.
    uint32_t NextMessageBox(uint32_t previous) {
        return vireo::harness::NextMessageBox(*x, *program, previous, MESSAGE_SECONDS);
    }

    // Shows that the open box holds the capture cycles, then answers it with OK.
    void AnswerHoldingBox(uint32_t box) {
        const int64_t probes = program->Counters().cycles;
        SleepSeconds(HOLD_CHECK_SECONDS);
        EXPECT_EQ(program->Counters().cycles, probes) << "a capture cycle ran behind the modal message";
        ASSERT_TRUE(x->PressKey(box, KEYSYM_RETURN)) << "the message box closed unanswered";
    }

    // The number of message boxes seen while waiting `seconds`.
    int BoxesWithin(double seconds) {
        const double end = MonotonicSeconds() + seconds;
        while (MonotonicSeconds() < end) {
            if (!MessageBoxes(*x).empty()) return static_cast<int>(MessageBoxes(*x).size());
            SleepSeconds(POLL_SECONDS);
        }
        return 0;
    }

    bool CapturesResume() {
        return program->WaitForBlocks(program->Counters().blocksAcknowledged + STEADY_BLOCKS, RESUME_SECONDS);
    }
};

TEST_F(FaultInjectionTest, UnpluggedUnitEndsTheProgramAfterThreeMessagesWithTheDeviceClosed) {
    program->Post("absent=1");
    uint32_t box = 0;
    for (int message = 1; message <= 3; ++message) {
        box = NextMessageBox(box);
        ASSERT_NE(box, 0u) << "message " << message << " did not come";
        AnswerHoldingBox(box);
    }
    EXPECT_EQ(program->WaitForExit(END_SECONDS), 0) << "the program did not end after the third message";
    const TapCounters counters = program->Counters();
    EXPECT_EQ(counters.failedProbes, 3);
    EXPECT_EQ(counters.closed, 1) << "the device was not closed";
}

TEST_F(FaultInjectionTest, UnitPluggedBackBeforeTheThirdFailureCarriesOnAndCapturesAgain) {
    // Probes 85, x, x, 85, x, x, 85: the count of failures in a row never reaches three.
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE("outage " + std::to_string(outage));
        program->Post("absent=1");
        const uint32_t first = NextMessageBox(0);
        ASSERT_NE(first, 0u);
        AnswerHoldingBox(first);
        const uint32_t second = NextMessageBox(first);
        ASSERT_NE(second, 0u);
        // Plugged back while the second message is open: the next cycle's probe answers 85.
        program->Post("absent=0");
        AnswerHoldingBox(second);
        ASSERT_TRUE(program->WaitForCommands(COMMAND_SECONDS));
        EXPECT_TRUE(CapturesResume()) << "no captures after the unit came back";
        EXPECT_EQ(BoxesWithin(QUIET_SECONDS), 0) << "a message after the unit came back";
        EXPECT_TRUE(program->Running());
        EXPECT_EQ(program->Counters().failedProbes, 2 * outage);
    }
    EXPECT_EQ(program->Terminate(END_SECONDS), 0);
    EXPECT_EQ(program->Counters().closed, 1);
}

TEST_F(FaultInjectionTest, GarbageStatusesHangNoCycleAndCapturesResumeAfterwards) {
    ASSERT_TRUE(program->Command(TAP_RESET_LONGEST, COMMAND_SECONDS));
    const TapCounters before = program->Counters();
    ASSERT_TRUE(program->Command("garbage=0.5", COMMAND_SECONDS));
    EXPECT_EQ(BoxesWithin(GARBAGE_SECONDS), 0) << "the identification probe is not a status: no message";
    ASSERT_TRUE(program->Command("garbage=0", COMMAND_SECONDS));
    const TapCounters during = program->Counters();

    const double rate = (during.cycles - before.cycles) / (during.lastProbe - before.lastProbe);
    std::printf("under garbage: %.1f cycles/s, longest cycle %.1f ms\n", rate, during.longestCycle * 1e3);
    EXPECT_GE(rate, MIN_CYCLES_PER_SECOND) << "capture cycles stalled";
    EXPECT_LT(during.longestCycle, BOUNDED_CYCLE_SECONDS) << "a capture cycle did not stay bounded";
    EXPECT_EQ(during.failedProbes, before.failedProbes);
    EXPECT_TRUE(CapturesResume()) << "no captures after the garbage stopped";
    EXPECT_TRUE(program->Running());
}

TEST_F(FaultInjectionTest, SlowUnitWithoutTriggerStillCapturesBecauseAutoForcesWithTheForcedRunCommand) {
    // A DC input never crosses the trigger level, and each record takes eight passes to be ready.
    ASSERT_TRUE(program->Command("a=dc,slow=8", COMMAND_SECONDS));
    const TapCounters before = program->Counters();
    EXPECT_EQ(BoxesWithin(SLOW_SECONDS), 0);
    const TapCounters after = program->Counters();

    const int64_t forced = after.forcedCaptures - before.forcedCaptures;
    const int64_t triggered =
        (after.captures - after.forcedCaptures) - (before.captures - before.forcedCaptures);
    const int64_t blocks = after.blocksAcknowledged - before.blocksAcknowledged;
    std::printf("slow unit: %lld forced captures, %lld triggered, %lld blocks in %.0f s\n",
                static_cast<long long>(forced), static_cast<long long>(triggered),
                static_cast<long long>(blocks), SLOW_SECONDS);
    EXPECT_GT(forced, 0) << "AUTO did not force a capture";
    EXPECT_EQ(triggered, 0);
    EXPECT_GT(blocks, 0) << "the forced captures never reached the program";
    EXPECT_LE(blocks, forced + 1);
    EXPECT_TRUE(program->Running());
}

}  // namespace
