#include "TrendScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

#include "measure/Measurements.h"

namespace vireo {

namespace {

// Ticks on whole multiples of `step` from `low` to `high`; the ends come to whole steps.
TrendAxis AxisOf(double low, double high, double step) {
    TrendAxis axis;
    axis.step = step;
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::ceil(high / step - 1e-9) * step;
    if (axis.high <= axis.low) axis.high = axis.low + step;
    const long count = std::lround((axis.high - axis.low) / step);
    for (long i = 0; i <= count; ++i) axis.ticks.push_back(axis.low + static_cast<double>(i) * step);
    return axis;
}

// The seconds a time axis steps by, shortest first.
constexpr double TIME_STEPS[] = {1,     2,     5,      10,     15,     30,      60,     120,
                                 300,   600,   900,    1800,   3600,   7200,    10800,  21600,
                                 43200, 86400, 172800, 432000, 864000, 1296000, 2592000};

}  // namespace

TrendAxis ValueAxis(double low, double high, int maxTicks) {
    maxTicks = std::max(maxTicks, 1);
    if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0.0;
    if (high < low) std::swap(low, high);
    if (high - low <= std::abs(high) * 1e-12) {
        // A flat trend: a span around it, a thousandth of its size (or a millionth of a unit).
        const double half = std::max(std::abs(low) * 1e-3, 1e-6);
        low -= half;
        high += half;
    }
    const double raw = (high - low) / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10.0 * power;
    for (double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * power >= raw * (1.0 - 1e-9)) {
            step = multiple * power;
            break;
        }
    }
    TrendAxis axis = AxisOf(low, high, step);
    // Whole steps at both ends can need one more step than asked for: take the next step then.
    while (static_cast<int>(axis.ticks.size()) > maxTicks + 1) {
        const double next = step * 2.0;
        step = next;
        axis = AxisOf(low, high, step);
    }
    return axis;
}

TrendAxis TimeAxis(double first, double last, int maxTicks) {
    maxTicks = std::max(maxTicks, 1);
    if (!std::isfinite(first)) first = 0.0;
    if (!std::isfinite(last) || last < first) last = first;
    first = std::max(first, 0.0);
    last = std::max(last, first + MIN_TREND_SECONDS);
    for (double step : TIME_STEPS) {
        TrendAxis axis = AxisOf(first, last, step);
        if (static_cast<int>(axis.ticks.size()) <= maxTicks + 1) return axis;
    }
    // Longer than the longest step covers: whole multiples of it.
    const double longest = TIME_STEPS[std::size(TIME_STEPS) - 1];
    return AxisOf(first, last, longest * std::ceil((last - first) / longest / maxTicks));
}

std::string TimeTickText(double seconds) {
    const long long whole = std::llround(std::max(seconds, 0.0));
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole % 3600 / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

TrendGeometry LayoutTrend(const std::vector<TrendPoint>& points, const TrendArea& area, int maxTimeTicks,
                          int maxValueTicks) {
    TrendGeometry geometry;
    geometry.area = area;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const TrendPoint& point : points) {
        if (!std::isfinite(point.value)) continue;
        low = std::min(low, point.value);
        high = std::max(high, point.value);
    }
    geometry.hasValues = low <= high;
    const double first = points.empty() ? 0.0 : points.front().time;
    const double last = points.empty() ? 0.0 : points.back().time;
    geometry.time = TimeAxis(first, last, maxTimeTicks);
    geometry.value =
        geometry.hasValues ? ValueAxis(low, high, maxValueTicks) : ValueAxis(0.0, 1.0, maxValueTicks);
    if (!geometry.hasValues) return geometry;

    std::vector<TrendPixel>* line = nullptr;
    for (const TrendPoint& point : points) {
        if (!std::isfinite(point.value) || !std::isfinite(point.time)) {
            line = nullptr;
            continue;
        }
        if (!line) line = &geometry.lines.emplace_back();
        line->push_back({geometry.X(point.time), geometry.Y(point.value)});
    }
    return geometry;
}

std::vector<std::string> ValueTickTexts(const std::string& unit, const std::vector<double>& ticks) {
    const std::pair<const char*, Unit> units[] = {{"Hz", Unit::Hertz},
                                                  {"s", Unit::Seconds},
                                                  {"V", Unit::Volts},
                                                  {"%", Unit::Percent},
                                                  {"deg", Unit::Degrees}};
    auto distinct = [](const std::vector<std::string>& texts) {
        return std::set<std::string>(texts.begin(), texts.end()).size() == texts.size();
    };
    std::vector<std::string> texts;
    for (const auto& [name, known] : units) {
        if (unit != name) continue;
        for (double tick : ticks) texts.push_back(UnitText(known, tick));
        if (distinct(texts)) return texts;
    }
    // Plain numbers in the unit, a figure more at a time until the ticks read apart.
    constexpr int MOST_FIGURES = 12;
    for (int figures = 3;; ++figures) {
        texts.clear();
        for (double tick : ticks) {
            char text[64];
            const double value = std::abs(tick) < 1e-12 * std::max(1.0, std::abs(ticks.back())) ? 0.0 : tick;
            const auto end =
                std::to_chars(text, text + sizeof text, value, std::chars_format::general, figures).ptr;
            texts.push_back(std::string(text, end) + " " + unit);
        }
        if (distinct(texts) || figures == MOST_FIGURES) return texts;
    }
}

}  // namespace vireo
