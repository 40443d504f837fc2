// Records that do not fit their surface: a plot area partly or wholly off the surface draws what
// falls inside, exactly as a surface large enough would show it, and nothing is ever written
// outside the pixel buffer, whatever the record holds.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "PixelCheck.h"
#include "plotdraw.h"

namespace vireo::test {

namespace {

constexpr int32_t POINTS = 500;

std::vector<int32_t> Wave(int32_t phase) {
    std::vector<int32_t> v(1200);
    for (int32_t i = 0; i < 1200; ++i) v[i] = (i * 7 + phase) % 300 - 20;  // crosses both limits
    return v;
}

GraphRecord Screen(int32_t width, int32_t height, int32_t margin) {
    GraphRecord r{};
    r.width = width;
    r.height = height;
    r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = margin;
    r.sampleStep = 1;
    r.traceColor = 1;
    return r;
}

// Everything the screens draw, in the order the screen refresh draws it.
void DrawScreen(PlotSurface* s, const GraphRecord& r, const std::vector<int32_t>& a,
                const std::vector<int32_t>& b) {
    graph_gride(s, &r);
    graph_gride_3(s, &r);
    graph_gride_1(s, &r, 40, 230, 3);
    graph_sin(s, &r, a.data());
    GraphRecord dots = r;
    dots.dotMode = 1;
    dots.traceColor = 2;
    graph_sin(s, &dots, b.data());
    graph_sin_x_y(s, &r, a.data(), b.data());
}

TEST(PlotdrawRecordSafety, SmallerSurfaceShowsTheSameTopLeftPart) {
    const std::vector<int32_t> a = Wave(0), b = Wave(90);
    const GraphRecord r = Screen(500, 400, 10);
    TestSurface whole(500, 400);
    DrawScreen(whole.Surface(), r, a, b);
    for (const auto& size : {std::pair{230, 170}, std::pair{5, 399}, std::pair{499, 3}}) {
        TestSurface part(size.first, size.second);
        DrawScreen(part.Surface(), r, a, b);
        EXPECT_TRUE(
            CheckPicture(part, whole.Crop(0, 0, size.first, size.second),
                         "screen on " + std::to_string(size.first) + "x" + std::to_string(size.second)));
    }

    const GraphRecord knob = [] {
        GraphRecord k{};
        k.width = k.height = 65;
        k.marginLeft = k.marginTop = 6;
        return k;
    }();
    TestSurface wholeKnob(65, 65);
    graph_knob(wholeKnob.Surface(), &knob, 37);
    TestSurface partKnob(40, 30);
    graph_knob(partKnob.Surface(), &knob, 37);
    EXPECT_TRUE(CheckPicture(partKnob, wholeKnob.Crop(0, 0, 40, 30), "knob on 40x30"));
}

TEST(PlotdrawRecordSafety, PlotAreaPartlyLeftOfAndAboveTheSurface) {
    // Margins of -100 and +100 put a 300 x 200 plot area 100 pixels left of and above the origin.
    // The surface shows what a large surface shows of the same plot area placed at (0, 0), seen
    // from (100, 100).
    const std::vector<int32_t> a = Wave(3), b = Wave(77);
    GraphRecord shifted = Screen(300, 200, 0);
    shifted.marginLeft = shifted.marginTop = -100;
    shifted.marginRight = shifted.marginBottom = 100;
    TestSurface visible(200, 100);
    DrawScreen(visible.Surface(), shifted, a, b);

    GraphRecord placed = Screen(500, 400, 0);
    placed.marginRight = placed.marginBottom = 200;
    TestSurface large(500, 400);
    DrawScreen(large.Surface(), placed, a, b);
    EXPECT_TRUE(CheckPicture(visible, large.Crop(100, 100, 200, 100), "plot area partly off the surface"));
}

TEST(PlotdrawRecordSafety, ExtremeRecordsNeverWriteOutsideTheSurface) {
    const int32_t extremes[] = {INT_MIN, INT_MIN + 1, -1000000, -1,          0,      1,
                                7,       400,         1000000,  INT_MAX - 1, INT_MAX};
    const std::vector<int32_t> a = Wave(11), b = Wave(200);
    std::vector<int32_t> wild(1200);
    for (size_t i = 0; i < wild.size(); ++i) wild[i] = extremes[i % std::size(extremes)];

    int records = 0;
    for (const int32_t size : extremes) {
        for (const int32_t margin : extremes) {
            for (const int32_t step : {0, 1, 3, -7, INT_MIN}) {
                GraphRecord r{};
                r.width = size;
                r.height = size ^ 0x55;
                r.marginLeft = margin;
                r.marginRight = ~margin;
                r.marginTop = margin / 3;
                r.marginBottom = size;
                r.sampleStep = step;
                r.traceColor = 0;
                r.dotMode = step & 1;
                TestSurface s(61, 47);
                DrawScreen(s.Surface(), r, a, wild);
                graph_sin(s.Surface(), &r, wild.data());
                graph_sin_x_y(s.Surface(), &r, wild.data(), a.data());
                graph_knob(s.Surface(), &r, margin);
                graph_knob_get_angel(size, margin, &r);
                ASSERT_TRUE(s.GuardsIntact()) << "size " << size << " margin " << margin << " step " << step;
                ++records;
            }
        }
    }
    EXPECT_EQ(records, 11 * 11 * 5);
}

TEST(PlotdrawRecordSafety, SurfaceWithoutPixelsTakesNothing) {
    const GraphRecord r = Screen(500, 400, 10);
    const std::vector<int32_t> a = Wave(0);
    PlotSurface none{};
    none.width = 500;
    none.height = 400;
    DrawScreen(&none, r, a, a);
    EXPECT_EQ(graph_knob(&none, &r, 50), 1);
    EXPECT_EQ(none.pixels, nullptr);
}

}  // namespace

}  // namespace vireo::test
