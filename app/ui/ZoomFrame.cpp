#include "ZoomFrame.h"

#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"

namespace vireo {

namespace {

constexpr double ZOOM_RATIO_PER_MAGNIFICATION = 10.0;  // zoomRatio 10 shows the whole record
constexpr double PERCENT = 100.0;

// The strip's plot area: the part of the record the overview shows, between the two insets.
double InnerWidth(int32_t stripWidth) {
    return stripWidth - 2.0 * STRIP_INSET;
}

// As wide as the part of the record the magnified screen shows: all of it at zoomRatio 10.
double FrameWidth(int32_t stripWidth) {
    return InnerWidth(stripWidth) / (state.zoomRatio / ZOOM_RATIO_PER_MAGNIFICATION);
}

}  // namespace

ZoomFrameRect PlaceZoomFrame(int32_t stripWidth, int32_t stripHeight) {
    const double inner = InnerWidth(stripWidth);
    ZoomFrameRect frame;
    frame.width = FrameWidth(stripWidth);
    frame.height = stripHeight - 2.0 * STRIP_INSET;
    frame.top = STRIP_INSET;
    frame.left = inner * state.windowPosition / PERCENT + STRIP_INSET;

    if (frame.left < STRIP_INSET) {
        frame.left = STRIP_INSET;
        state.windowPosition = 0;
    }
    // Compared in single precision, as the frame's own coordinates are kept: a frame that ends
    // exactly at the right inset must not be pulled back by a rounding residue.
    const double rightLimit = static_cast<double>(stripWidth) - STRIP_INSET;
    if (static_cast<float>(frame.left + frame.width) > static_cast<float>(rightLimit)) {
        frame.left = rightLimit - frame.width;
        state.windowPosition = RoundToInt((frame.left - STRIP_INSET) * PERCENT / inner);
    }
    return frame;
}

bool ZoomFrameFromPoint(double x, int32_t stripWidth, int32_t stripHeight, ZoomFrameRect& frame) {
    // The strip takes presses only inside its plot area, short of the right-hand inset twice over.
    if (!(x > STRIP_INSET && x < stripWidth - 2.0 * STRIP_INSET)) return false;
    const double inner = InnerWidth(stripWidth);
    state.windowPosition = RoundToInt((x - FrameWidth(stripWidth) / 2 - STRIP_INSET) * PERCENT / inner);
    frame = PlaceZoomFrame(stripWidth, stripHeight);
    state.delayCount = DelayCount();
    return true;
}

}  // namespace vireo
