#include "StateFixture.h"
#include "output/CaptureRect.h"

namespace vireo::test {

class CaptureRectTest : public StateTest {};

TEST_F(CaptureRectTest, FrameAroundBothWindows) {
    struct Case {
        const char* name;
        double panel, mainWidth, mainHeight;
        int32_t width, height;
    } cases[] = {
        {"arranged pair at 96 dpi", 169, 467, 401, 650, 426},
        {"half pixels round to even", 100.5, 200, 300.5, 314, 326},
        {"other halves round up", 100.5, 201, 301.5, 316, 326},
    };
    for (const Case& c : cases) {
        s.captureRect.sampleStep = 7;
        FillCaptureRect(c.panel, c.mainWidth, c.mainHeight);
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
