// The arithmetic every graph call shares: the plot area of a record, 32-bit integer sums that wrap
// instead of overflowing, and the conversion of floating-point positions to pixels by truncation.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Rasteriser.h"
#include "graphrecord.h"

namespace vireo::graph {

// Colours, 0x00RRGGBB.
inline constexpr uint32_t GRID_GREY = 0x646464;
inline constexpr uint32_t WHITE = 0xFFFFFF;
inline constexpr uint32_t MAGENTA = 0xFF00FF;
inline constexpr uint32_t CYAN = 0x00FFFF;
inline constexpr uint32_t BLACK = 0x000000;

// Trace colours by `traceColor`: channel A, channel B, the combined traces, and black.
inline constexpr uint32_t TRACE_COLORS[] = {WHITE, MAGENTA, CYAN, BLACK};

// The record's `hidden` value that suppresses grids and traces.
inline constexpr int32_t HIDDEN = 1;

// The record's fields are 32-bit and so is their arithmetic; these wrap like the instrument
// software's integers always did, without the undefined behaviour of signed overflow.
inline int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// An integer half rounded down.
inline int32_t HalfDown(int32_t v) {
    return v >> 1;
}

// Truncation toward zero; positions beyond the 32-bit range stay at its ends, and a position that
// is not a number draws at 0. Inline and free of data-dependent branches: a trace converts a
// thousand positions per call.
inline int32_t Trunc(double v) {
    constexpr double LOW = -2147483648.0;
    constexpr double HIGH = 2147483647.0;
    if (v != v) return 0;  // not a number
    return static_cast<int32_t>(std::min(std::max(v, LOW), HIGH));
}

struct PlotArea {
    int32_t left, right, top, bottom;  // L, R, T, B
    int32_t plotWidth, plotHeight;
    double divWidth, divHeight;  // dx (10 divisions across), dy (8 down)
    int32_t centreX, centreY;    // cx, cy
};

PlotArea PlotAreaOf(const GraphRecord& record);

inline raster::Point At(int32_t x, int32_t y) {
    return raster::Point{x, y};
}

// The record's picture drawn for a screen with `factor` device pixels to each of the record's
// pixels (a high-resolution screen): the same geometry with every position multiplied by the
// factor, and lines, dots and dashes as long and as wide as on the record's own picture, rounded
// to whole device pixels. Factor 1 is the record's own picture, to the pixel.
class Magnification {
public:
    explicit Magnification(double factor) : factor_(factor) {}

    // Factors the scaled calls accept; anything else (not a number included) draws nothing.
    static bool Valid(double factor) { return factor > 0 && factor <= MAX_FACTOR; }

    bool Identity() const { return factor_ == 1.0; }

    // A position of the record's picture before truncation to its pixels, in device pixels
    // (exactly Trunc(p) at factor 1).
    int32_t Position(double p) const { return Trunc(factor_ * p); }
    // A pixel coordinate of the record's picture, in device pixels.
    int32_t Pixel(int32_t v) const { return Identity() ? v : Trunc(factor_ * v); }
    // A length or width of the record's picture in whole device pixels, at least one.
    int32_t Length(int32_t v) const;
    // The pen that draws a record pen's lines at this magnification.
    raster::Pen Pen(const raster::Pen& pen) const;

private:
    static constexpr double MAX_FACTOR = 16;
    double factor_;
};

}  // namespace vireo::graph
