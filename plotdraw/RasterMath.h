// Exact integer helpers for the rasteriser. Coordinates are 32-bit, so their differences need 33
// bits and products of two differences need up to 66: clipping arithmetic is done in 128 bits so
// that a line or shape reaching far off the canvas still lights exactly the pixels it would light
// on a canvas large enough to hold it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vireo::raster {

__extension__ typedef __int128 Wide;

// Quotients rounded towards minus and plus infinity; `den` must be positive.
inline Wide FloorDiv(Wide num, Wide den) {
    Wide q = num / den;
    if ((num % den) != 0 && num < 0) --q;
    return q;
}

inline Wide CeilDiv(Wide num, Wide den) {
    Wide q = num / den;
    if ((num % den) != 0 && num > 0) ++q;
    return q;
}

// A value known to lie between two 64-bit bounds, narrowed once it has been limited by them.
inline int64_t ClampToInt64(Wide v, int64_t lo, int64_t hi) {
    return static_cast<int64_t>(std::clamp<Wide>(v, lo, hi));
}

}  // namespace vireo::raster
