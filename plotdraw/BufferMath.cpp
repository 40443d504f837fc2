// Buffer arithmetic for the display: horizontal magnification of a stretch of samples, and the
// sum and difference of the two channels.
#include <cmath>
#include <cstdint>

#include "PlotGeometry.h"
#include "plotdraw.h"

namespace vireo::graph {

namespace {

constexpr int32_t DISPLAY_POINTS = 500;
constexpr float TENTHS = 0.1f;
constexpr int32_t MID_LEVEL = 128;            // the offset that keeps a sum or difference on the scale
constexpr int64_t STORED_BITS_MASK = 0xFFFF;  // interpolated values are stored as 16-bit words

}  // namespace

}  // namespace vireo::graph

using namespace vireo::graph;

VIREO_API int32_t graph_copy(const GraphRecord* r, int32_t* destination, const int32_t* source) {
    // The magnification is a single-precision number, and its rounding shows in where the samples
    // land (33 tenths is a little under 3.3).
    const float a = static_cast<float>(r->zoomTenths) * TENTHS;
    // No magnification at all would read before the source or walk it without end.
    if (!(a > 0.0f)) return 1;
    const double factor = a;

    if (r->interpolate == 0) {
        for (int32_t i = 0; i < DISPLAY_POINTS; ++i) destination[i] = source[Trunc(i / factor)];
        return 1;
    }

    const float intervals = static_cast<float>(DISPLAY_POINTS) / a;
    // Samples are unsigned bytes; the interpolation reads them as unsigned 32-bit numbers.
    double c = static_cast<uint32_t>(source[0]);
    for (int32_t i = 0; static_cast<float>(i) < intervals; ++i) {
        const double d = static_cast<uint32_t>(source[i + 1]);
        const double e = (d - c) / factor;
        const int32_t base = Trunc(i * factor);
        // Each interval writes ceil(a) entries; where a is fractional, neighbours share an entry
        // and the later one stands, and the last one may reach past entry 499.
        for (int32_t j = 0; j < factor; ++j) {
            const int64_t value = static_cast<int64_t>(c + j * e);
            destination[base + j] = static_cast<int32_t>(value & STORED_BITS_MASK);
        }
        c = d;
    }
    return 1;
}

VIREO_API int32_t graph_add(int32_t* destination, const int32_t* first, const int32_t* second) {
    // Each entry is read before the entry of the same index is written, so the destination may be
    // one of the operands.
    for (int32_t i = 0; i < DISPLAY_POINTS; ++i) {
        destination[i] = Sub32(Add32(first[i], second[i]), MID_LEVEL);
    }
    return 1;
}

VIREO_API int32_t graph_sub(int32_t* destination, const int32_t* first, const int32_t* second) {
    for (int32_t i = 0; i < DISPLAY_POINTS; ++i) {
        destination[i] = Add32(Sub32(first[i], second[i]), MID_LEVEL);
    }
    return 1;
}
