/*
 * Works out the size and margins of the shared capture rectangle in place, for the capture call
 * that is then handed its address.
 */
#include "CaptureRect.h"

#include <algorithm>

#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"

namespace vireo {

void FillCaptureRect(double panelInnerWidth, double panelInnerHeight, double mainInnerWidth,
                     double mainInnerHeight) {
    GraphRecord& rect = state.captureRect;
    // Rounded once, after the sum: 100.5 + 200 + 14 = 314.5 gives 314.
    rect.width = RoundToInt(panelInnerWidth + mainInnerWidth + CAPTURE_EXTRA_WIDTH);
    rect.height = RoundToInt(std::max(mainInnerHeight, panelInnerHeight) + CAPTURE_EXTRA_HEIGHT);
    rect.marginLeft = CAPTURE_MARGIN_LEFT;
    rect.marginRight = 0;
    rect.marginTop = CAPTURE_MARGIN_TOP;
    rect.marginBottom = 0;
}

}  // namespace vireo
