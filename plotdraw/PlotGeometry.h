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

}  // namespace vireo::graph
