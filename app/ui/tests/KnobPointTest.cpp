// The mouse on a knob through plotdraw's own hit test (libplotdraw.so from build/lib).
#include "StateFixture.h"
#include "ui/Knobs.h"

namespace vireo::test {

using KnobPointTest = StateTest;

namespace {
constexpr int KNOB_SIZE = 65;  // the control panel's knob pictures
}

// The hit test turns a point into a position from 0 to 100, and the list index counts down from
// 100. At (59, 32) the position is 84, which leaves 16: 16 * 35 / 100 = 5.6 gives time index 6,
// and 16 * 8 / 100 = 1.28 gives volts index 1.
TEST_F(KnobPointTest, PointsSelectListValues) {
    struct Case {
        const char* name;
        float x, y;
        int timeValue, voltsValue;
    };
    const Case cases[] = {
        {"straight up, position 50", 32, 5, 18, 4},
        {"right, position 84", 59, 32, 6, 1},
        {"left, position 17", 5, 32, 29, 7},
        {"right half of the gap, position 100", 32, 59, 0, 0},
        {"left half of the gap, position 0", 31, 59, 35, 8},
        {"fractions round to the nearest pixel", 31.6f, 5.4f, 18, 4},
        {"64.5 rounds to even and stays inside", 32, 64.5f, 0, 0},
    };
    // The fields are not reset between rows, so neighbouring rows have to expect different values
    // for a missed write to show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.dualWindow = 1;
        EXPECT_EQ(KnobFromPoint(KNOB_TIME_B, c.x, c.y, KNOB_SIZE, KNOB_SIZE), 0);
        EXPECT_EQ(KnobFromPoint(KNOB_TIME_A, c.x, c.y, KNOB_SIZE, KNOB_SIZE), 0);
        EXPECT_EQ(KnobFromPoint(KNOB_VOLTS_A, c.x, c.y, KNOB_SIZE, KNOB_SIZE), 0);
        EXPECT_EQ(KnobFromPoint(KNOB_VOLTS_B, c.x, c.y, KNOB_SIZE, KNOB_SIZE), 0);
        EXPECT_EQ(s.timebaseB, c.timeValue);
        EXPECT_EQ(s.timebaseIndex, c.timeValue);
        EXPECT_EQ(s.voltsDivA, c.voltsValue);
        EXPECT_EQ(s.voltsDivB, c.voltsValue);
    }
}

TEST_F(KnobPointTest, TimeBOnlyWithTheDualWindow) {
    s.dualWindow = 0;
    // The point (32, 5) stands for index 18, so a 6 still in place shows that the point was
    // ignored.
    s.timebaseB = 6;
    KnobFromPoint(KNOB_TIME_B, 32, 5, KNOB_SIZE, KNOB_SIZE);
    EXPECT_EQ(s.timebaseB, 6);
    s.dualWindow = 1;
    KnobFromPoint(KNOB_TIME_B, 32, 5, KNOB_SIZE, KNOB_SIZE);
    EXPECT_EQ(s.timebaseB, 18);
}

TEST_F(KnobPointTest, TurningWhileRunning) {
    EXPECT_TRUE(TurnKnob(KNOB_VOLTS_A, 59, 32, KNOB_SIZE, KNOB_SIZE));
    EXPECT_EQ(s.voltsDivA, 1);
}

}  // namespace vireo::test
