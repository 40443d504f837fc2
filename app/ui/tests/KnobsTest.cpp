/*
 * Checks how a knob's list index and its position from 0 to 100 convert into each other, and what
 * changes the stored index. Position runs against the index: index 0 sits at 100 and the last
 * index, 35 for time and 8 for volts, at 0. Points and keyboard steps write the index into the
 * shared state s, where the tests read it back. Changing TIME B also needs dualWindow set, and
 * turning and stepping are refused while stopped is set.
 */
#include "StateFixture.h"
#include "ui/Knobs.h"

namespace vireo::test {

using KnobsTest = StateTest;

namespace {
constexpr Knob ALL_KNOBS[] = {KNOB_TIME_B, KNOB_TIME_A, KNOB_VOLTS_A, KNOB_VOLTS_B};
}

TEST_F(KnobsTest, PositionsOfTheListValues) {
    // Steps of 12.5 down from 100, halves rounded to even: index 1 gives 87.5 and so 88, index 3
    // gives 62.5 and so 62.
    const int voltsSteps[] = {100, 88, 75, 62, 50, 38, 25, 12, 0};
    for (int value = 0; value <= 8; ++value) {
        EXPECT_EQ(KnobPosition(KNOB_VOLTS_A, value), voltsSteps[value]) << value;
        EXPECT_EQ(KnobPosition(KNOB_VOLTS_B, value), voltsSteps[value]) << value;
    }
    struct Case {
        int value, position;
    };
    for (const Case& c : {Case{0, 100}, Case{1, 97}, Case{10, 71}, Case{34, 3}, Case{35, 0}}) {
        EXPECT_EQ(KnobPosition(KNOB_TIME_A, c.value), c.position) << c.value;
        EXPECT_EQ(KnobPosition(KNOB_TIME_B, c.value), c.position) << c.value;
    }
    // Values outside the list draw at the end stops.
    EXPECT_EQ(KnobPosition(KNOB_VOLTS_A, -5), 100);
    // Without the end stop, index 40 would come out at about -14.
    EXPECT_EQ(KnobPosition(KNOB_TIME_A, 40), 0);
    EXPECT_EQ(KnobPosition(KNOB_TIME_A, 100000), 0);
}

TEST_F(KnobsTest, ValuesOfPositions) {
    struct Case {
        Knob knob;
        int position, value;
    };
    // The index is (100 - position) * last / 100, rounded, so positions near a stop snap to it:
    // volts position 6 gives 7.52 and so 8, position 94 gives 0.48 and so 0.
    const Case cases[] = {
        {KNOB_TIME_A, 50, 18},  // 17.5 rounds to even
        {KNOB_VOLTS_A, 50, 4},  {KNOB_TIME_B, 100, 0}, {KNOB_TIME_A, 0, 35},  {KNOB_VOLTS_B, 0, 8},
        {KNOB_VOLTS_B, 100, 0}, {KNOB_TIME_A, 1, 35},  {KNOB_TIME_A, 99, 0},  {KNOB_VOLTS_A, 6, 8},
        {KNOB_VOLTS_A, 94, 0},  {KNOB_TIME_A, 84, 6},  {KNOB_VOLTS_A, 17, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnobValue(c.knob, static_cast<int16_t>(c.position)), c.value)
            << c.knob << "/" << c.position;
    }
}

// The knob snaps: the position drawn for a stored value reads back as that value.
TEST_F(KnobsTest, DrawnPositionReadsBackItsValue) {
    // Rounding a position shifts it by at most half a unit, far less than half a list step, so the
    // index survives: time index 10 is drawn at 71, which reads back as 10.15 and so 10.
    for (Knob knob : ALL_KNOBS) {
        const int last = knob == KNOB_TIME_A || knob == KNOB_TIME_B ? 35 : 8;
        for (int value = 0; value <= last; ++value) {
            EXPECT_EQ(KnobValue(knob, KnobPosition(knob, value)), value) << knob << "/" << value;
        }
    }
}

TEST_F(KnobsTest, StoredValues) {
    s.timebaseB = 3;
    s.timebaseIndex = 12;
    s.voltsDivA = 5;
    s.voltsDivB = 1;
    EXPECT_EQ(KnobStoredValue(KNOB_TIME_B), 3);
    EXPECT_EQ(KnobStoredValue(KNOB_TIME_A), 12);
    EXPECT_EQ(KnobStoredValue(KNOB_VOLTS_A), 5);
    EXPECT_EQ(KnobStoredValue(KNOB_VOLTS_B), 1);
}

TEST_F(KnobsTest, RecordFromTheSurface) {
    struct Case {
        int width, height, marginLeft, marginTop;
    };
    for (const Case& c : {Case{65, 65, 6, 6}, Case{75, 45, 8, 4}, Case{55, 77, 6, 8}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The nines must be overwritten with 0, while sampleStep has to survive the refill. Left
        // and top margins are a tenth of the size, halves to even: 75 gives 7.5 and so 8, 45 gives
        // 4.5 and so 4.
        s.knobGraph.marginRight = s.knobGraph.marginBottom = 9;
        s.knobGraph.sampleStep = 3;
        const GraphRecord r = KnobRecord(c.width, c.height);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.marginLeft, c.marginLeft);
        EXPECT_EQ(r.marginTop, c.marginTop);
        EXPECT_EQ(r.marginRight, 0);
        EXPECT_EQ(r.marginBottom, 0);
        EXPECT_EQ(r.sampleStep, 3);
        EXPECT_EQ(s.knobGraph.marginLeft, c.marginLeft) << "the program's knob record is refilled";
    }
}

// Points that round onto or beyond the edge never reach the hit test.
TEST_F(KnobsTest, PointsOnTheEdgeAreIgnored) {
    struct Point {
        float x, y;
    };
    // Only rounded coordinates from 1 to 64 count on a 65 pixel knob: 0.5 rounds to even, 0, and
    // 64.6 rounds to 65.
    const Point points[] = {{0.4f, 30}, {0.5f, 30},  {-3, 30}, {64.6f, 30}, {65, 30},
                            {30, 0.5f}, {30, 64.6f}, {30, 70}, {0, 0}};
    for (const Point& p : points) {
        for (Knob knob : ALL_KNOBS) {
            s.timebaseB = 7;
            s.timebaseIndex = 12;
            s.voltsDivA = s.voltsDivB = 5;
            // The result is 0 for accepted points too, so only the unchanged fields show that this
            // one was ignored.
            EXPECT_EQ(KnobFromPoint(knob, p.x, p.y, 65, 65), 0);
            EXPECT_EQ(s.timebaseB, 7);
            EXPECT_EQ(s.timebaseIndex, 12);
            EXPECT_EQ(s.voltsDivA, 5);
            EXPECT_EQ(s.voltsDivB, 5) << knob << " at " << p.x << "," << p.y;
        }
    }
}

TEST_F(KnobsTest, KnobsAreFrozenWhileStopped) {
    s.stopped = 1;
    s.timebaseIndex = 12;
    // If it were not frozen, this point would store 18 and the step below 11.
    EXPECT_FALSE(TurnKnob(KNOB_TIME_A, 32, 5, 65, 65));
    EXPECT_FALSE(StepKnob(KNOB_TIME_A, -1));
    EXPECT_EQ(s.timebaseIndex, 12);
}

// The keyboard steps a knob through its list and stops at either end; TIME B only with the dual
// window.
TEST_F(KnobsTest, KeyboardSteps) {
    struct Case {
        const char* name;
        Knob knob;
        int32_t* field;
        int32_t before, steps, after;
    };
    // Each row points straight at its field in s. The last row relies on the fixture leaving
    // dualWindow on.
    const Case cases[] = {
        {"time A up", KNOB_TIME_A, &s.timebaseIndex, 10, -1, 9},
        {"time A down", KNOB_TIME_A, &s.timebaseIndex, 10, 1, 11},
        {"time A at the fastest", KNOB_TIME_A, &s.timebaseIndex, 0, -1, 0},
        {"time A at the slowest", KNOB_TIME_A, &s.timebaseIndex, 35, 1, 35},
        {"volts A at 5V", KNOB_VOLTS_A, &s.voltsDivA, 8, 1, 8},
        {"volts B up", KNOB_VOLTS_B, &s.voltsDivB, 8, -1, 7},
        {"time B with the dual window", KNOB_TIME_B, &s.timebaseB, 6, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = c.before;
        EXPECT_TRUE(StepKnob(c.knob, c.steps));
        EXPECT_EQ(*c.field, c.after);
    }
    s.dualWindow = 0;
    s.timebaseB = 6;
    // True even though nothing moves, as at the ends of the list.
    EXPECT_TRUE(StepKnob(KNOB_TIME_B, -1));
    EXPECT_EQ(s.timebaseB, 6);
}

}  // namespace vireo::test
