// The trend plot's geometry: the axes' ends and ticks and the points in pixels, computed apart from
// any painter, so that the widget only draws what this gives. Qt-free.
#pragma once

#include <string>
#include <vector>

#include "record/Recorder.h"

namespace vireo {

struct TrendAxis {
    double low = 0.0, high = 1.0;  // the axis' ends, in the quantity's unit (seconds for time)
    double step = 1.0;             // from one tick to the next
    std::vector<double> ticks;     // ascending, low <= tick <= high
};

// An axis from `low` to `high` in steps of 1, 2 or 5 times a power of ten, its ends on whole steps,
// with at most `maxTicks` + 1 ticks. A span of zero is widened around its value.
TrendAxis ValueAxis(double low, double high, int maxTicks);
// A time axis from `first` to `last` seconds (at least MIN_TREND_SECONDS long) in steps a clock
// reads well: 1, 2, 5, 10, 15 and 30 seconds or minutes, then 1, 2, 3, 6 and 12 hours and days.
inline constexpr double MIN_TREND_SECONDS = 10.0;
TrendAxis TimeAxis(double first, double last, int maxTicks);
// A time tick's label: "0:30", "12:00", "1:00:00".
std::string TimeTickText(double seconds);
// The labels of value ticks in `unit` ("Hz", "V", "s", "%", "deg"): as the readouts write values
// ("1.00 KHz") where that tells every tick apart, else with as many figures as it takes
// ("1000 Hz", "1002 Hz"), so that no two ticks read alike.
std::vector<std::string> ValueTickTexts(const std::string& unit, const std::vector<double>& ticks);

struct TrendArea {
    double left = 0.0, top = 0.0, width = 0.0, height = 0.0;  // pixels
};

struct TrendPixel {
    double x, y;
};

struct TrendGeometry {
    bool hasValues = false;  // some point has a value: there is something to draw
    TrendArea area;
    TrendAxis time, value;
    // Where a time and a value lie in pixels: the axes' ends at the area's edges.
    double X(double seconds) const {
        return area.left + (seconds - time.low) / (time.high - time.low) * area.width;
    }
    double Y(double v) const {
        return area.top + area.height - (v - value.low) / (value.high - value.low) * area.height;
    }
    // The trend as lines through the points in pixels, broken where a capture had no value; a
    // point alone between two gaps is a line of one point.
    std::vector<std::vector<TrendPixel>> lines;
};

// The trend of `points` (time ascending) drawn into `area`: time left to right, values bottom to
// top, at most `maxTimeTicks` and `maxValueTicks` steps along each axis.
TrendGeometry LayoutTrend(const std::vector<TrendPoint>& points, const TrendArea& area, int maxTimeTicks,
                          int maxValueTicks);

}  // namespace vireo
