// The rasteriser on its own: which pixels each primitive lights, and that clipping never changes
// them (a shape cut by the canvas edge shows exactly the part a larger canvas would show).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PixelCheck.h"
#include "Rasteriser.h"

namespace vireo::test {

namespace {

using raster::Box;
using raster::Canvas;
using raster::Pen;
using raster::PenStyle;
using raster::Point;

constexpr uint32_t INK = 0xFFFFFF;
constexpr uint32_t FILL = 0x3366CC;
constexpr Pen SOLID{INK, 1, PenStyle::Solid};
constexpr Pen DOTTED{INK, 1, PenStyle::Dotted};
constexpr Pen WIDE{INK, 2, PenStyle::Solid};
constexpr Pen WIDE_DOTTED{INK, 2, PenStyle::Dotted};
// Fits in 32 bits, but the distance from -FAR to FAR is 4000000000 and does not, so lines and
// shapes between such corners need wider arithmetic.
constexpr int32_t FAR = 2000000000;

// The canvas borrows the surface's pixel pointer and owns nothing; the surface has to outlive it.
Canvas CanvasOf(TestSurface& s) {
    return Canvas{s.Surface()->pixels, s.Width(), s.Height()};
}

// Builds the expected picture row by row from the top. The points are not checked against the
// size, so each one must lie inside it; a repeated point does no harm.
std::vector<uint32_t> PictureOf(int32_t width, int32_t height, const std::vector<Point>& lit) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, BACKGROUND);
    for (const Point& p : lit) out[static_cast<size_t>(p.y) * width + p.x] = INK;
    return out;
}

// P is the pen and B the brush. The pictures in this file leave out background at the end of a row
// and empty rows at the bottom.
std::vector<uint32_t> Art(int32_t width, int32_t height, const std::vector<std::string>& rows) {
    return PictureFromText(width, height, rows, {{'P', INK}, {'B', FILL}});
}

