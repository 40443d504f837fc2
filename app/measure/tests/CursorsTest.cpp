/*
 * Checks the measuring cursors: where a press and a drag put the lines, and which time, frequency
 * and volts the status text then gives. A test sets timebase, volts per division, mode or margins
 * in the shared state s, then sends mouse points through the fixture's helpers into the global
 * cursors. A press has to come before its drag, as the drag is measured from the anchor the press
 * stored. The returned flag tells whether the status text was written, which is not the same as
 * whether lines were placed.
 */
#include <string>

#include "StateFixture.h"
#include "measure/Cursors.h"

namespace vireo::test {

namespace {

// The expected readings divide this plot area into 10 by 8 divisions, so with margins of 10 a
// division is 48 pixels wide and 47.5 high.
constexpr double W = 500, H = 400;  // plot area 480 x 380 with margins of 10

class CursorsTest : public StateTest {
protected:
    // The cursors are global, so they are reset here to keep lines and anchors of one test out of
    // the next. The margins and the mode are set after the base's own set-up, so they hold
    // whatever it puts in s.
    void SetUp() override {
        StateTest::SetUp();
        cursors = CursorState{};
        for (GraphRecord* r : {&s.mainGraph, &s.secondGraph}) {
            r->marginLeft = r->marginRight = r->marginTop = r->marginBottom = 10;
        }
        s.channelMode = MODE_A;
    }
    // A press and a drag as the screen's mouse events make them.
    bool MainPress(float x, float y) {
        // One dragging flag serves both screens, so each helper sets it before its call: 0 drops
        // both lines on the point, 1 moves the second line and leaves the first on the anchor.
        cursors.cursorDragging = 0;
        return MoveMainCursors(x, y, W, H, status);
    }
    bool MainDrag(float x, float y) {
        cursors.cursorDragging = 1;
        return MoveMainCursors(x, y, W, H, status);
    }
    bool SecondPress(float x, float y) {
        cursors.cursorDragging = 0;
        return MoveSecondCursors(x, y, W, H, status);
    }
    bool SecondDrag(float x, float y) {
        cursors.cursorDragging = 1;
        return MoveSecondCursors(x, y, W, H, status);
    }
    // A starting text that no readout produces, so a refused call can be told from one that wrote.
    std::string status = "unchanged";
};

}  // namespace

TEST_F(CursorsTest, ReadoutTexts) {
    struct Case {
        std::string text, expected;
    };
    // The unit changes exactly at its limit: 1e-6 s is already 1.00 uS, while anything below stays
    // in nS with one decimal. Zero takes the smallest unit, seconds have no larger one, and
    // negative zero must lose its sign.
    const Case cases[] = {
        {TimeText(0), "0.0 nS"},
        {TimeText(5e-7), "500.0 nS"},
        {TimeText(1e-6), "1.00 uS"},
        {TimeText(9.99e-4), "999.00 uS"},
        {TimeText(1e-3), "1.00 mS"},
        {TimeText(2.5e-3), "2.50 mS"},
        {TimeText(1.5), "1.50 S"},
        {TimeText(3600), "3600.00 S"},
        {FrequencyText(0), "0.00 Hz"},
        {FrequencyText(400), "400.00 Hz"},
        {FrequencyText(999.994), "999.99 Hz"},
        {FrequencyText(1000), "1.00 KHz"},
        {FrequencyText(2.5e6), "2.50 MHz"},
        {FrequencyText(123456789), "123.46 MHz"},
        {VoltageText(0), "0.0 mV"},
        {VoltageText(0.5), "500.0 mV"},
        {VoltageText(1), "1.00 V"},
        {VoltageText(20), "20.00 V"},
        {FormatF2(1234567.891), "1234567.89"},
        {FormatF1(-0.0), "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST_F(CursorsTest, PressShowsZeroReadings) {
    s.channelMode = MODE_AB;
    ASSERT_TRUE(MainPress(100, 50));
    // With no distance between the lines the frequency reads 0, not the reciprocal of a zero time.
    EXPECT_EQ(status, "Time= 0.0 nS    frequency= 0.00 Hz    CH.A Volt= 0.0 mV    CH.B Volt= 0.0 mV");
    const CursorLines& l = cursors.mainLines;
    EXPECT_TRUE(l.visible);
    EXPECT_EQ(l.x, (std::array<double, 2>{100, 100}));
    EXPECT_EQ(l.y, (std::array<double, 2>{50, 50}));
    EXPECT_FALSE(cursors.secondLines.visible);
}

TEST_F(CursorsTest, HorizontalDragMeasuresTimeB) {
    s.timebaseB = 16;  // 1 ms/div
    s.timebaseIndex = 22;
    MainPress(300, 50);
    ASSERT_TRUE(MainDrag(420, 50));
    // 120 of 480 pixels is a quarter of the 10 divisions: 2.5 ms at 1 ms/div, and 1 / 2.5 ms is
    // 400 Hz. The differing timebaseIndex shows that the main screen measures by timebaseB.
    EXPECT_EQ(status, "Time= 2.50 mS    frequency= 400.00 Hz    CH.A Volt= 0.0 mV");
    EXPECT_EQ(cursors.mainLines.x, (std::array<double, 2>{300, 420}));

    // Dragging back past the anchor measures the same distance.
    status.clear();
    // The same text is expected again, so only the cleared status proves that this drag wrote it.
    ASSERT_TRUE(MainDrag(180, 50));
    EXPECT_EQ(status, "Time= 2.50 mS    frequency= 400.00 Hz    CH.A Volt= 0.0 mV");
    EXPECT_EQ(cursors.mainLines.x, (std::array<double, 2>{300, 180}));
}

TEST_F(CursorsTest, VerticalDragMeasuresVolts) {
    s.voltsDivA = 6;  // 1 V/div
    s.voltsDivB = 3;  // 0.1 V/div
    s.probeFactor = 10;
    s.channelMode = MODE_AB;
    MainPress(100, 100);
    ASSERT_TRUE(MainDrag(100, 195));
    // 95 of 380 pixels is 2 of the 8 divisions. With the probe factor of 10, A reads 2 x 1 V x 10
    // = 20 V and B 2 x 0.1 V x 10 = 2 V.
    EXPECT_EQ(status, "Time= 0.0 nS    frequency= 0.00 Hz    CH.A Volt= 20.00 V    CH.B Volt= 2.00 V");
    EXPECT_EQ(cursors.mainLines.y, (std::array<double, 2>{100, 195}));
}

TEST_F(CursorsTest, ChannelModeChoosesVoltFields) {
    struct Case {
        int mode;
        bool a, b;
    };
    const Case cases[] = {{MODE_A, true, false},
                          {MODE_B, false, true},
                          {MODE_AB, true, true},
                          {MODE_ADD, true, true},
                          {MODE_SUB, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        s.channelMode = c.mode;
        for (bool second : {false, true}) {
            ASSERT_TRUE(second ? SecondPress(50, 50) : MainPress(50, 50));
            EXPECT_EQ(status.find("    CH.A Volt= ") != std::string::npos, c.a);
            EXPECT_EQ(status.find("    CH.B Volt= ") != std::string::npos, c.b);
        }
    }
}

TEST_F(CursorsTest, IgnoredPoints) {
    struct Point {
        float x, y;
    };
    // The limits themselves are outside: a coordinate of 0, or one equal to the width or height,
    // is refused.
    for (const Point& p : {Point{0, 50}, Point{500, 50}, Point{50, 0}, Point{50, 400}, Point{-1, -1}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_FALSE(MainPress(p.x, p.y));
        EXPECT_FALSE(SecondPress(p.x, p.y));
        EXPECT_FALSE(ShowSpectrumPoint(p.x, p.y, W, H, status));
        EXPECT_FALSE(cursors.mainLines.visible);
        EXPECT_FALSE(cursors.secondLines.visible);
        EXPECT_EQ(status, "unchanged");
    }
    // No cursors in X-Y mode, on either screen.
    s.xyMode = 1;
    EXPECT_FALSE(MainPress(50, 50));
    EXPECT_FALSE(MainDrag(80, 80));
    EXPECT_FALSE(SecondPress(50, 50));
    EXPECT_FALSE(cursors.mainLines.visible);
    EXPECT_FALSE(cursors.secondLines.visible);
    EXPECT_EQ(status, "unchanged");
    // The refused presses must not leave an anchor behind either.
    EXPECT_EQ(cursors.cursorAnchor[0], 0);
}

TEST_F(CursorsTest, SpectrumSpan) {
    s.fftView = 1;
    s.timebaseIndex = 10;  // 10 us/div: the spectrum ends at 2.5 MHz
    // A press only drops the cursors.
    EXPECT_FALSE(MainPress(100.25f, 60));
    EXPECT_TRUE(cursors.mainLines.visible);
    EXPECT_EQ(status, "unchanged");
    // 96.5 pixels round to even: 96 of 480 is a fifth of 2.5 MHz.
    ASSERT_TRUE(MainDrag(196.75f, 90));
    EXPECT_EQ(status, "Block of frequency = 500.00 KHz");
    EXPECT_DOUBLE_EQ(cursors.mainLines.x[1], 196.75);
    EXPECT_DOUBLE_EQ(cursors.mainLines.y[1], 90);
    // Back past the anchor, 100.25 - 4.25 is 96 pixels, the same fifth. The point lies inside the
    // left margin and is still accepted.
    ASSERT_TRUE(MainDrag(4.25f, 90));
    EXPECT_EQ(status, "Block of frequency = 500.00 KHz");
    // The single screen has no cursors in the FFT view.
    EXPECT_FALSE(SecondPress(50, 50));
    EXPECT_FALSE(cursors.secondLines.visible);
}

TEST_F(CursorsTest, SpectrumPoint) {
    s.timebaseIndex = 10;
    struct Case {
        float x;
        const char* text;
    };
    // The position counts from the left margin: 250 is 240 of 480 pixels, half of 2.5 MHz. A point
    // within the margin, such as 5, reads 0 and not a negative frequency.
    const Case cases[] = {{5, " FFT Point of frequency = 0.00 Hz"},
                          {10, " FFT Point of frequency = 0.00 Hz"},
                          {250, " FFT Point of frequency = 1.25 MHz"},
                          {490, " FFT Point of frequency = 2.50 MHz"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(ShowSpectrumPoint(c.x, 50, W, H, status));
        EXPECT_EQ(status, c.text) << c.x;
    }
    EXPECT_FALSE(cursors.mainLines.visible) << "reading the spectrum places no cursor";
}

TEST_F(CursorsTest, SingleScreenMeasuresTimeA) {
    s.timebaseIndex = 10;  // 10 us/div
    s.timebaseB = 16;
    s.secondGraph.marginLeft = s.secondGraph.marginRight = 20;
    MainPress(300, 300);
    ASSERT_TRUE(SecondPress(100, 100));
    ASSERT_TRUE(SecondDrag(146, 100));
    // Margins of 20 leave 460 pixels, so 46 are one division: 10 us by timebaseIndex, where
    // timebaseB would have given 1 ms.
    EXPECT_EQ(status, "Time= 10.00 uS    frequency= 100.00 KHz    CH.A Volt= 0.0 mV");
    // The anchors lie side by side, main x and y first, then the second screen's, so the later
    // press leaves the main pair alone.
    EXPECT_EQ(cursors.cursorAnchor, (std::array<float, 4>{300, 300, 100, 100}));
    EXPECT_EQ(cursors.secondLines.x, (std::array<double, 2>{100, 146}));
    EXPECT_EQ(cursors.mainLines.x, (std::array<double, 2>{300, 300})) << "each screen keeps its own cursors";
}

TEST_F(CursorsTest, HideCursorLines) {
    MainPress(50, 50);
    SecondPress(50, 50);
    // One call hides the lines of both screens.
    HideCursorLines();
    EXPECT_FALSE(cursors.mainLines.visible);
    EXPECT_FALSE(cursors.secondLines.visible);
    EXPECT_STREQ(CLEARED_STATUS, " ");
}

}  // namespace vireo::test
