// The pictures drawn for high-resolution screens: the record's geometry times the scale, lines and
// dots one record pixel wide, and at scale 1 exactly the record's own picture.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PixelCheck.h"
#include "plotdraw.h"

namespace vireo::test {

namespace {

// The tests below look for WHITE where a record's traceColor is 0 and for MAGENTA where it is 1.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t MAGENTA = 0xFF00FF;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t LIGHT_GREY = 0xD2D2D2;
constexpr uint32_t DARK_GREY = 0x787878;

// A sine between 8 and 248 that repeats about every 126 samples, with each seventh sample raised
// by 300. The spikes give the trace long steep strokes beside its gentle slopes.
std::vector<int32_t> Wave(int32_t phase) {
    std::vector<int32_t> v(1200);
    for (int32_t i = 0; i < 1200; ++i)
        v[i] = static_cast<int32_t>(128 + 120 * std::sin((i + phase) * 0.05)) + (i % 7 == 0 ? 300 : 0);
    return v;
}

// Starting from zeros matters: dotMode and traceColor stay 0 unless a test sets them.
GraphRecord Screen(int32_t width, int32_t height, int32_t margin) {
    GraphRecord r{};
    r.width = width;
    r.height = height;
    r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = margin;
    r.sampleStep = 1;
    return r;
}

GraphRecord Knob() {
    GraphRecord r{};
    r.width = r.height = 65;
    r.marginLeft = r.marginTop = 6;
    return r;
}

// Everything the screens and knobs draw, unscaled (scale 0) or through the scaled calls.
void DrawAll(PlotSurface* s, const GraphRecord& r, const std::vector<int32_t>& a,
             const std::vector<int32_t>& b, double scale) {
    // Scale 0 is only a marker for the unscaled calls and is not passed on. The test of rejected
    // scales must therefore call the scaled functions directly.
    const bool scaled = scale != 0;
    // Copies leave the caller's record unchanged and give the line, the dots and the x-y trace
    // separate trace colours, so a mix-up between them changes the picture.
    GraphRecord trace = r;
    trace.traceColor = 0;
    GraphRecord dots = r;
    dots.dotMode = 1;
    dots.traceColor = 1;
    GraphRecord xy = r;
    xy.traceColor = 2;
    if (scaled) {
        graph_gride_scaled(s, &r, scale);
        graph_gride_3_scaled(s, &r, scale);
        graph_gride_1_scaled(s, &r, 40, 230, 3, scale);
        graph_sin_scaled(s, &trace, a.data(), scale);
        graph_sin_scaled(s, &dots, b.data(), scale);
        graph_sin_x_y_scaled(s, &xy, a.data(), b.data(), scale);
    } else {
        graph_gride(s, &r);
        graph_gride_3(s, &r);
        graph_gride_1(s, &r, 40, 230, 3);
        graph_sin(s, &trace, a.data());
        graph_sin(s, &dots, b.data());
        graph_sin_x_y(s, &xy, a.data(), b.data());
    }
}

void DrawKnob(PlotSurface* s, int32_t position, double scale) {
    // The knob takes these from the surface and not from the record. The two colours differ from
    // the named ones above, which lets a later test count their pixels separately.
    s->penColor = 0x102030;
    s->brushColor = 0x405060;
    s->penWidth = 1;
    const GraphRecord r = Knob();
    if (scale != 0)
        graph_knob_scaled(s, &r, position, scale);
    else
        graph_knob(s, &r, position);
}

// The picture with every pixel made a k x k block.
std::vector<uint32_t> PixelDoubled(const TestSurface& s, int32_t k) {
    // Works for any whole k of at least 1, not only 2. Integer division maps a block back to its
    // source pixel: with k = 3, columns 6 to 8 all read column 2.
    std::vector<uint32_t> out(static_cast<size_t>(s.Width() * k) * (s.Height() * k));
    for (int32_t y = 0; y < s.Height() * k; ++y)
        for (int32_t x = 0; x < s.Width() * k; ++x)
            out[static_cast<size_t>(y) * s.Width() * k + x] = s.At(x / k, y / k);
    return out;
}

int64_t Count(const TestSurface& s, uint32_t color) {
    int64_t n = 0;
    for (uint32_t p : s.Pixels()) n += p == color;
    return n;
}

// Runs the same drawing through both sets of calls and expects equal pixels. The records cover a
// sample step above 1, a plot area that starts left of and above the surface, unequal margins, and
// sizes at the limits of 32 bits.
TEST(PlotdrawScaled, ScaleOneIsTheRecordsOwnPicture) {
    const std::vector<int32_t> a = Wave(0), b = Wave(90);
    GraphRecord stepped = Screen(500, 400, 10);
    stepped.sampleStep = 3;
    GraphRecord offSurface = Screen(300, 200, 0);
    offSurface.marginLeft = offSurface.marginTop = -100;
    GraphRecord odd = Screen(333, 211, 7);
    odd.marginRight = 13;
    for (const GraphRecord& r :
         {Screen(500, 400, 10), stepped, offSurface, odd, Screen(INT_MAX, INT_MIN, -5)}) {
        // Smaller than the 500 x 400 records, so the comparison includes pictures cut at the right
        // and bottom.
        TestSurface plain(420, 330), scaled(420, 330);
        DrawAll(plain.Surface(), r, a, b, 0);
        DrawAll(scaled.Surface(), r, a, b, 1.0);
        EXPECT_TRUE(CheckPicture(scaled, plain.Pixels(), "screen " + std::to_string(r.width)));
    }
    // Both ends of the knob's travel and one position between them.
    for (const int32_t position : {0, 37, 100}) {
        TestSurface plain(65, 65), scaled(65, 65);
        DrawKnob(plain.Surface(), position, 0);
        DrawKnob(scaled.Surface(), position, 1.0);
        EXPECT_TRUE(CheckPicture(scaled, plain.Pixels(), "knob " + std::to_string(position)));
    }
}

// A plot area of 400 x 320 has divisions and ticks on whole pixels: its grids, axes and dotted
// lines drawn at a whole scale are the record's own picture with every pixel a block. (The markers
// in the left margin are not: their slopes are drawn finer.)
TEST(PlotdrawScaled, GridsOnWholePixelsAreTheRecordsGridMagnified) {
    const GraphRecord r = Screen(420, 340, 10);
    for (const int32_t k : {2, 3}) {
        TestSurface plain(420, 340), scaled(420 * k, 340 * k);
        graph_gride(plain.Surface(), &r);
        graph_gride_3(plain.Surface(), &r);
        graph_gride_1(plain.Surface(), &r, 100, 200, 3);
        graph_gride_scaled(scaled.Surface(), &r, k);
        graph_gride_3_scaled(scaled.Surface(), &r, k);
        graph_gride_1_scaled(scaled.Surface(), &r, 100, 200, 3, k);
        // The left margin holds the markers, which are not plain blocks, so the comparison starts
        // where the plot area does.
        const int32_t plotLeft = 10 * k;
        // CheckPicture compares a whole surface, so the part to the right of the margin is copied
        // into one of its own.
        TestSurface plotArea(scaled.Width() - plotLeft, scaled.Height());
        for (int32_t y = 0; y < plotArea.Height(); ++y)
            for (int32_t x = 0; x < plotArea.Width(); ++x)
                plotArea.Surface()->pixels[static_cast<size_t>(y) * plotArea.Width() + x] =
                    scaled.At(x + plotLeft, y);
        // Has to be filled in the same row order and with the same columns left out as plotArea,
        // or the pixels would not line up.
        std::vector<uint32_t> expected;
        const std::vector<uint32_t> doubled = PixelDoubled(plain, k);
        for (int32_t y = 0; y < scaled.Height(); ++y)
            for (int32_t x = plotLeft; x < scaled.Width(); ++x)
                expected.push_back(doubled[static_cast<size_t>(y) * scaled.Width() + x]);
        EXPECT_TRUE(CheckPicture(plotArea, expected, "grids x" + std::to_string(k)));
        // Two blank pictures would also match each other; these counts show that the grids were
        // really drawn.
        EXPECT_GT(Count(scaled, WHITE), 0);
        EXPECT_GT(Count(scaled, MAGENTA), 0);
    }
}

// A trace drawn at scale 2 takes its positions at device resolution: the one-pixel line that a
// record of twice the size draws, widened to two device pixels (down or right of it), never the
// record's own trace pixel-doubled.
TEST(PlotdrawScaled, TraceAtScaleTwoIsSharpNotPixelDoubled) {
    const std::vector<int32_t> a = Wave(17);
    GraphRecord r = Screen(500, 400, 10);
    r.traceColor = 0;
    // Twice the size and twice the margin put the plot area exactly where scale 2 puts that of r.
    GraphRecord twice = Screen(1000, 800, 20);
    twice.traceColor = 0;
    TestSurface scaled(1000, 800), thin(1000, 800), plain(500, 400);
    graph_sin_scaled(scaled.Surface(), &r, a.data(), 2.0);
    graph_sin(thin.Surface(), &twice, a.data());
    graph_sin(plain.Surface(), &r, a.data());

    int64_t lit = 0;
    for (int32_t y = 0; y < 800; ++y) {
        for (int32_t x = 0; x < 1000; ++x) {
            // The comparison goes both ways. Here each pixel of the thin line must be lit in the
            // scaled picture; below, each lit pixel must be on the thin line or directly below or
            // right of it.
            if (thin.At(x, y) == WHITE) {
                EXPECT_EQ(scaled.At(x, y), WHITE) << "thin line at " << x << ", " << y;
            }
            if (scaled.At(x, y) != WHITE) continue;
            ++lit;
            const bool nearThin = thin.At(x, y) == WHITE || (y > 0 && thin.At(x, y - 1) == WHITE) ||
                                  (x > 0 && thin.At(x - 1, y) == WHITE);
            EXPECT_TRUE(nearThin) << "stray pixel at " << x << ", " << y;
        }
    }
    // Widening would double the count, but pixels overlap where the line steps, so a tenth less is
    // accepted: a thin line of 1000 pixels needs more than 1800.
    EXPECT_GT(lit, 2 * Count(thin, WHITE) * 9 / 10);
    EXPECT_NE(scaled.Pixels(), PixelDoubled(plain, 2));
    // Pixel-doubled, every aligned 2 x 2 block is one colour; here many along the trace are not.
    int64_t mixed = 0;
    // Steps of two visit each aligned block once. Both sides are even, so x + 1 and y + 1 stay on
    // the surface.
    for (int32_t y = 0; y < 800; y += 2)
        for (int32_t x = 0; x < 1000; x += 2)
            mixed += !(scaled.At(x, y) == scaled.At(x + 1, y) && scaled.At(x, y) == scaled.At(x, y + 1) &&
                       scaled.At(x, y) == scaled.At(x + 1, y + 1));
    EXPECT_GT(mixed, 200);
}

// Lines and dots are one record pixel wide, rounded to whole device pixels.
TEST(PlotdrawScaled, LinesAndDotsKeepTheWidthOfOneRecordPixel) {
    struct Case {
        double scale;
        int32_t width;
    };
    // Equal samples make the trace one level line, so counting down a single column measures its
    // thickness.
    const std::vector<int32_t> flat(1200, 128);
    // The width is the scale rounded to the nearest whole number, with halves going up: 1.25 gives
    // 1 and 1.5 gives 2.
    for (const Case c : {Case{1.25, 1}, Case{1.5, 2}, Case{2, 2}, Case{3, 3}}) {
        GraphRecord r = Screen(200, 100, 0);
        r.traceColor = 1;
        const int32_t w = static_cast<int32_t>(std::lround(200 * c.scale));
        const int32_t h = static_cast<int32_t>(std::lround(100 * c.scale));
        TestSurface line(w, h);
        graph_sin_scaled(line.Surface(), &r, flat.data(), c.scale);
        int32_t rows = 0;
        // The middle column keeps clear of the ends of the trace.
        for (int32_t y = 0; y < h; ++y) rows += line.At(w / 2, y) == MAGENTA;
        EXPECT_EQ(rows, c.width) << "trace at " << c.scale;

        // The same record in dot mode, on a new surface so that the line's pixels are not counted
        // with the dots.
        r.dotMode = 1;
        TestSurface dots(w, h);
        graph_sin_scaled(dots.Surface(), &r, flat.data(), c.scale);
        int32_t dotRows = 0;
        for (int32_t y = 0; y < h; ++y) dotRows += dots.At(w / 2, y) == MAGENTA;
        EXPECT_EQ(dotRows, c.width) << "dots at " << c.scale;
    }
}

// The knob's parts keep their places and proportions: at scale 2 each colour covers about four
// times its area, drawn finer than the record's knob pixel-doubled.
TEST(PlotdrawScaled, KnobAtScaleTwoKeepsItsProportions) {
    TestSurface plain(65, 65), scaled(130, 130);
    DrawKnob(plain.Surface(), 37, 0);
    DrawKnob(scaled.Surface(), 37, 2.0);
    for (const uint32_t color : {BLUE, LIGHT_GREY, DARK_GREY, WHITE, 0x102030u, 0x405060u}) {
        // A colour that the plain knob lacks must not appear when scaled. Skipping the rest also
        // avoids dividing by zero.
        if (Count(plain, color) == 0) {
            EXPECT_EQ(Count(scaled, color), 0) << std::hex << color;
            continue;
        }
        // Doubling both directions gives four times the area. The tolerance leaves room for edges
        // that round differently: 100 pixels may become 340 to 460.
        const double ratio = static_cast<double>(Count(scaled, color)) / (4.0 * Count(plain, color));
        EXPECT_NEAR(ratio, 1.0, 0.15) << std::hex << color;
    }
    // Areas alone would also fit a knob that was simply enlarged, so this requires a finer
    // drawing.
    EXPECT_NE(scaled.Pixels(), PixelDoubled(plain, 2));
}

// The calls return 1 although nothing is drawn, so the untouched background is what shows the
// rejection. NaN needs care because each ordered comparison with it is false: a check for scale <=
// 0 or scale > 16 alone would let it through.
TEST(PlotdrawScaled, ScalesOutOfRangeDrawNothing) {
    const std::vector<int32_t> a = Wave(0);
    const GraphRecord r = Screen(100, 80, 5);
    for (const double scale : {0.0, -1.0, 16.5, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()}) {
        TestSurface s(100, 80);
        EXPECT_EQ(graph_gride_scaled(s.Surface(), &r, scale), 1);
        EXPECT_EQ(graph_gride_3_scaled(s.Surface(), &r, scale), 1);
        EXPECT_EQ(graph_gride_1_scaled(s.Surface(), &r, 1, 2, 3, scale), 1);
        EXPECT_EQ(graph_sin_scaled(s.Surface(), &r, a.data(), scale), 1);
        EXPECT_EQ(graph_sin_x_y_scaled(s.Surface(), &r, a.data(), a.data(), scale), 1);
        EXPECT_EQ(graph_knob_scaled(s.Surface(), &r, 50, scale), 1);
        EXPECT_TRUE(
            CheckPicture(s, std::vector<uint32_t>(100 * 80, BACKGROUND), "scale " + std::to_string(scale)));
    }
}

TEST(PlotdrawScaled, ClippedAndExtremeRecordsStayInsideTheSurface) {
    const std::vector<int32_t> a = Wave(5), b = Wave(60);
    for (const double scale : {1.5, 2.0}) {
        // A smaller surface shows the top-left part of the whole picture.
        const GraphRecord r = Screen(500, 400, 10);
        // The odd width of 301 cuts through a block of two device pixels at scale 2, so a widened
        // line can be split by the edge.
        TestSurface whole(750, 600), part(301, 157);
        DrawAll(whole.Surface(), r, a, b, scale);
        DrawAll(part.Surface(), r, a, b, scale);
        EXPECT_TRUE(CheckPicture(part, whole.Crop(0, 0, 301, 157), "part at " + std::to_string(scale)));

        const int32_t extremes[] = {INT_MIN, -1000000, -1, 0, 7, 400, 1000000, INT_MAX};
        for (const int32_t size : extremes) {
            for (const int32_t margin : extremes) {
                // Flipping low bits gives a height that differs from the width but stays just as
                // extreme: 0 becomes 85 and 7 becomes 82.
                GraphRecord e = Screen(size, size ^ 0x55, margin);
                // The complement is defined even for INT_MIN, where a minus sign would overflow.
                // The two side margins always add up to -1.
                e.marginRight = ~margin;
                // Gives a step of 0 or 5 for the margins in this list, so a step of zero is
                // covered too.
                e.sampleStep = margin & 5;
                TestSurface s(61, 47);
                DrawAll(s.Surface(), e, a, b, scale);
                // The margin doubles as the knob position, which takes it far outside 0 to 100.
                graph_knob_scaled(s.Surface(), &e, margin, scale);
                // There is no expected picture for such records; the test only asks that the
                // memory around the pixels is unchanged, and it stops at the first combination
                // that fails.
                ASSERT_TRUE(s.GuardsIntact()) << "size " << size << " margin " << margin << " at " << scale;
            }
        }
    }
}

}  // namespace

}  // namespace vireo::test
