// The two windows' geometry in twips: the main window's screens and sliders on resize, the control
// panel following it, the centred pair, and the placement saved around an output.
#pragma once

#include <array>
#include <cstdint>

namespace vireo {

inline constexpr int32_t TWIPS_PER_PIXEL = 15;
inline constexpr double MIN_MAIN_SIZE = 3000;           // twips
inline constexpr double PANEL_SHOWN_MIN_HEIGHT = 6000;  // twips
inline constexpr double MAIN_ARRANGED_WIDTH = 7000;     // twips
// How long a window manager may take to place a window after a new size, place or state.
inline constexpr int WINDOW_MANAGER_SETTLE_MS = 500;
// The control panel's fixed size: the area its controls fill.
inline constexpr int32_t PANEL_WIDTH_TWIPS = 2535;
inline constexpr int32_t PANEL_HEIGHT_TWIPS = 6015;

struct WindowBox {
    double left = 0, top = 0, width = 0, height = 0;  // twips
    bool operator==(const WindowBox&) const = default;
};

// What LayoutMainWindow does to the windows (steps 1-5): the main window possibly enlarged to the
// minimum, the panel placed against it and shown or hidden.
struct WindowsLayout {
    WindowBox main;
    WindowBox panel;
    bool panelVisible = false;
    bool minimised = false;  // the layout stopped at step 1
};
WindowsLayout LayoutWindows(const WindowBox& main, const WindowBox& panel, bool mainMinimised,
                            double screenWidth);

// Where the main window puts the top of its main and single screens, in pixels from the top of its
// inner area (below the toolbar); the overview strip's top comes from the layout.
inline constexpr int32_t SCREENS_TOP = 24;

// Sizes of the screens and sliders from the main window's inner size SW x SH (pixels).
struct ScreensLayout {
    double picture1Width = 0, picture1Height = 0;
    double picture2Top = 0, picture2Width = 0, picture2Height = 0;
    double picture3Width = 0, picture3Height = 0;
    double triggerSliderLeft = 0, sliderHeight = 0;
};
ScreensLayout LayoutScreens(double innerWidth, double innerHeight);

// Fills width, height and margins of the three screen records from the surfaces' pixel sizes.
void SetScreenRecords(double picture1Width, double picture1Height, double picture2Width,
                      double picture2Height, double picture3Width, double picture3Height);

// The centred pair (steps 2-7 of ArrangeWindows, the main window's state already normal).
struct ArrangedWindows {
    WindowBox main;
    WindowBox panel;
};
ArrangedWindows ArrangeWindowBoxes(const WindowBox& main, const WindowBox& panel, double screenWidth,
                                   double screenHeight);

// main top, left, width, height, then panel top, left, width, height; rounded twips.
using SavedPlacement = std::array<int32_t, 8>;
SavedPlacement SavePlacement(const WindowBox& main, const WindowBox& panel);
// The two boxes a saved placement puts back (set main top, left, width, height, then the panel's).
ArrangedWindows RestoredPlacement(const SavedPlacement& placement);

}  // namespace vireo
