// Traces against time and X-Y plots: where each sample lands, how out-of-range values are limited
// or left out, the stride, the dot shift and the trace colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "PixelCheck.h"
#include "plotdraw.h"

namespace vireo::test {

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t MAGENTA = 0xFF00FF;
constexpr uint32_t CYAN = 0x00FFFF;
// Tests address entries 0 to 499, so entry 499 is the last one a full trace can show.
constexpr int32_t POINTS = 500;
constexpr int32_t LEFT_OUT = -1;  // an X-Y level off the screen

using Samples = std::array<int32_t, POINTS>;

// Fields not set here stay zero through the value-initialisation, among them dotMode and hidden,
// so a test gets a joined line unless it sets dotMode itself. The margins take 20 pixels off each
// dimension, which is what the plot area sizes below rely on.
GraphRecord Record(int32_t width, int32_t height) {
    GraphRecord r{};
    r.width = width;
    r.height = height;
    r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = 10;
    r.sampleStep = 1;
    r.traceColor = 0;
    r.zoomTenths = 10;
    r.interpolate = 1;
    r.gridOn = 1;
    return r;
}

// A plot area of 500 x 256 pixels: one pixel per entry and per level, so a sample k of value v
// sits at (10 + k, 10 + 255 - v).
GraphRecord UnitTimeRecord() {
    return Record(520, 276);
}
// A plot area of 320 x 256 for X-Y plots: level X sits at 10 + 32 + X.
GraphRecord UnitXYRecord() {
    // The 320 columns make ten divisions of 32. The middle eight give 256 columns, one per level,
    // after an offset of one division.
    return Record(340, 276);
}

Samples Filled(int32_t v) {
    Samples s;
    s.fill(v);
    return s;
}

TEST(PlotdrawTrace, SamplesAreLimitedToTheScreen) {
    struct Case {
        int32_t sample, row;
    };
    // Levels 0 to 255 follow row = 265 - v, so 127 gives 138. From 256 to 1000 the top row 10 is
    // expected, but 1001 drops to the bottom row like a negative sample; 1000 and 1001 pin that
    // boundary from both sides.
    const Case cases[] = {{0, 265},   {127, 138},  {255, 10}, {256, 10},      {300, 10},
                          {1000, 10}, {1001, 265}, {-5, 265}, {INT_MIN, 265}, {INT_MAX, 265}};
    GraphRecord r = UnitTimeRecord();
    // With dots, each sample has to land on its own; a joined line would also colour the columns
    // between points and blur where an entry sits.
    r.dotMode = 1;
    for (const Case& c : cases) {
        // Several cases share a row, so a surface kept from an earlier case could satisfy the
        // checks with old dots.
        TestSurface s(520, 276);
        const Samples samples = Filled(c.sample);
        EXPECT_EQ(graph_sin(s.Surface(), &r, samples.data()), 1);
        // Dots sit one pixel right of their point: entries 0..499 at x = 11..510.
        PixelExpectations e;
        e.Is(11, c.row, WHITE, "entry 0");
        e.Is(510, c.row, WHITE, "entry 499");
        e.IsNot(10, c.row, WHITE, "no dot at the point itself");
        e.IsNot(511, c.row, WHITE, "nothing past entry 499");
        e.IsNot(11, c.row - 1, WHITE, "one row only");
        e.IsNot(11, c.row + 1, WHITE, "one row only");
        EXPECT_TRUE(CheckPixels(s, e, "sample " + std::to_string(c.sample)));
    }
}

// Each segment leaves out its end point. A flat trace therefore covers the columns of entries 0 to
// 498, and the column of entry 499 stays blank because no further segment starts there.
TEST(PlotdrawTrace, LinesJoinThePointsAndStopShortOfTheLast) {
    GraphRecord r = UnitTimeRecord();
    TestSurface s(520, 276);
    const Samples samples = Filled(127);
    graph_sin(s.Surface(), &r, samples.data());
    PixelExpectations e;
    for (int32_t x = 0; x < 520; ++x) {
        // Entry 0 is at x = 10 and entry 499 at x = 509, which is the excluded end, so the last
        // column drawn is 508.
        if (x >= 10 && x <= 508)
            e.Is(x, 138, WHITE, "joined");
        else
            e.IsNot(x, 138, WHITE, "outside the trace");
    }
    EXPECT_TRUE(CheckPixels(s, e, "flat trace"));

    // A step joins its neighbours with a vertical run that stops short of the next point.
    Samples step = Filled(127);
    // Entry 249 stays at (259, 138), while entry 250 moves to (260, 128), since 265 - 137 = 128.
    // The whole step lies in the single segment between them.
    for (int32_t k = 250; k < POINTS; ++k) step[k] = 137;
    TestSurface stepped(520, 276);
    graph_sin(stepped.Surface(), &r, step.data());
    // From (259, 138) up to (260, 128): ten rows, crossing to column 260 halfway (the tie at the
    // sixth row stays left).
    PixelExpectations f;
    for (int32_t y = 133; y <= 138; ++y) {
        f.Is(259, y, WHITE, "lower half of the step");
        f.IsNot(260, y, WHITE, "lower half of the step");
    }
    // The step's own segment supplies rows 132 to 129 here. Row 128 is its excluded end and is
    // coloured by the flat segment that starts at (260, 128).
    for (int32_t y = 128; y <= 132; ++y) {
        f.Is(260, y, WHITE, "upper half of the step");
        f.IsNot(259, y, WHITE, "upper half of the step");
    }
    EXPECT_TRUE(CheckPixels(stepped, f, "step"));
}

TEST(PlotdrawTrace, StrideSelectsTheEntriesDrawn) {
    struct Case {
        const char* name;
        int32_t sampleStep;
        // The number of dots is 500 / stride in integer division: a stride of 3 gives 166, so
        // entry 495 is the last and 498 is left out although it is within the array. Cases that
        // draw nothing use stride 1 merely to keep the division below valid.
        int32_t stride, count;  // dots at x = 11 + stride * n for n < count
    };
    const Case cases[] = {
        {"0 counts as 1", 0, 1, 500},
        {"1", 1, 1, 500},
        {"3: entries 0..495", 3, 3, 166},
        {"250", 250, 250, 2},
        {"500", 500, 500, 1},
        {"501 draws nothing", 501, 1, 0},
        {"-1 draws nothing", -1, 1, 0},
        {"most negative draws nothing", INT_MIN, 1, 0},
    };
    GraphRecord r = UnitTimeRecord();
    r.dotMode = 1;
    const Samples samples = Filled(127);
    for (const Case& c : cases) {
        r.sampleStep = c.sampleStep;
        TestSurface s(520, 276);
        graph_sin(s.Surface(), &r, samples.data());
        PixelExpectations e;
        for (int32_t x = 0; x < 520; ++x) {
            const int32_t k = x - 11;
            // The test for k >= 0 has to be there: columns left of 11 give a negative k, which
            // would pass the count comparison and, at multiples of the stride, the remainder test
            // too.
            const bool drawn = k >= 0 && k % c.stride == 0 && k / c.stride < c.count;
            if (drawn)
                e.Is(x, 138, WHITE, "entry " + std::to_string(k));
            else
                e.IsNot(x, 138, WHITE, "not drawn");
        }
        EXPECT_TRUE(CheckPixels(s, e, c.name));
    }
}

TEST(PlotdrawTrace, PointsSpreadOverThePlotArea) {
    // 500 x 400 with margins 10: xs = 0.96, ys = 1.484375. Level 0 lands one 256th of the plot
    // height above the bottom edge: 10 + trunc(255 * 1.484375) = 388; the last entry one 500th of
    // the width short of the right edge: 10 + trunc(499 * 0.96) = 489.
    GraphRecord r = Record(500, 400);
    r.dotMode = 1;
    struct Case {
        int32_t level, row;
    };
    // Level 128 is 127 levels below the top: 127 * 1.484375 = 188.5, truncated to 188, plus the
    // margin of 10 gives row 198. Rounding up would give 199, so this case also pins the
    // truncation.
    for (const Case c : {Case{0, 388}, Case{255, 10}, Case{128, 198}}) {
        TestSurface s(500, 400);
        const Samples samples = Filled(c.level);
        graph_sin(s.Surface(), &r, samples.data());
        PixelExpectations e;
        e.Is(11, c.row, WHITE, "entry 0");
        // The point is at x = 489 and the dot shift adds one.
        e.Is(490, c.row, WHITE, "entry 499");
        e.IsNot(491, c.row, WHITE, "right of entry 499");
        e.IsNot(490, c.row + 1, WHITE, "below");
        EXPECT_TRUE(CheckPixels(s, e, "level " + std::to_string(c.level)));
    }
}

TEST(PlotdrawTrace, TraceColours) {
    struct Case {
        int32_t traceColor;
        bool drawn;
        uint32_t color;
    };
    const Case cases[] = {{0, true, WHITE},    {1, true, MAGENTA}, {2, true, CYAN},
                          {3, true, 0x000000}, {4, false, 0},      {-1, false, 0}};
    // The grey background differs from the four pen colours, so a black trace can be told from a
    // trace that was not drawn.
    constexpr uint32_t PAPER = 0x808080;
    GraphRecord r = UnitTimeRecord();
    const Samples samples = Filled(127);
    for (const Case& c : cases) {
        r.traceColor = c.traceColor;
        TestSurface s(520, 276, PAPER);
        graph_sin(s.Surface(), &r, samples.data());
        PixelExpectations e;
        if (c.drawn)
            e.Is(100, 138, c.color, "trace");
        else
            e.Is(100, 138, PAPER, "no pen, no trace");
        EXPECT_TRUE(CheckPixels(s, e, "colour " + std::to_string(c.traceColor)));
    }
}

TEST(PlotdrawXY, LevelsSpanTheMiddleEightDivisions) {
    GraphRecord r = UnitXYRecord();
    r.dotMode = 1;
    // Both arrays start off the screen, so the unused entries add no dots and only the three pairs
    // set below can appear.
    Samples x = Filled(LEFT_OUT), y = Filled(LEFT_OUT);
    x[0] = 0, y[0] = 0;
    x[7] = 255, y[7] = 255;
    x[8] = 128, y[8] = 64;
    TestSurface s(340, 276);
    EXPECT_EQ(graph_sin_x_y(s.Surface(), &r, x.data(), y.data()), 1);
    // x = 10 + 32 + X, shifted one right as a dot; y = 10 + 255 - Y.
    PixelExpectations e;
    e.Is(43, 265, WHITE, "X 0, Y 0");
    e.Is(298, 10, WHITE, "X 255, Y 255");
    // The column is 10 + 32 + 128 + 1 = 171 and the row 265 - 64 = 201.
    e.Is(171, 201, WHITE, "X 128, Y 64");
    e.IsNot(42, 265, WHITE, "dot shift");
    EXPECT_TRUE(CheckPixels(s, e, "xy dots"));
}

// One coordinate outside 0 to 255 is enough to drop the whole pair. This differs from the time
// trace, where a sample of 256 is limited to the top row and still drawn.
TEST(PlotdrawXY, PairsOffTheScreenAreLeftOutAndTheLineContinues) {
    struct Case {
        const char* name;
        int32_t x1, y1;
    };
    const Case cases[] = {{"X 256", 256, 200}, {"X -1", -1, 200}, {"Y 256", 100, 256}, {"Y -1", 100, -1}};
    GraphRecord r = UnitXYRecord();
    for (const Case& c : cases) {
        Samples x = Filled(LEFT_OUT), y = Filled(LEFT_OUT);
        x[0] = 0, y[0] = 100;  // (42, 165)
        // Limiting this pair instead of skipping it would bend the line away from row 165; X 256
        // with Y 200, for instance, would pull it up towards row 65.
        x[1] = c.x1, y[1] = c.y1;
        x[2] = 100, y[2] = 100;  // (142, 165)
        TestSurface s(340, 276);
        graph_sin_x_y(s.Surface(), &r, x.data(), y.data());
        PixelExpectations e;
        for (int32_t px = 30; px < 160; ++px) {
            // The line runs from column 42 to the excluded end at 142, so 141 is the last column
            // drawn.
            if (px >= 42 && px <= 141)
                e.Is(px, 165, WHITE, "joined across the skipped pair");
            else
                e.IsNot(px, 165, WHITE, "outside the line");
        }
        e.IsNot(42, 164, WHITE, "the line stays flat");
        EXPECT_TRUE(CheckPixels(s, e, c.name));
    }
}

TEST(PlotdrawXY, FirstPairDrawnStartsTheLineAndHiddenDoesNotApply) {
    GraphRecord r = UnitXYRecord();
    // The flag is set and the trace is still expected, which shows that X-Y plots do not act on
    // it.
    r.hidden = 1;
    Samples x = Filled(LEFT_OUT), y = Filled(LEFT_OUT);
    x[5] = 10, y[5] = 0;  // (52, 265)
    x[9] = 20, y[9] = 0;  // (62, 265)
    TestSurface s(340, 276);
    graph_sin_x_y(s.Surface(), &r, x.data(), y.data());
    PixelExpectations e;
    // Entries 0 to 4 are off the screen, so nothing may lead into the line from an earlier or
    // default position.
    e.IsNot(51, 265, WHITE, "before the first pair drawn");
    e.Is(52, 265, WHITE, "first pair drawn");
    e.Is(61, 265, WHITE, "joined");
    e.IsNot(62, 265, WHITE, "end excluded");
    EXPECT_TRUE(CheckPixels(s, e, "xy start"));
}

TEST(PlotdrawTrace, EveryCallLeavesTheSurfaceStateAsItWas) {
    struct Inputs {
        GraphRecord record, knob;
        const int32_t* samples;
        int32_t* out;
    };
    std::vector<int32_t> samples(1200, 100);
    std::vector<int32_t> out(1200, 0);
    // The record holds raw pointers into the two vectors, so neither may be resized while the
    // calls run.
    Inputs in{Record(500, 400), GraphRecord{}, samples.data(), out.data()};
    in.knob.width = in.knob.height = 65;
    in.knob.marginLeft = in.knob.marginTop = 6;
    struct Call {
        const char* name;
        // The lambdas below capture nothing, which lets them convert to this plain function
        // pointer; whatever a call needs has to come in through Inputs.
        int32_t (*run)(PlotSurface*, const Inputs&);
    };
    const Call calls[] = {
        {"graph_gride", [](PlotSurface* s, const Inputs& i) { return graph_gride(s, &i.record); }},
        {"graph_gride_3", [](PlotSurface* s, const Inputs& i) { return graph_gride_3(s, &i.record); }},
        {"graph_gride_1",
         [](PlotSurface* s, const Inputs& i) { return graph_gride_1(s, &i.record, 10, 20, 3); }},
        {"graph_sin", [](PlotSurface* s, const Inputs& i) { return graph_sin(s, &i.record, i.samples); }},
        {"graph_sin_x_y",
         [](PlotSurface* s, const Inputs& i) { return graph_sin_x_y(s, &i.record, i.samples, i.samples); }},
        {"graph_knob", [](PlotSurface* s, const Inputs& i) { return graph_knob(s, &i.knob, 30); }},
        {"graph_copy", [](PlotSurface*, const Inputs& i) { return graph_copy(&i.record, i.out, i.samples); }},
        {"graph_add", [](PlotSurface*, const Inputs& i) { return graph_add(i.out, i.samples, i.samples); }},
        {"graph_sub", [](PlotSurface*, const Inputs& i) { return graph_sub(i.out, i.samples, i.samples); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        TestSurface s(500, 400);
        PlotSurface* p = s.Surface();
        // Distinctive values make a call that changes the pen, brush or position without restoring
        // it show up in the comparisons.
        p->penColor = 0x123456;
        p->penWidth = 1;
        p->penStyle = PLOT_PEN_DOT;
        p->brushColor = 0x654321;
        p->currentX = 77;
        p->currentY = -5;
        // This copy is shallow: the calls may draw, so comparing pixels checks that the surface
        // still refers to the same buffer, not that its contents are unchanged.
        const PlotSurface before = *p;
        const Inputs inputsBefore = in;
        EXPECT_EQ(c.run(p, in), 1);
        EXPECT_EQ(p->pixels, before.pixels);
        EXPECT_EQ(p->width, before.width);
        EXPECT_EQ(p->height, before.height);
        EXPECT_EQ(p->penColor, before.penColor);
        EXPECT_EQ(p->penWidth, before.penWidth);
        EXPECT_EQ(p->penStyle, before.penStyle);
        EXPECT_EQ(p->brushColor, before.brushColor);
        EXPECT_EQ(p->currentX, before.currentX);
        EXPECT_EQ(p->currentY, before.currentY);
        // A byte comparison covers the whole record, so fields added later are included without a
        // new check.
        EXPECT_EQ(std::memcmp(&in.record, &inputsBefore.record, sizeof(GraphRecord)), 0)
            << "records are only read";
        EXPECT_EQ(std::memcmp(&in.knob, &inputsBefore.knob, sizeof(GraphRecord)), 0)
            << "records are only read";
        // The copied Inputs shares the sample buffer, so a write to it would not show there; the
        // values themselves must be checked against the initial 100.
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int32_t v) { return v == 100; }));
    }
}

}  // namespace

}  // namespace vireo::test
