/*
 * Checks the capture rectangle's size, rounding and margins, read back through the fixture's state
 * after each fill.
 */
#include "StateFixture.h"
#include "output/CaptureRect.h"

namespace vireo::test {

class CaptureRectTest : public StateTest {};

TEST_F(CaptureRectTest, FrameAroundBothWindows) {
    // The height follows the taller window: 419 against 401 gives 419 + 25 = 444. Ties go to the
    // even neighbour, so 314.5 becomes 314 but 315.5 becomes 316.
    struct Case {
        const char* name;
        double panelWidth, panelHeight, mainWidth, mainHeight;
        int32_t width, height;
    } cases[] = {
        {"windows of one height", 169, 401, 467, 401, 650, 426},
        {"the panel taller by its menu bar", 169, 419, 467, 401, 650, 444},
        {"the main window taller", 169, 419, 467, 500, 650, 525},
        {"half pixels round to even", 100.5, 0, 200, 300.5, 314, 326},
        {"other halves round up", 100.5, 0, 201, 301.5, 316, 326},
    };
    for (const Case& c : cases) {
        // Set before each fill, so that a fill which cleared the whole record would show up as a
        // lost 7.
        s.captureRect.sampleStep = 7;
        FillCaptureRect(c.panelWidth, c.panelHeight, c.mainWidth, c.mainHeight);
        const GraphRecord& r = s.captureRect;
        EXPECT_EQ(r.width, c.width) << c.name;
        EXPECT_EQ(r.height, c.height) << c.name;
        EXPECT_EQ(r.marginLeft, 4) << c.name;
        EXPECT_EQ(r.marginRight, 0) << c.name;
        EXPECT_EQ(r.marginTop, 22) << c.name;
        EXPECT_EQ(r.marginBottom, 0) << c.name;
        EXPECT_EQ(r.sampleStep, 7) << c.name << ": only the first six fields are the rectangle's";
    }
}

}  // namespace vireo::test