TEST(PlotdrawRasterLine, LightsStartNotEndAndBreaksTiesTowardsSmallerMinor) {
    struct Case {
        const char* name;
        Point from, to;
        std::vector<Point> lit;
    };
    // The tie cases run both ways because the choice must not depend on direction. From (0, 0) to
    // (4, 2) the line passes y = 0.5 at x = 1 and y = 1.5 at x = 3, which go to rows 0 and 1; the
    // reversed line picks the same rows there. The two directions differ only in which end stays
    // dark. In the last case y = 3x / 7, so x = 2 gives 0.86 and row 1, while x = 3 gives 1.29 and
    // also row 1.
    const Case cases[] = {
        {"rightwards", {1, 2}, {5, 2}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"leftwards", {5, 2}, {1, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {"downwards", {3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
        {"one pixel is a line one row long", {6, 6}, {6, 7}, {{6, 6}}},
        {"zero length draws nothing", {6, 6}, {6, 6}, {}},
        {"diagonal", {1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"shallow tie goes up", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"shallow tie reversed", {4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {"steep tie goes left", {0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"steep tie reversed", {2, 4}, {0, 0}, {{2, 4}, {1, 3}, {1, 2}, {0, 1}}},
        {"nearest pixel", {0, 0}, {7, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}}},
    };
    for (const Case& c : cases) {
        // A fresh surface for each case keeps a stray pixel from hiding under another case's line.
        TestSurface s(12, 12);
        raster::DrawLine(CanvasOf(s), SOLID, c.from, c.to);
        EXPECT_TRUE(CheckPicture(s, PictureOf(12, 12, c.lit), c.name));
    }
}

// The pattern is three pixels on and three off, counted from the line's own start in the direction
// of drawing. The second line starts at x = 11 and lights 11 to 9 and 5 to 3, not the columns of
// the first. The count goes by pixels and not by length, so the diagonal also gets runs of three:
// (2, 4) to (4, 6), then (8, 10).
TEST(PlotdrawRasterLine, DottedPenRestartsItsPatternAtEachLine) {
    TestSurface s(12, 12);
    const Canvas canvas = CanvasOf(s);
    raster::DrawLine(canvas, DOTTED, {0, 0}, {11, 0});
    raster::DrawLine(canvas, DOTTED, {11, 2}, {0, 2});
    raster::DrawLine(canvas, DOTTED, {0, 4}, {0, 12});
    raster::DrawLine(canvas, DOTTED, {2, 4}, {9, 11});
    EXPECT_TRUE(CheckPicture(s,
                             Art(12, 12,
                                 {
                                     "PPP...PPP...",
                                     "............",
                                     "...PPP...PPP",
                                     "............",
                                     "P.P.........",
                                     "P..P........",
                                     "P...P.......",
                                     "............",
                                     "............",
                                     "............",
                                     "P.......P...",
                                     "P...........",
                                 }),
                             "dotted"));
}

// A wide line repeats the thin line's pixels across its minor axis, beginning width / 2 before it.
// At y = 5, width 2 covers rows 4 and 5, and width 3 covers rows 4 to 6. An exact diagonal is
// thickened like a flat line: (1, 1), (2, 2) and (3, 3) gain the pixels above them, (1, 0), (2, 1)
// and (3, 2).
TEST(PlotdrawRasterLine, WidePensCoverTheRowAboveOrColumnLeftAndIgnoreStyles) {
    struct Case {
        const char* name;
        Pen pen;
        Point from, to;
        std::vector<std::string> art;
    };
    const Case cases[] = {
        {"horizontal width 2", WIDE, {2, 5}, {6, 5}, {"", "", "", "", "..PPPP", "..PPPP"}},
        {"vertical width 2", WIDE, {5, 2}, {5, 6}, {"", "", "....PP", "....PP", "....PP", "....PP"}},
        {"dotted width 2 is solid", WIDE_DOTTED, {2, 5}, {6, 5}, {"", "", "", "", "..PPPP", "..PPPP"}},
        {"diagonal width 2", WIDE, {1, 1}, {4, 4}, {".P", ".PP", "..PP", "...P"}},
        {"horizontal width 3",
         Pen{INK, 3, PenStyle::Solid},
         {2, 5},
         {6, 5},
         {"", "", "", "", "..PPPP", "..PPPP", "..PPPP"}},
    };
    for (const Case& c : cases) {
        TestSurface s(8, 8);
        raster::DrawLine(CanvasOf(s), c.pen, c.from, c.to);
        EXPECT_TRUE(CheckPicture(s, Art(8, 8, c.art), c.name));
    }
}

// Draws the same lines on a small canvas and, shifted, into the middle of a large one.
TEST(PlotdrawRasterLine, ClippingKeepsExactlyTheVisiblePixels) {
    // The margin has to exceed the reach of the coordinates. Shifted by 100 they run from 55 to
    // 185, inside the 240 x 230 canvas, so the large picture is drawn without any clipping and can
    // serve as the reference.
    constexpr int32_t W = 40, H = 30, MARGIN = 100;
    // A fixed seed repeats the same lines on each run with the same standard library, which makes
    // a failure reproducible.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int32_t> coordinate(-45, 85);
    // Each pen puts its own demand on clipping. A dotted line must keep counting through its
    // hidden part, and a wide line at y = 30 lies below the canvas yet still lights row 29.
    for (const Pen& pen : {SOLID, DOTTED, WIDE}) {
        TestSurface small(W, H);
        TestSurface large(W + 2 * MARGIN, H + 2 * MARGIN);
        for (int i = 0; i < 300; ++i) {
            const Point a{coordinate(random), coordinate(random)};
            const Point b{coordinate(random), coordinate(random)};
            raster::DrawLine(CanvasOf(small), pen, a, b);
            raster::DrawLine(CanvasOf(large), pen, {a.x + MARGIN, a.y + MARGIN},
                             {b.x + MARGIN, b.y + MARGIN});
        }
        EXPECT_TRUE(CheckPicture(small, large.Crop(MARGIN, MARGIN, W, H),
                                 "clipped lines width " + std::to_string(pen.width)));
    }
}

// Clipping has to find the entry point without rounding: the first line spans 4000000000 columns
// and 2000000000 rows, and a slope only slightly off would miss the origin by whole pixels.
TEST(PlotdrawRasterLine, FarEndpointsKeepTheLineExact) {
    TestSurface s(20, 10);
    const Canvas canvas = CanvasOf(s);
    // Slope 1/2 through the origin: y = x / 2, ties going up.
    raster::DrawLine(canvas, SOLID, {-2 * (FAR / 2), -(FAR / 2)}, {2 * (FAR / 2), FAR / 2});
    std::vector<Point> lit;
    // For x of zero or more, integer division rounds halves down, just as a tie goes up on the
    // canvas: x = 5 is at y = 2.5 and lights row 2.
    for (int32_t x = 0; x < 20; ++x) lit.push_back({x, x / 2});
    EXPECT_TRUE(CheckPicture(s, PictureOf(20, 10, lit), "slope one half"));

    TestSurface edges(20, 10);
    // The span is 2^32 - 1 pixels, the largest that two 32-bit coordinates can give.
    raster::DrawLine(CanvasOf(edges), SOLID, {INT32_MIN, 3}, {INT32_MAX, 3});
    raster::DrawLine(CanvasOf(edges), DOTTED, {5, INT32_MAX}, {5, INT32_MIN});
    // A steep wide line grows to the left, and its columns end at -1 at the latest, so column 0
    // stays untouched.
    raster::DrawLine(CanvasOf(edges), WIDE, {-FAR, -FAR}, {-1, FAR});  // wholly left of the canvas
    std::vector<Point> expected;
    for (int32_t x = 0; x < 20; ++x) expected.push_back({x, 3});
    // The dotted column counts its pattern from y = 2^31 - 1 going up: 2^31 - 1 - y steps in.
    for (int32_t y = 0; y < 10; ++y) {
        // With runs of three the cycle is six, and 2^31 - 1 leaves remainder 1. Row 0 is therefore
        // lit at step 1 and row 1 at step 0 of a run, rows 2 to 4 fall in the gap, and rows 5 to 7
        // are lit again. Row 3 is lit anyway by the horizontal line.
        if ((int64_t(INT32_MAX) - y) % (2 * raster::DOT_RUN) < raster::DOT_RUN) expected.push_back({5, y});
    }
    EXPECT_TRUE(CheckPicture(edges, PictureOf(20, 10, expected), "whole row and column"));
}

// Holds the batch calls to the result of drawing their lines one at a time, whatever shortcuts
// they take. For the polyline this fixes the joints: each line leaves its end dark, the next one
// lights it as its start, and the final point stays dark. A dotted pattern starts afresh at each
// corner.
TEST(PlotdrawRasterLine, BatchesDrawWhatTheirLinesDraw) {
    std::mt19937 random(5);
    struct Case {
        const char* name;
        Pen pen;
        int32_t low, high;  // coordinate range: wholly on the 40 x 30 canvas, or reaching off it
    };
    // The range 0 to 29 is set by the height of 30. Even so, a wide line with an end at 0 can
    // reach row or column -1, so endpoints on the canvas do not mean that the whole line is.
    const Case cases[] = {{"on the canvas", SOLID, 0, 29},
                          {"reaching off the canvas", SOLID, -20, 60},
                          {"dotted", DOTTED, 0, 29},
                          {"wide", WIDE, 0, 29}};
    for (const Case& c : cases) {
        std::uniform_int_distribution<int32_t> coordinate(c.low, c.high);
        std::vector<Point> points(200);
        for (Point& p : points) p = {coordinate(random), coordinate(random)};
        TestSurface joined(40, 30), separate(40, 30);
        raster::DrawPolyline(CanvasOf(joined), c.pen, points.data(), points.size());
        // 200 points make 199 lines; starting at 1 pairs each point with the one before it.
        for (size_t k = 1; k < points.size(); ++k)
            raster::DrawLine(CanvasOf(separate), c.pen, points[k - 1], points[k]);
        EXPECT_TRUE(CheckPicture(joined, separate.Pixels(), c.name));
    }
    struct Columns {
        const char* name;
        Pen pen;
        std::vector<int32_t> columns;
        int32_t top, bottom;
    };
    // The columns include both edges, 0 and 39, their neighbours just outside, -1 and 40, and 5
    // twice. When top is larger than bottom the lines run upwards: from 25 to -4 the dots count
    // from row 25, and row -4 is the end left out. A wide column at 0 also covers column -1, which
    // must not wrap to the right edge of the row above.
    const Columns columnCases[] = {
        {"dotted columns", DOTTED, {-1, 0, 5, 17, 39, 40, 5}, 2, 27},
        {"columns off the top and bottom", SOLID, {3, 9}, -7, 45},
        {"columns drawn upwards", DOTTED, {3, 9}, 25, -4},
        {"wide columns", WIDE, {0, 12}, 4, 9},
    };
    for (const Columns& c : columnCases) {
        TestSurface batch(40, 30), separate(40, 30);
        raster::DrawVerticalLines(CanvasOf(batch), c.pen, c.columns.data(), c.columns.size(), c.top,
                                  c.bottom);
        for (int32_t x : c.columns) raster::DrawLine(CanvasOf(separate), c.pen, {x, c.top}, {x, c.bottom});
        EXPECT_TRUE(CheckPicture(batch, separate.Pixels(), c.name));
    }

    TestSurface dots(8, 8);
    // The last three points each lie one step beyond an edge. Checking only the index into the 64
    // pixels would not be enough: (-1, 3) is index 23, which is pixel (7, 2), and (8, 3) is index
    // 32, which is pixel (0, 4).
    const Point at[] = {{1, 1}, {7, 7}, {-1, 3}, {3, 8}, {8, 3}};
    raster::DrawPixels(CanvasOf(dots), INK, at, 5);
    EXPECT_TRUE(CheckPicture(dots, PictureOf(8, 8, {{1, 1}, {7, 7}}), "pixels"));
}

// Covers two ways of being empty: a size without a buffer, and a buffer with no rows.
TEST(PlotdrawRasterLine, CanvasWithoutPixelsTakesNothing) {
    const Canvas none{nullptr, 10, 10};
    raster::DrawLine(none, SOLID, {0, 0}, {5, 5});
    uint32_t pixel = BACKGROUND;
    // Backed by one real pixel, so that a write to the first position shows up in the final
    // comparison.
    const Canvas flat{&pixel, 1, 0};
    raster::DrawLine(flat, SOLID, {0, 0}, {5, 0});
    const Point triangle[] = {{0, 0}, {5, 0}, {0, 5}};
    raster::FillPolygon(flat, INK, triangle, 3);
    raster::DrawPie(flat, SOLID, FILL, Box{0, 0, 5, 5}, {5, 0}, {0, 5});
    EXPECT_EQ(pixel, BACKGROUND);
}

// Left and top edges belong to the shape, right and bottom edges do not. The rectangle from (1, 1)
// to (5, 4) lights columns 1 to 4 and rows 1 to 3. In the triangle, row 1 runs from x = 2 to the
// slope at x = 3 and lights one pixel, while row 0 has no width and stays empty. Listing the
// corners in the other direction gives the same picture.
TEST(PlotdrawRasterPolygon, FillsTopLeftInclusiveWithoutOutline) {
    struct Case {
        const char* name;
        std::vector<Point> corners;
        std::vector<std::string> art;
    };
    const Case cases[] = {
        {"rectangle", {{1, 1}, {5, 1}, {5, 4}, {1, 4}}, {"", ".PPPP", ".PPPP", ".PPPP"}},
        // The position marker's shape: a triangle pointing right at (6, 4) with half size 4.
        {"right-pointing triangle",
         {{6, 4}, {2, 0}, {2, 8}},
         {"", "..P", "..PP", "..PPP", "..PPPP", "..PPP", "..PP", "..P"}},
        {"clockwise or not", {{1, 4}, {5, 4}, {5, 1}, {1, 1}}, {"", ".PPPP", ".PPPP", ".PPPP"}},
    };
    for (const Case& c : cases) {
        TestSurface s(10, 10);
        raster::FillPolygon(CanvasOf(s), INK, c.corners.data(), c.corners.size());
        EXPECT_TRUE(CheckPicture(s, Art(10, 10, c.art), c.name));
    }
}

// Under the alternate rule a pixel is inside when an odd number of edges lies to its left. The
// middle of the star has two edges on each side and stays open.
TEST(PlotdrawRasterPolygon, AlternateRuleLeavesTheStarsCentreOpen) {
    TestSurface s(21, 21);
    const Point star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    raster::FillPolygon(CanvasOf(s), INK, star, 5);
    // Row 8 crosses the edges at x = 1.33, 7.47, 12.53 and 18.67.
    PixelExpectations e;
    for (int32_t x = 0; x < 21; ++x) {
        // The spans cover whole pixels between the first and second crossing and between the third
        // and fourth: 1.33 to 7.47 gives 2 to 7, and 12.53 to 18.67 gives 13 to 18.
        const bool inside = (x >= 2 && x <= 7) || (x >= 13 && x <= 18);
        if (inside)
            e.Is(x, 8, INK, "arm");
        else
            e.IsNot(x, 8, INK, "outside or centre");
    }
    // At row 3 the arm reaches only from 9.05 to 10.95, so x = 10 is its single pixel.
    e.Is(10, 3, INK, "top arm");
    // At row 11 the crossings are 5.33, 6.53, 13.47 and 14.67, which leaves x = 10 between the
    // second and the third.
    e.IsNot(10, 11, INK, "centre");
    EXPECT_TRUE(CheckPixels(s, e, "star"));
}

TEST(PlotdrawRasterPolygon, ClippingKeepsExactlyTheVisiblePixels) {
    constexpr int32_t W = 40, H = 30, MARGIN = 100;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(-45, 85);
    TestSurface small(W, H);
    TestSurface large(W + 2 * MARGIN, H + 2 * MARGIN);
    for (int i = 0; i < 60; ++i) {
        Point corners[4];
        Point shifted[4];
        for (int k = 0; k < 4; ++k) {
            corners[k] = {coordinate(random), coordinate(random)};
            // The shifted corners lie between 55 and 185, inside the large canvas, so only the
            // small picture is clipped. The corners come in random order, and many of the shapes
            // may cross themselves.
            shifted[k] = {corners[k].x + MARGIN, corners[k].y + MARGIN};
        }
        // A different grey for each polygon, 0x010101 to 0x3C3C3C, lets the comparison see where a
        // later one ends on top of an earlier one.
        const uint32_t color = 0x010101u * static_cast<uint32_t>(i + 1);
        raster::FillPolygon(CanvasOf(small), color, corners, 4);
        raster::FillPolygon(CanvasOf(large), color, shifted, 4);
    }
    EXPECT_TRUE(CheckPicture(small, large.Crop(MARGIN, MARGIN, W, H), "clipped polygons"));

    TestSurface far(20, 10);
    // Two sides lie 4000000000 pixels apart and the bottom is far below, so within the canvas only
    // the top edge at row 5 shows.
    const Point band[] = {{-FAR, 5}, {FAR, 5}, {FAR, FAR}, {-FAR, FAR}};
    raster::FillPolygon(CanvasOf(far), INK, band, 4);
    // Five background rows, then five rows lit across all 20 columns.
    std::vector<std::string> art(5, "");
    art.insert(art.end(), 5, std::string(20, 'P'));
    EXPECT_TRUE(CheckPicture(far, Art(20, 10, art), "far corners"));
}

// Box (0, 0)-(10, 10): a circle of diameter 10 touching all four sides of its box.
const std::vector<std::string> CIRCLE_10 = {
    "...PPPP...", ".PPBBBBPP.", ".PBBBBBBP.", "PBBBBBBBBP", "PBBBBBBBBP",
    "PBBBBBBBBP", "PBBBBBBBBP", ".PBBBBBBP.", ".PPBBBBPP.", "...PPPP...",
};

// The outline stays inside the box and leaves out its right and bottom coordinates: the box (0,
// 0)-(10, 10) lights columns and rows 0 to 9. A box one pixel wide is all outline with no room for
// the brush, and one without width has no pixels at all.
TEST(PlotdrawRasterEllipse, FullEllipseFillsItsBoxUnderAThinOutline) {
    struct Case {
        const char* name;
        Box box;
        std::vector<std::string> art;
    };
    const Case cases[] = {
        {"circle of even size", {0, 0, 10, 10}, CIRCLE_10},
        {"box given inverted", {10, 10, 0, 0}, CIRCLE_10},
        {"ellipse of odd size",
         {1, 1, 10, 6},
         {"", "...PPPPP", ".PPBBBBBPP", ".PBBBBBBBP", ".PPBBBBBPP", "...PPPPP"}},
        {"one pixel wide", {2, 1, 3, 5}, {"", "..P", "..P", "..P", "..P"}},
        {"no width draws nothing", {2, 1, 2, 5}, {}},
    };
    for (const Case& c : cases) {
        TestSurface s(12, 12);
        // Equal start and end radials mean the whole ellipse, and no closing line is drawn across
        // it.
        raster::DrawChord(CanvasOf(s), SOLID, FILL, c.box, {3, 3}, {3, 3});
        EXPECT_TRUE(CheckPicture(s, Art(12, 12, c.art), c.name));
    }
}

// Box (0, 0)-(11, 11) has its centre on pixel (5, 5); radials along the axes.
constexpr Box BOX_11{0, 0, 11, 11};
// These lie far outside the box because a radial only gives a direction from the centre; the arc
// ends where that direction meets the outline. Rows count downwards, so up is a negative y.
constexpr Point RIGHT{100, 5}, UP{5, -100}, LEFT{-100, 5};

// Swapping the radials gives the other part of the circle, not the same arc backwards. Both end
// pixels belong to an arc: right to up lights 8 pixels and up to right 22, together two more than
// the outline's 28, because (10, 5) and (5, 0) are in both.
TEST(PlotdrawRasterEllipse, ArcsPiesAndChordsRunCounterclockwise) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing; it lets one
        // table mix arcs, pies and chords.
        void (*draw)(const Canvas&);
        std::vector<std::string> art;
    };
    // The pie closes through the centre pixel (5, 5), the chord straight along row 5, and both
    // closing lines use the pen. The wide arc keeps the thin outline as its outer ring and adds
    // the second pixel on the inside, so it does not leave the box.
    const Case cases[] = {
        {"arc right to up",
         [](const Canvas& c) { raster::DrawArc(c, SOLID, BOX_11, RIGHT, UP); },
         {".....PPP", "........P", ".........P", "..........P", "..........P", "..........P"}},
        {"arc up to right: the other three quarters",
         [](const Canvas& c) { raster::DrawArc(c, SOLID, BOX_11, UP, RIGHT); },
         {"...PPP", "..P", ".P", "P", "P", "P.........P", "P.........P", "P.........P", ".P.......P",
          "..P.....P", "...PPPPP"}},
        {"pie right to up",
         [](const Canvas& c) { raster::DrawPie(c, SOLID, FILL, BOX_11, RIGHT, UP); },
         {".....PPP", ".....PBBP", ".....PBBBP", ".....PBBBBP", ".....PBBBBP", ".....PPPPPP"}},
        {"chord right to left: the upper half",
         [](const Canvas& c) { raster::DrawChord(c, SOLID, FILL, BOX_11, RIGHT, LEFT); },
         {"...PPPPP", "..PBBBBBP", ".PBBBBBBBP", "PBBBBBBBBBP", "PBBBBBBBBBP", "PPPPPPPPPPP"}},
        {"width 2 thickens inwards",
         [](const Canvas& c) { raster::DrawArc(c, WIDE, BOX_11, RIGHT, RIGHT); },
         {"...PPPPP", "..PPPPPPP", ".PP.....PP", "PP.......PP", "PP.......PP", "PP.......PP", "PP.......PP",
          "PP.......PP", ".PP.....PP", "..PPPPPPP", "...PPPPP"}},
    };
    for (const Case& c : cases) {
        TestSurface s(12, 12);
        c.draw(CanvasOf(s));
        EXPECT_TRUE(CheckPicture(s, Art(12, 12, c.art), c.name));
    }
}

// The pattern follows the outline pixel by pixel as one sequence. It must not restart where the
// curve changes from steep to shallow, which the gap from (9, 2) to (7, 0) checks.
TEST(PlotdrawRasterEllipse, DottedOutlineIsPatternedFromTheStartRadial) {
    TestSurface s(12, 12);
    raster::DrawArc(CanvasOf(s), DOTTED, BOX_11, RIGHT, RIGHT);
    // Counterclockwise from the right: three on, three off, three on...
    PixelExpectations e;
    for (const Point p : {Point{10, 5}, Point{10, 4}, Point{10, 3}}) e.Is(p.x, p.y, INK, "first run");
    for (const Point p : {Point{9, 2}, Point{8, 1}, Point{7, 0}}) e.IsNot(p.x, p.y, INK, "first gap");
    for (const Point p : {Point{6, 0}, Point{5, 0}, Point{4, 0}}) e.Is(p.x, p.y, INK, "second run");
    EXPECT_TRUE(CheckPixels(s, e, "dotted circle"));
    // The outline has 28 pixels: runs start at 0, 6, 12, 18 and 24.
    int lit = 0;
    for (uint32_t p : s.Pixels()) lit += p == INK;
    // Five runs of three. The last covers pixels 24 to 26, and pixel 27 is a gap just before the
    // start.
    EXPECT_EQ(lit, 15);
}

TEST(PlotdrawRasterEllipse, ClippingKeepsExactlyTheVisiblePixels) {
    constexpr int32_t W = 40, H = 30, MARGIN = 100;
    std::mt19937 random(99);
    // Shifted, the boxes lie between 60 and 180 and fit the large canvas whole. The corners are
    // drawn independently, so a box may be inverted or have no width or height.
    std::uniform_int_distribution<int32_t> coordinate(-40, 80);
    // Radials may lie far off both canvases, since they only set directions.
    std::uniform_int_distribution<int32_t> radial(-200, 200);
    for (const Pen& pen : {SOLID, DOTTED, WIDE}) {
        TestSurface small(W, H);
        TestSurface large(W + 2 * MARGIN, H + 2 * MARGIN);
        for (int i = 0; i < 45; ++i) {
            const Box box{coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
            const Box moved{box.left + MARGIN, box.top + MARGIN, box.right + MARGIN, box.bottom + MARGIN};
            const Point start{radial(random), radial(random)};
            const Point end{radial(random), radial(random)};
            // The radials have to move with the box: their direction is taken from its centre, and
            // left in place they would cut out a different arc.
            const Point movedStart{start.x + MARGIN, start.y + MARGIN};
            const Point movedEnd{end.x + MARGIN, end.y + MARGIN};
            // Multiples up to 45 keep the bytes from carrying into each other (3 * 45 = 135), so
            // each shape gets a colour of its own.
            const uint32_t brush = 0x010203u * static_cast<uint32_t>(i + 1);
            // Gives each of the three shapes 15 turns per pen.
            switch (i % 3) {
                case 0:
                    raster::DrawArc(CanvasOf(small), pen, box, start, end);
                    raster::DrawArc(CanvasOf(large), pen, moved, movedStart, movedEnd);
                    break;
                case 1:
                    raster::DrawPie(CanvasOf(small), pen, brush, box, start, end);
                    raster::DrawPie(CanvasOf(large), pen, brush, moved, movedStart, movedEnd);
                    break;
                default:
                    raster::DrawChord(CanvasOf(small), pen, brush, box, start, end);
                    raster::DrawChord(CanvasOf(large), pen, brush, moved, movedStart, movedEnd);
                    break;
            }
        }
        EXPECT_TRUE(CheckPicture(small, large.Crop(MARGIN, MARGIN, W, H),
                                 "clipped ellipses " +
                                     std::string(pen.style == PenStyle::Dotted ? "dotted" : "solid") +
                                     " width " + std::to_string(pen.width)));
    }
}

// The boxes are up to 2^32 - 1 pixels across, so their size alone exceeds 32 bits, and its square
// needs far more.
TEST(PlotdrawRasterEllipse, FarBoxesDrawTheirVisiblePart) {
    TestSurface s(20, 10);
    // A very tall ellipse whose widest part spans the canvas: its sides are the outline.
    raster::DrawChord(CanvasOf(s), SOLID, FILL, Box{0, -FAR, 20, FAR}, {0, 0}, {0, 0});
    // Ten rows around the centre of an ellipse this tall are too few for its sides to move by a
    // pixel, so the outline stays in columns 0 and 19.
    std::vector<std::string> art(10, "P" + std::string(18, 'B') + "P");
    EXPECT_TRUE(CheckPicture(s, Art(20, 10, art), "tall ellipse"));

    TestSurface whole(20, 10);
    // The centre lies half a pixel from the canvas corner, yet the expected picture has no radius
    // lines: with equal radials the pie is the whole ellipse. The dotted outline is far away on
    // all sides.
    raster::DrawPie(CanvasOf(whole), DOTTED, FILL, Box{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0},
                    {0, 0});
    EXPECT_TRUE(CheckPicture(whole, std::vector<uint32_t>(200, FILL), "canvas inside a huge ellipse"));
}

}  // namespace

}  // namespace vireo::test
