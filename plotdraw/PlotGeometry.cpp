#include "PlotGeometry.h"

#include <cmath>
#include <limits>

namespace vireo::graph {

namespace {

constexpr double DIVISIONS_ACROSS_INVERSE = 0.1;  // 10 divisions across the plot area
constexpr double DIVISIONS_DOWN_INVERSE = 0.125;  // 8 divisions down

}  // namespace

int32_t Trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

PlotArea PlotAreaOf(const GraphRecord& r) {
    PlotArea a{};
    a.left = r.marginLeft;
    a.right = Sub32(r.width, r.marginRight);
    a.top = r.marginTop;
    a.bottom = Sub32(r.height, r.marginBottom);
    a.plotWidth = Sub32(a.right, r.marginLeft);
    a.plotHeight = Sub32(a.bottom, r.marginTop);
    a.divWidth = a.plotWidth * DIVISIONS_ACROSS_INVERSE;
    a.divHeight = a.plotHeight * DIVISIONS_DOWN_INVERSE;
    a.centreX = HalfDown(Add32(Sub32(r.marginLeft, r.marginRight), r.width));
    a.centreY = HalfDown(Add32(Sub32(r.marginTop, r.marginBottom), r.height));
    return a;
}

}  // namespace vireo::graph
