#include <algorithm>

#include "StateFixture.h"
#include "ui/StatusTexts.h"

namespace vireo::test {

using StatusTextsTest = StateTest;

// The readouts' extremes on a 417 x 356 screen: a press (all zero), the longest time (an hour a
// division, across the whole screen) and the highest frequency (5 ns a division, one pixel).
TEST_F(StatusTextsTest, ReadoutShapesCoverTheExtremes) {
    const std::vector<std::string> shapes = CursorReadoutShapes(417, 356);
    const auto has = [&](const std::string& shape) {
        return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
    };
    EXPECT_TRUE(has("Time= 0.0 nS    frequency= 0.00 Hz    CH.A Volt= 0.0 mV    CH.B Volt= 0.0 mV"));
    EXPECT_TRUE(has("Time= 00000.00 S    frequency= 0.00 Hz    CH.A Volt= 000.00 V    CH.B Volt= 000.00 V"));
    EXPECT_TRUE(has("Time= 0.0 nS    frequency= 0000.00 MHz    CH.A Volt= 000.0 mV    CH.B Volt= 000.0 mV"));
    EXPECT_TRUE(std::none_of(shapes.begin(), shapes.end(), [](const std::string& shape) {
        return shape.find_first_of("123456789") != std::string::npos;
    }));
    // No screen, no readout.
    EXPECT_TRUE(CursorReadoutShapes(20, 20).empty());
}

}  // namespace vireo::test
