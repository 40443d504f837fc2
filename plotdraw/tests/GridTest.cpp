// The grids, the centre axes and the position markers, checked at the pixels their geometry fixes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PixelCheck.h"
#include "plotdraw.h"

namespace vireo::test {

namespace {

constexpr uint32_t GREY = 0x646464;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t MAGENTA = 0xFF00FF;

GraphRecord Record(int32_t width, int32_t height, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    GraphRecord r{};
    r.width = width;
    r.height = height;
    r.marginLeft = left;
    r.marginRight = right;
    r.marginTop = top;
    r.marginBottom = bottom;
    r.sampleStep = 1;
    r.interpolate = 1;
    r.zoomTenths = 10;
    r.gridOn = 1;
    return r;
}

// The main screen of the worked example: plot area 480 x 380, dx = 48, dy = 47.5.
const GraphRecord EXAMPLE = Record(500, 400, 10, 10, 10, 10);
const std::set<int32_t> GRID_ROWS = {10, 57, 105, 152, 200, 247, 295, 342, 390};
const std::set<int32_t> GRID_COLUMNS = {10, 58, 106, 154, 202, 250, 298, 346, 394, 442, 490};

TEST(PlotdrawGrid, MainGridLinesOfTheWorkedExample) {
    TestSurface s(500, 400);
    EXPECT_EQ(graph_gride(s.Surface(), &EXAMPLE), 1);
    PixelExpectations e;
    // Column 11 and row 11 cross every grid line on a lit dot and meet no tick.
    for (int32_t y = 0; y < 400; ++y) {
        if (GRID_ROWS.count(y))
            e.Is(11, y, GREY, "horizontal grid line");
        else
            e.IsNot(11, y, GREY, "between horizontal lines");
    }
    for (int32_t x = 0; x < 500; ++x) {
        if (GRID_COLUMNS.count(x))
            e.Is(x, 11, GREY, "vertical grid line");
        else
            e.IsNot(x, 11, GREY, "between vertical lines");
    }
    // Dotted: three on, three off, from each line's start.
    for (int32_t t = 1; t <= 9; ++t) {
        const bool on = t % 6 < 3;
        const std::string note = "dot pattern step " + std::to_string(t);
        if (on) {
            e.Is(10 + t, 57, GREY, note);
            e.Is(58, 10 + t, GREY, note);
        } else {
            e.IsNot(10 + t, 57, GREY, note);
            e.IsNot(58, 10 + t, GREY, note);
        }
    }
    e.Is(58, 389, GREY, "vertical line reaches the bottom edge");
    e.IsNot(58, 391, GREY, "and stops there");
    EXPECT_TRUE(CheckPixels(s, e, "main grid lines"));
}

TEST(PlotdrawGrid, MainGridTicksOfTheWorkedExample) {
    TestSurface s(500, 400);
    graph_gride(s.Surface(), &EXAMPLE);
    PixelExpectations e;
    // Across the vertical centre line (cx = 250), half length trunc(4.8) = 4: columns 246..253.
    struct Tick {
        int32_t i, at;
    };
    for (const Tick t : {Tick{1, 19}, Tick{2, 29}, Tick{3, 38}, Tick{4, 48}, Tick{39, 380}}) {
        const std::string note = "tick " + std::to_string(t.i) + " across the centre column";
        e.Is(246, t.at, GREY, note);
        e.Is(253, t.at, GREY, note);
        e.IsNot(245, t.at, GREY, note + ", left end");
        e.IsNot(254, t.at, GREY, note + ", right end");
    }
    // The bottom edge has a dotted line but no tick (one would light 246..253).
    e.IsNot(247, 390, GREY, "no tick on the bottom edge");
    e.IsNot(253, 390, GREY, "no tick on the bottom edge");
    // Across the horizontal centre line (cy = 200), half length trunc(4.75) = 4: rows 196..203.
    for (const Tick t : {Tick{1, 19}, Tick{2, 29}, Tick{3, 38}, Tick{4, 48}, Tick{49, 480}}) {
        const std::string note = "tick " + std::to_string(t.i) + " across the centre row";
        e.Is(t.at, 196, GREY, note);
        e.Is(t.at, 203, GREY, note);
        e.IsNot(t.at, 195, GREY, note + ", top end");
        e.IsNot(t.at, 204, GREY, note + ", bottom end");
    }
    e.IsNot(490, 199, GREY, "no tick on the right edge");
    EXPECT_TRUE(CheckPixels(s, e, "main grid ticks"));
}

TEST(PlotdrawGrid, CentreRoundsDownOnOddWidthsAndHeights) {
    struct Case {
        const char* name;
        GraphRecord record;
        int32_t tickRow, firstColumn, lastColumn;  // the second tick across the centre column
        int32_t tickColumn, firstRow, lastRow;     // the second tick across the centre row
    };
    const Case cases[] = {
        // cx = 501 / 2 = 250, cy = 401 / 2 = 200.
        {"odd width and height", Record(501, 401, 10, 10, 10, 10), 19, 246, 253, 19, 196, 203},
        // cx = (20 - 10 + 501) / 2 = 255, cy = (21 - 10 + 401) / 2 = 206.
        {"uneven margins", Record(501, 401, 20, 10, 21, 10), 30, 251, 258, 29, 202, 209},
    };
    for (const Case& c : cases) {
        TestSurface s(c.record.width, c.record.height);
        graph_gride(s.Surface(), &c.record);
        PixelExpectations e;
        e.Is(c.firstColumn, c.tickRow, GREY, "first tick column");
        e.Is(c.lastColumn, c.tickRow, GREY, "last tick column");
        e.IsNot(c.firstColumn - 1, c.tickRow, GREY, "left of the tick");
        e.IsNot(c.lastColumn + 1, c.tickRow, GREY, "right of the tick");
        e.Is(c.tickColumn, c.firstRow, GREY, "first tick row");
        e.Is(c.tickColumn, c.lastRow, GREY, "last tick row");
        e.IsNot(c.tickColumn, c.firstRow - 1, GREY, "above the tick");
        e.IsNot(c.tickColumn, c.lastRow + 1, GREY, "below the tick");
        EXPECT_TRUE(CheckPixels(s, e, c.name));
    }
}

TEST(PlotdrawGrid, OverviewGrid) {
    // The overview strip: plot area 990 x 140, dx = 99, dy = 17.5, cx = 500, cy = 75.
    const GraphRecord strip = Record(1000, 150, 5, 5, 5, 5);
    TestSurface s(1000, 150);
    EXPECT_EQ(graph_gride_3(s.Surface(), &strip), 1);
    PixelExpectations e;
    const std::set<int32_t> columns = {5, 104, 203, 302, 401, 500, 599, 698, 797, 896, 995};
    for (int32_t y = 0; y < 150; ++y) {
        if (y == 75)
            e.Is(6, y, GREY, "the one horizontal line");
        else
            e.IsNot(6, y, GREY, "no other horizontal line");
    }
    for (int32_t x = 0; x < 1000; ++x) {
        if (columns.count(x))
            e.Is(x, 6, GREY, "vertical grid line");
        else
            e.IsNot(x, 6, GREY, "between vertical lines");
    }
    // Nine ticks across the centre column, one per division and the bottom edge included:
    // half length trunc(9.9) = 9, columns 491..508.
    for (const int32_t y : {5, 22, 145}) {
        e.Is(491, y, GREY, "centre column tick");
        e.Is(508, y, GREY, "centre column tick");
        e.IsNot(490, y, GREY, "left of the tick");
        e.IsNot(509, y, GREY, "right of the tick");
    }
    // Fifty ticks across the centre row, a division tall: half length trunc(8.75) = 8, rows 67..82.
    for (const int32_t x : {24, 44, 975}) {
        e.Is(x, 67, GREY, "centre row tick");
        e.Is(x, 82, GREY, "centre row tick");
        e.IsNot(x, 66, GREY, "above the tick");
        e.IsNot(x, 83, GREY, "below the tick");
    }
    EXPECT_TRUE(CheckPixels(s, e, "overview grid"));
}

TEST(PlotdrawGrid, AxesAreSolidTwoPixelLines) {
    TestSurface s(500, 400);
    EXPECT_EQ(graph_gride_1(s.Surface(), &EXAMPLE, 0, 254, 3), 1);
    PixelExpectations e;
    // Horizontal axis at y = 200: rows 199 and 200 from L to R - 1, no gaps.
    for (int32_t x = 10; x < 490; ++x) {
        e.Is(x, 199, GREY, "horizontal axis");
        e.Is(x, 200, GREY, "horizontal axis");
        if (x == 249 || x == 250) continue;  // the vertical axis crosses here
        e.IsNot(x, 198, GREY, "above the axis");
        e.IsNot(x, 201, GREY, "below the axis");
    }
    e.IsNot(490, 200, GREY, "the axis excludes its end");
    // Vertical axis at x = 250: columns 249 and 250 from T to B - 1.
    for (int32_t y = 10; y < 390; ++y) {
        e.Is(249, y, GREY, "vertical axis");
        e.Is(250, y, GREY, "vertical axis");
        if (y == 199 || y == 200) continue;  // the horizontal axis crosses here
        e.IsNot(248, y, GREY, "left of the axis");
        e.IsNot(251, y, GREY, "right of the axis");
    }
    e.IsNot(250, 390, GREY, "the axis excludes its end");
    e.IsNot(250, 9, GREY, "above the plot area");
    EXPECT_TRUE(CheckPixels(s, e, "axes"));
}

// Marker pixels for half size 9 and a tip at row y: rows y-8..y+8, widest (columns 1..9) at y.
void ExpectMarker(PixelExpectations& e, int32_t y, uint32_t color, const std::string& name) {
    for (int32_t k = -9; k <= 9; ++k) {
        const int32_t reach = 9 - (k < 0 ? -k : k);  // columns 1 .. reach are lit
        for (int32_t x = 0; x <= 10; ++x) {
            const bool lit = x >= 1 && x <= reach;
            const std::string note = name + " row " + std::to_string(k);
            if (lit)
                e.Is(x, y + k, color, note);
            else
                e.IsNot(x, y + k, color, note);
        }
    }
}

TEST(PlotdrawGrid, MarkersAtTheTopAndBottomLevels) {
    TestSurface s(500, 400);
    graph_gride_1(s.Surface(), &EXAMPLE, 0, 254, 0);
    PixelExpectations e;
    // h = trunc(48) / 5 = 9. Level 0 puts the tip at T, level 254 at T + plotH; the tip pixel
    // itself is the plot area's left edge, which the marker leaves alone.
    ExpectMarker(e, 10, WHITE, "level 0");
    ExpectMarker(e, 390, MAGENTA, "level 254");
    EXPECT_TRUE(CheckPixels(s, e, "markers"));
}

TEST(PlotdrawGrid, WhichSelectsTheMarkers) {
    struct Case {
        int32_t which;
        bool first, second;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, true, true},
                          {4, true, true}, {5, true, true},  {6, true, true}};
    // Level 60 lies 89 rows below T, level 200 lies 299 rows below.
    for (const Case& c : cases) {
        TestSurface s(500, 400);
        graph_gride_1(s.Surface(), &EXAMPLE, 60, 200, c.which);
        PixelExpectations e;
        const std::string name = "which " + std::to_string(c.which);
        if (c.first)
            ExpectMarker(e, 99, WHITE, "first marker");
        else
            e.IsNot(5, 99, WHITE, "no first marker");
        if (c.second)
            ExpectMarker(e, 309, MAGENTA, "second marker");
        else
            e.IsNot(5, 309, MAGENTA, "no second marker");
        EXPECT_TRUE(CheckPixels(s, e, name));
    }
}

TEST(PlotdrawGrid, HiddenRecordLeavesTheSurfaceUntouched) {
    GraphRecord hidden = EXAMPLE;
    hidden.hidden = 1;
    const int32_t samples[500] = {};
    TestSurface s(500, 400, 0x203040);
    const std::vector<uint32_t> before = s.Pixels();
    EXPECT_EQ(graph_gride(s.Surface(), &hidden), 1);
    EXPECT_EQ(graph_gride_3(s.Surface(), &hidden), 1);
    EXPECT_EQ(graph_gride_1(s.Surface(), &hidden, 0, 254, 0), 1);
    EXPECT_EQ(graph_sin(s.Surface(), &hidden, samples), 1);
    EXPECT_TRUE(CheckPicture(s, before, "hidden"));
}

}  // namespace

}  // namespace vireo::test
