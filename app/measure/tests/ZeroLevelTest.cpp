// Where the volts are counted from: the stage position behind a clamped position value, and the
// cursors' volts at the scale each trace is drawn at.
#include <string>

#include "StateFixture.h"
#include "measure/Cursors.h"
#include "measure/ZeroLevel.h"

namespace vireo::test {

TEST(ZeroLevelTest, TheStageStopsWhereItsPositionValueIsClamped) {
    struct Case {
        int32_t position, vposOffset, vposGain;
        double stage;
    };
    const Case cases[] = {
        {127, 132, 133, 127},                    // within the range: the marker
        {20, 132, 133, 20},                      //
        {0, 132, 133, 0 + 11 * 127.0 / 133},     // 266 asked, 255 sent
        {255, 132, 133, 255 - 2 * 127.0 / 133},  // -1 asked, 1 sent
        {0, 127, 0, 0},                          // an uncalibrated stage does not follow the marker
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StagePosition(c.position, c.vposOffset, c.vposGain), c.stage, 1e-12) << c.position;
}

class ZeroLevelCursorsTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        cursors = CursorState{};
        s.mainGraph.marginLeft = s.mainGraph.marginRight = s.mainGraph.marginTop = s.mainGraph.marginBottom =
            10;
        s.channelMode = MODE_A;
        s.voltsDivA = 6;  // 1 V/div
        s.probeFactor = 10;
        s.vposGainA = 127;
    }
    // The CH.A volts of a vertical drag of 95 pixels (two divisions of the 380-pixel plot area).
    std::string DragVolts() {
        std::string status;
        cursors.cursorDragging = 0;
        MoveMainCursors(100, 100, 500, 400, status);
        cursors.cursorDragging = 1;
        MoveMainCursors(100, 195, 500, 400, status);
        return status.substr(status.find("CH.A Volt= "));
    }
};

TEST_F(ZeroLevelCursorsTest, VoltsAreThoseOfTheTraceAtItsScale) {
    struct Case {
        const char* name;
        int32_t timebase, position;
        const char* volts;
    };
    const Case cases[] = {
        {"block at the centre: drawn at the calibration's scale", 16, 127, "CH.A Volt= 20.00 V"},
        {"block at the bottom: drawn 1.0254 times smaller", 16, 0, "CH.A Volt= 20.51 V"},
        {"block at the top: drawn 1.051 / 1.0254 times larger", 16, 255, "CH.A Volt= 19.51 V"},
        {"roll: the samples as captured", 26, 127, "CH.A Volt= 20.51 V"},
    };
    for (const Case& c : cases) {
        s.timebaseIndex = c.timebase;
        s.positionA = c.position;
        EXPECT_EQ(DragVolts(), c.volts) << c.name;
    }
}

}  // namespace vireo::test
