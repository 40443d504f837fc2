// The real vireo program in a real X window (Xvfb) on the simulated instrument: after start-up the
// screens show the signal where its level and timebase put it, and ending the program closes the
// device.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ProgramFixture.h"

namespace {

using namespace vireo::harness;

constexpr double START_SECONDS = 30.0;
constexpr double END_SECONDS = 10.0;
constexpr int64_t FIRST_BLOCKS = 3;
// A few captures more once the screens show, so that the trace has settled.
constexpr int64_t SETTLED_BLOCKS = 10;
constexpr double SCREENS_SECONDS = 30.0;
constexpr double POLL_SECONDS = 0.5;
constexpr uint32_t GRID = 0x646464;  // (100, 100, 100)
constexpr uint32_t WHITE = 0xFFFFFF;

struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    int pixels = 0;
    bool Empty() const { return right < 0; }
};

bool IsBlack(const ScreenPixels& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height && image.At(x, y) == 0;
}

// The bounding box of the grey grid pixels on the black screens (the dotted grid has black
// neighbours; grey elsewhere on the desktop does not): the main screen over the overview strip.
Box GridBox(const ScreenPixels& image) {
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) == GRID && (IsBlack(image, x - 1, y) || IsBlack(image, x + 1, y))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                box.pixels += 1;
            }
    return box;
}

class EndToEndTest : public ProgramTest {
protected:
    // Waits for the screens (past the splash) and returns a screenshot with the grid found.
    ScreenPixels WaitForScreens(Box& grid) {
        ScreenPixels image;
        const double end = MonotonicSeconds() + SCREENS_SECONDS;
        while (MonotonicSeconds() < end) {
            image = x->Screenshot();
            grid = GridBox(image);
            // The scope screens' dotted grids have thousands of grey pixels.
            if (grid.pixels > 2000 && grid.right - grid.left > 200) {
                program->WaitForBlocks(program->Counters().blocksAcknowledged + SETTLED_BLOCKS,
                                       START_SECONDS);
                image = x->Screenshot();
                grid = GridBox(image);
                return image;
            }
            SleepSeconds(POLL_SECONDS);
        }
        return image;
    }
};

TEST_F(EndToEndTest, ScreensShowTheSignalAndEndingClosesTheDevice) {
    // A 10 kHz square wave of 5 V: at 5 V/div it swings one division either side of the centre,
    // and at 10 us/div the overview strip holds exactly one period.
    ASSERT_TRUE(program->Start("a=square,a.freq=10000,a.amp=5,ideal"));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures arrived";
    Box grid;
    const ScreenPixels image = WaitForScreens(grid);
    ASSERT_FALSE(grid.Empty()) << "no scope screen appeared";
    // Grey pixels per row: the main screen's solid centre axis is the fullest row of its upper
    // part; its grid spans four divisions above the axis. The strip lies below the main screen.
    std::vector<int> greyPerRow(static_cast<size_t>(grid.bottom + 1), 0);
    for (int y = grid.top; y <= grid.bottom; ++y)
        for (int column = grid.left; column <= grid.right; ++column)
            greyPerRow[static_cast<size_t>(y)] += image.At(column, y) == GRID;
    auto fullestRow = [&](int from, int to) {
        int best = from;
        for (int y = from; y <= to; ++y)
            if (greyPerRow[static_cast<size_t>(y)] > greyPerRow[static_cast<size_t>(best)]) best = y;
        return best;
    };
    const int height = grid.bottom - grid.top;
    const int mainAxis = fullestRow(grid.top, grid.top + height * 3 / 4);
    const double division = (mainAxis - grid.top) / 4.0;
    const int mainBottom = mainAxis + static_cast<int>(4 * division);
    const int stripTop = mainBottom + 4;
    ASSERT_LT(stripTop, grid.bottom);
    const int stripCentre = fullestRow(stripTop, grid.bottom);

    // The main screen shows the first 5 us after the trigger: the high level, one division above
    // the centre line.
    std::vector<int> rows;
    for (int column = grid.left + 20; column <= grid.right - 20; ++column)
        for (int y = grid.top; y < mainBottom; ++y)
            if (image.At(column, y) == WHITE) rows.push_back(y);
    ASSERT_GT(rows.size(), 100u) << "no trace on the main screen";
    std::nth_element(rows.begin(), rows.begin() + static_cast<long>(rows.size() / 2), rows.end());
    const double level = (mainAxis - rows[rows.size() / 2]) / division;
    EXPECT_GT(level, 0.8);
    EXPECT_LT(level, 1.2);

    // The strip holds one period: high for about half of it, then low. Columns where the trace is
    // only above or only below the centre line are counted; a change between them is an edge.
    int high = 0, low = 0, edges = 0, previous = 0;
    for (int column = grid.left + 2; column <= grid.right - 2; ++column) {
        bool up = false, down = false;
        for (int y = stripTop; y <= grid.bottom; ++y) {
            if (image.At(column, y) != WHITE) continue;
            up |= y < stripCentre - 2;
            down |= y > stripCentre + 2;
        }
        if (up == down) continue;
        const int now = up ? 1 : -1;
        (up ? high : low) += 1;
        if (previous != 0 && now != previous) edges += 1;
        previous = now;
    }
    const int width = grid.right - grid.left;
    EXPECT_GT(high, width / 3);
    EXPECT_GT(low, width / 3);
    EXPECT_EQ(edges, 1) << "one period of 10 kHz at 10 us/div falls once inside the strip";

    EXPECT_EQ(program->Terminate(END_SECONDS), 0);
    EXPECT_EQ(program->Counters().closed, 1) << "the device was not closed";
}

}  // namespace
