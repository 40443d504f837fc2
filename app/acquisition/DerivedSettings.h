// Values derived from the user settings: the input-stage bytes, the sample clock, decimation, the
// second window's zoom ratio and step, the screens' magnification, the channel mode and the delay
// count. Pure computations on `state`: no control, no port.
#pragma once

#include <cstdint>

namespace vireo {

// Recomputes inputByteA/B, zoomRatio (correcting timebaseB), clockCode, decimation,
// zoomRatioRounded, zoomStep, the zoomTenths of the screen records and channelMode.
void DeriveSettings();

// Sets zoomStep and mainGraph.zoomTenths for decimation d and rounded zoom ratio p; combinations
// without a row leave both as they were.
void DeriveZoomStep(int32_t d, int32_t p);

// The window position in stored samples at the current timebase (what status 10 sends).
int32_t DelayCount();

}  // namespace vireo
