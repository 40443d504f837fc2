#include "PlotGeometry.h"

namespace vireo::graph {

namespace {

constexpr double DIVISIONS_ACROSS_INVERSE = 0.1;  // 10 divisions across the plot area
constexpr double DIVISIONS_DOWN_INVERSE = 0.125;  // 8 divisions down

}  // namespace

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
