// The capture rectangle of the picture, print and clipboard output: the main window with its frame
// and caption bar, and the control panel beside it.
#pragma once

#include <cstdint>

namespace vireo {

// The captured area starts this far left of and above the main window's client area: its left
// frame border, and its top border with the caption bar.
inline constexpr int32_t CAPTURE_MARGIN_LEFT = 4;
inline constexpr int32_t CAPTURE_MARGIN_TOP = 22;
// Beyond the two windows' inner widths and the taller window's inner height: the frames.
inline constexpr double CAPTURE_EXTRA_WIDTH = 14;
inline constexpr double CAPTURE_EXTRA_HEIGHT = 25;
// How often pending events are processed before a capture, so that both windows have repainted
// after their rearrangement and any dialog has gone from the screen.
inline constexpr int CAPTURE_EVENT_PASSES = 8;

// Fills `state.captureRect` from the windows' inner sizes in pixels: width = panel + main + 14,
// height = the taller of main and panel + 25 (each rounded to the nearest integer, ties to even),
// margins 4, 0, 22, 0. The arranged panel stands as high as the main window's frame plus its own
// menu bar, so the picture reaches down to the lower of the two windows: both are whole in it.
// The other seven fields are left as they are.
void FillCaptureRect(double panelInnerWidth, double panelInnerHeight, double mainInnerWidth,
                     double mainInnerHeight);

}  // namespace vireo
