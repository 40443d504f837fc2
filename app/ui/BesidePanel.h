// Where a small window of the program (the measurement window) opens: beside the control panel, on
// the side with room, whole on the screen, and clear of the main window and the panel wherever the
// screen allows.
#pragma once

#include <cstdint>

#include "ui/PanelLayout.h"

namespace vireo {

// The outer box (frame included) for a window of outer size `width` x `height`, in pixels. `panel`
// and `main` are the two windows' outer boxes (an empty box for a window that is not shown) and
// `screen` the usable area of the screen the panel is on.
//
// The place looked for is against the panel's right edge, or its left edge when the right has no
// room, top aligned with the panel and slid up or down onto the screen. Where that place covers a
// window, the places against the edges of the panel, of the main window and of the screen are tried:
// the one covering least of the panel wins, then the one covering least of the main window, then the
// one nearest the place looked for. A window larger than the screen keeps its top left corner on it.
PixelRect PlaceBesidePanel(int32_t width, int32_t height, const PixelRect& panel, const PixelRect& main,
                           const PixelRect& screen);

}  // namespace vireo
