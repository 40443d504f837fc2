// The rotary knob on the control panel's 65 x 65 pictures, and reading a mouse point back as a
// knob position.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PixelCheck.h"
#include "plotdraw.h"

namespace vireo::test {

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t LIGHT_GREY = 0xD2D2D2;
constexpr uint32_t DARK_GREY = 0x787878;
constexpr uint32_t PANEL = 0xF0F0F0;
constexpr uint32_t PEN = 0x102030;
constexpr uint32_t BRUSH = 0x405060;

// The control panel's knob pictures: 65 x 65 pixels, face inset 65 / 10 = 6.5, rounded to even.
GraphRecord KnobRecord() {
    GraphRecord r{};
    r.width = r.height = 65;
    r.marginLeft = r.marginTop = 6;
    return r;
}

void DrawKnob(TestSurface& s, int32_t position) {
    PlotSurface* p = s.Surface();
    p->penColor = PEN;
    p->brushColor = BRUSH;
    const GraphRecord r = KnobRecord();
    EXPECT_EQ(graph_knob(p, &r, position), 1);
}

TEST(PlotdrawKnob, PointerEndPoints) {
    struct Case {
        int32_t position;
        int32_t endX, endY;    // where the pointer line ends (not drawn)
        int32_t lastX, lastY;  // its last pixel
        int32_t bandX, bandY;  // the second pixel of the 2-pixel pen beside it
    };
    // Length trunc(65 x 0.3125) = 20 from (32, 32).
    const Case cases[] = {
        {0, 18, 46, 19, 45, 19, 44},
        {50, 32, 13, 32, 14, 31, 14},
        {100, 46, 46, 45, 45, 45, 44},
    };
    for (const Case& c : cases) {
        TestSurface s(65, 65, PANEL);
        DrawKnob(s, c.position);
        PixelExpectations e;
        e.Is(c.lastX, c.lastY, WHITE, "last pixel of the pointer");
        e.Is(c.bandX, c.bandY, WHITE, "the pen's second pixel");
        e.IsNot(c.endX, c.endY, WHITE, "end point excluded");
        e.Is(32, 32, BLUE, "the cap covers the pointer's root");
        EXPECT_TRUE(CheckPixels(s, e, "position " + std::to_string(c.position)));
    }
}

TEST(PlotdrawKnob, LaterShapesCoverEarlierOnes) {
    TestSurface s(65, 65, PANEL);
    DrawKnob(s, 100);
    PixelExpectations e;
    e.Is(35, 3, PEN, "scale arc at the top");
    e.Is(3, 35, PEN, "scale arc at the left");
    e.Is(32, 61, PANEL, "the scale is open at the bottom");
    e.Is(9, 56, PEN, "lower-left end mark, outside the face");
    e.Is(12, 20, LIGHT_GREY, "upper-left half of the face");
    e.Is(52, 44, DARK_GREY, "lower-right half of the face");
    e.Is(32, 20, BLUE, "inner disc");
    e.Is(36, 36, BLUE, "the cap is drawn over the pointer");
    e.Is(44, 44, WHITE, "pointer outside the cap");
    e.Is(0, 0, PANEL, "corner untouched");
    EXPECT_TRUE(CheckPixels(s, e, "knob layers"));
}

TEST(PlotdrawKnob, PointReadsBackAsPosition) {
    struct Case {
        int32_t x, y, position;
    };
    const Case cases[] = {{32, 5, 50}, {59, 32, 84}, {5, 32, 17}, {32, 59, 100}, {31, 59, 0}};
    const GraphRecord r = KnobRecord();
    for (const Case& c : cases) {
        EXPECT_EQ(graph_knob_get_angel(c.x, c.y, &r), c.position) << "(" << c.x << ", " << c.y << ")";
    }
}

TEST(PlotdrawKnob, PointsOnThePointerReadBackItsPosition) {
    // A picture large enough that a point a million pixels out along the pointer's direction lies
    // on its line to within rounding.
    constexpr int32_t SIZE = 2000001;
    constexpr double REACH = 1e6;
    GraphRecord r{};
    r.width = r.height = SIZE;
    const int32_t centre = SIZE / 2;
    for (int32_t position = 0; position <= 100; ++position) {
        const double angle = (-0.75 * position - 12.5) * 0.06283184;
        const int32_t x = centre + static_cast<int32_t>(std::lround(REACH * std::sin(angle)));
        const int32_t y = centre + static_cast<int32_t>(std::lround(REACH * std::cos(angle)));
        EXPECT_EQ(graph_knob_get_angel(x, y, &r), position) << "position " << position;
    }
}

}  // namespace

}  // namespace vireo::test
