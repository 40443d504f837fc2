/*
 * Checks the zoom frame's geometry in both directions: from a stored window position to a
 * rectangle, and from a pointer x back to a position and delay. Both calls take the zoom ratio
 * from the state `s` and write the position there, so each case sets its inputs afresh.
 */
#include "StateFixture.h"
#include "ui/ZoomFrame.h"

namespace vireo::test {

using ZoomFrameTest = StateTest;

TEST_F(ZoomFrameTest, PlaceSizesAndClamps) {
    struct Case {
        const char* name;
        int width;
        double zoomRatio;
        int windowPosition;
        double left, frameWidth;
        // Clamped so that the frame ends by W - 5: 95 becomes 90, since 221 + 24 = 245.
        int positionAfter;
    };
    // Width 250 less 5 at each end leaves 240, so a position step is 2.4: ratio 100 gives width
    // 240 * 10 / 100 = 24, and position 45 gives left 5 + 45 * 2.4 = 113.
    const Case cases[] = {
        {"at the left", 250, 100, 0, 5, 24, 0},
        {"inside", 250, 100, 45, 113, 24, 45},
        {"left of the strip", 250, 100, -3, 5, 24, 0},
        {"ends exactly at the inset", 250, 100, 90, 221, 24, 90},
        {"beyond the right inset", 250, 100, 95, 221, 24, 90},
        {"whole record fills the strip", 250, 10, 30, 5, 240, 0},
        {"narrowest frame at the end", 250, 1000, 100, 242.6, 2.4, 99},
        {"wider strip", 410, 200, 50, 205, 20, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.zoomRatio = c.zoomRatio;
        s.windowPosition = c.windowPosition;
        const ZoomFrameRect frame = PlaceZoomFrame(c.width, 60);
        EXPECT_NEAR(frame.left, c.left, 1e-9);
        EXPECT_NEAR(frame.width, c.frameWidth, 1e-9);
        EXPECT_EQ(frame.top, 5);
        EXPECT_EQ(frame.height, 50);
        EXPECT_EQ(s.windowPosition, c.positionAfter);
    }
}

TEST_F(ZoomFrameTest, FromPointCentresTheFrame) {
    struct Case {
        const char* name;
        double zoomRatio;
        int timebase;
        double x;
        // When false, position, delay and frame must all stay untouched.
        bool taken;
        int windowPosition, delayCount;
        double left;
    };
    // The point becomes the frame's middle: 125 - 24 / 2 = 113, then (113 - 5) / 2.4 = 45.
    const Case cases[] = {
        {"press in the middle", 100, 10, 125, true, 45, 45, 113},
        {"delay in stored samples at 20nS", 100, 2, 125, true, 45, 2, 113},
        {"near the left clamps to 0", 100, 10, 6, true, 0, 0, 5},
        {"near the right clamps", 100, 10, 239.9, true, 90, 90, 221},
        {"whole record stays at 0", 10, 10, 200, true, 0, 0, 5},
        {"on the left inset", 100, 10, 5, false, 17, 3, 99},
        {"at W - 10", 100, 10, 240, false, 17, 3, 99},
        {"beyond the strip", 100, 10, 300, false, 17, 3, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.zoomRatio = c.zoomRatio;
        s.timebaseIndex = c.timebase;
        // No accepted case expects 17 or 3, so a refused point that writes either shows up.
        s.windowPosition = 17;
        s.delayCount = 3;
        s.settingsChanged = 0;
        ZoomFrameRect frame{99, 5, 0, 50};  // only written: the width follows zoomRatio
        EXPECT_EQ(ZoomFrameFromPoint(c.x, 250, 60, frame), c.taken);
        EXPECT_EQ(s.windowPosition, c.windowPosition);
        EXPECT_EQ(s.delayCount, c.delayCount);
        EXPECT_NEAR(frame.left, c.left, 1e-9);
        EXPECT_EQ(s.settingsChanged, 0) << "the next full handshake pass sends the delay";
    }
}

}  // namespace vireo::test
