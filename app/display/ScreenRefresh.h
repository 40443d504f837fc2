// Redraws the screens from the sample buffers: the dual-window, single-window, roll and FFT views.
#pragma once

#include <functional>

#include "Screens.h"

namespace vireo {

// Trace colour indices of the screen records.
enum TraceColor : int32_t { COLOR_A = 0, COLOR_B = 1, COLOR_COMBINED = 2 };

// What the refresh needs from the window: making a picture's backing pixels visible, and bringing
// the controls in line when the FFT view had to switch itself off.
class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    virtual void RefreshPicture(Picture picture) = 0;
    virtual void FftViewSwitchedOff() = 0;
};

// Draws over the single screen after its traces (the fail-safe check's reference).
using SingleScreenOverlay = std::function<void()>;
void AddSingleScreenOverlay(SingleScreenOverlay overlay);
void ClearSingleScreenOverlays();

// Redraws every screen that the current view shows, synchronously.
void RefreshScreens(DisplayHost& host);

}  // namespace vireo
