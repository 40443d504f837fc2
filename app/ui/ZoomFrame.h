// The overview frame: the part of the record that the magnified main screen shows, marked on the
// overview strip.
#pragma once

#include <cstdint>

namespace vireo {

inline constexpr int32_t STRIP_INSET = 5;  // pixels between the strip's edge and its plot area

struct ZoomFrameRect {
    double left = 0, top = 0, width = 0, height = 0;  // pixels of Picture2
};

// Sizes and places the frame on a strip of W x H pixels from zoomRatio and windowPosition, and
// clamps windowPosition to the strip.
ZoomFrameRect PlaceZoomFrame(int32_t stripWidth, int32_t stripHeight);

// Centres the frame on x (pixels of the strip) when 5 < x < W - 10, re-places it (clamping) into
// `frame` and recomputes delayCount. The frame's width is the one PlaceZoomFrame gives for the
// present zoomRatio; `frame` is only written. Returns false (nothing changed) for a point outside
// that range.
bool ZoomFrameFromPoint(double x, int32_t stripWidth, int32_t stripHeight, ZoomFrameRect& frame);

}  // namespace vireo
