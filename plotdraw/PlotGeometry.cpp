#include "PlotGeometry.h"

#include <cmath>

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

int32_t Magnification::Length(int32_t v) const {
    if (Identity()) return v;
    return std::max(1, static_cast<int32_t>(std::lround(factor_ * std::clamp(v, 1, raster::MAX_DOT_RUN))));
}

raster::Pen Magnification::Pen(const raster::Pen& pen) const {
    if (Identity()) return pen;
    const int32_t width = std::clamp(pen.width, 1, raster::MAX_PEN_WIDTH);
    raster::Pen magnified = pen;
    magnified.magnified = true;
    magnified.width = std::min(Length(width), raster::MAX_PEN_WIDTH);
    // The record's band covers -(w/2) .. (w-1)/2 around the line: the same stretch of the picture,
    // scaled, so that a one-pixel line covers its whole pixel's device pixels.
    magnified.bandStart = -static_cast<int32_t>(std::lround(factor_ * (width / 2)));
    // A dotted pen wider than a pixel draws solid on the record's picture, and so here.
    magnified.style = width == 1 ? pen.style : raster::PenStyle::Solid;
    magnified.dotRun = std::min(Length(raster::DOT_RUN), raster::MAX_DOT_RUN);
    return magnified;
}

}  // namespace vireo::graph
