// The trend plot's geometry without a painter: axes on whole steps that cover the values, ticks a
// clock reads well, and the points placed in the plot's pixels, broken where a capture had none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "measure/Measurements.h"
#include "measure/TrendScale.h"

namespace vireo {
namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

struct ValueAxisCase {
    const char* description;
    double low, high;
    int maxTicks;
    double step, axisLow, axisHigh;
};

TEST(TrendScaleTest, ValueAxisEndsOnWholeStepsOfOneTwoOrFive) {
    const ValueAxisCase cases[] = {
        {"volts around a volt", 0.93, 1.07, 5, 0.05, 0.9, 1.1},
        {"a kilohertz drifting", 999.2, 1000.9, 4, 0.5, 999.0, 1001.0},
        {"negative to positive", -2.3, 4.1, 6, 2.0, -4.0, 6.0},
        {"a flat trend widened around it", 5.0, 5.0, 4, 0.005, 4.995, 5.005},
        {"zero alone", 0.0, 0.0, 4, 5e-7, -1e-6, 1e-6},
        {"one tick asked for", 0.0, 7.0, 1, 10.0, 0.0, 10.0},
    };
    for (const ValueAxisCase& c : cases) {
        SCOPED_TRACE(c.description);
        const TrendAxis axis = ValueAxis(c.low, c.high, c.maxTicks);
        EXPECT_NEAR(axis.step, c.step, c.step * 1e-9);
        EXPECT_NEAR(axis.low, c.axisLow, c.step * 1e-6);
        EXPECT_NEAR(axis.high, c.axisHigh, c.step * 1e-6);
        EXPECT_LE(axis.low, c.low);
        EXPECT_GE(axis.high, c.high);
        ASSERT_FALSE(axis.ticks.empty());
        EXPECT_LE(static_cast<int>(axis.ticks.size()), c.maxTicks + 1);
        EXPECT_DOUBLE_EQ(axis.ticks.front(), axis.low);
        EXPECT_NEAR(axis.ticks.back(), axis.high, c.step * 1e-6);
    }
}

struct TimeAxisCase {
    const char* description;
    double first, last;
    int maxTicks;
    double step, high;
};

TEST(TrendScaleTest, TimeAxisStepsReadAsClockTimes) {
    const TimeAxisCase cases[] = {
        {"the first seconds: at least ten seconds shown", 0.0, 3.2, 5, 2.0, 10.0},
        {"a minute", 0.0, 61.0, 4, 30.0, 90.0},
        {"five minutes", 0.0, 300.0, 5, 60.0, 300.0},
        {"an hour", 0.0, 3599.0, 4, 900.0, 3600.0},
        {"a day", 0.0, 86400.0, 4, 21600.0, 86400.0},
    };
    for (const TimeAxisCase& c : cases) {
        SCOPED_TRACE(c.description);
        const TrendAxis axis = TimeAxis(c.first, c.last, c.maxTicks);
        EXPECT_DOUBLE_EQ(axis.step, c.step);
        EXPECT_DOUBLE_EQ(axis.low, 0.0);
        EXPECT_DOUBLE_EQ(axis.high, c.high);
        EXPECT_LE(static_cast<int>(axis.ticks.size()), c.maxTicks + 1);
    }
}

TEST(TrendScaleTest, TimeTickTexts) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00"}, {30.0, "0:30"}, {600.0, "10:00"}, {3600.0, "1:00:00"}, {86400.0 + 90.0, "24:01:30"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeTickText(seconds), text) << seconds;
}

TEST(TrendScaleTest, PointsLieInTheAreaAndBreakWhereACaptureHadNoValue) {
    const TrendArea area{40.0, 5.0, 200.0, 100.0};
    const std::vector<TrendPoint> points = {{0.0, 1.0},  {5.0, 2.0},       {10.0, 1.5}, {12.0, NO_VALUE},
                                            {14.0, 2.0}, {16.0, NO_VALUE}, {20.0, 1.0}, {20.0, 1.0}};
    const TrendGeometry geometry = LayoutTrend(points, area, 4, 4);
    ASSERT_TRUE(geometry.hasValues);
    // Time 0..20 s in steps of 5; values 1..2 in steps of 0.5 (or finer), covering both.
    EXPECT_DOUBLE_EQ(geometry.time.low, 0.0);
    EXPECT_DOUBLE_EQ(geometry.time.high, 20.0);
    EXPECT_LE(geometry.value.low, 1.0);
    EXPECT_GE(geometry.value.high, 2.0);
    ASSERT_EQ(geometry.lines.size(), 3u);
    EXPECT_EQ(geometry.lines[0].size(), 3u);
    EXPECT_EQ(geometry.lines[1].size(), 1u);
    EXPECT_EQ(geometry.lines[2].size(), 2u);
    // The first point at the left edge, the last at the right; higher values higher up.
    EXPECT_DOUBLE_EQ(geometry.lines[0][0].x, area.left);
    EXPECT_DOUBLE_EQ(geometry.lines[2][1].x, area.left + area.width);
    EXPECT_DOUBLE_EQ(geometry.X(10.0), area.left + area.width / 2);
    EXPECT_LT(geometry.lines[0][1].y, geometry.lines[0][0].y);
    for (const std::vector<TrendPixel>& line : geometry.lines) {
        for (const TrendPixel& pixel : line) {
            EXPECT_GE(pixel.x, area.left);
            EXPECT_LE(pixel.x, area.left + area.width);
            EXPECT_GE(pixel.y, area.top);
            EXPECT_LE(pixel.y, area.top + area.height);
        }
    }
    // The ticks are where the mapping puts their values.
    EXPECT_DOUBLE_EQ(geometry.Y(geometry.value.low), area.top + area.height);
    EXPECT_DOUBLE_EQ(geometry.Y(geometry.value.high), area.top);
}

TEST(TrendScaleTest, NothingToDrawWithoutValues) {
    const TrendArea area{0.0, 0.0, 100.0, 50.0};
    for (const std::vector<TrendPoint>& points :
         {std::vector<TrendPoint>{}, std::vector<TrendPoint>{{0.0, NO_VALUE}, {1.0, NO_VALUE}}}) {
        const TrendGeometry geometry = LayoutTrend(points, area, 4, 4);
        EXPECT_FALSE(geometry.hasValues);
        EXPECT_TRUE(geometry.lines.empty());
        EXPECT_FALSE(geometry.time.ticks.empty());
    }
}

}  // namespace
}  // namespace vireo

// Ticks a few hertz apart around a kilohertz read apart, where the readouts' "1.00 KHz" would name
// two of them alike; ticks the readouts tell apart keep their style.
TEST(TrendScaleTest, ValueTickTextsTellEveryTickApart) {
    using vireo::Unit;
    using vireo::UnitText;
    struct Case {
        const char* name;
        const char* unit;
        std::vector<double> ticks;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"volts as the readouts write them",
         "V",
         {0.0, 0.5, 1.0},
         {UnitText(Unit::Volts, 0.0), UnitText(Unit::Volts, 0.5), UnitText(Unit::Volts, 1.0)}},
        {"close frequencies",
         "Hz",
         {996.0, 998.0, 1000.0, 1002.0},
         {"996 Hz", "998 Hz", "1000 Hz", "1002 Hz"}},
        {"an unknown unit", "x", {1.0, 2.0}, {"1 x", "2 x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vireo::ValueTickTexts(c.unit, c.ticks), c.texts);
    }
}
