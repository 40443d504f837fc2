#include "WindowLayout.h"

#include <algorithm>

#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"

namespace vireo {

namespace {

// A panel hanging more than this over the screen's right edge is pulled back inside.
constexpr double PANEL_OVERHANG_ALLOWED = 100;
constexpr double PANEL_SCREEN_CLEARANCE = 300;  // from the right edge and the top of the screen
constexpr double ARRANGED_LIFT = 170;           // the centred pair sits a little above the middle

// Screen and slider sizes against the main window's inner size (pixels). The surfaces' left and top
// edges stay where they were created; these leave room for the status bar below.
constexpr double SURFACE_WIDTH_ALLOWANCE = 50;
constexpr double MAIN_SCREEN_SHARE = 0.85;
constexpr double OVERVIEW_SHARE = 0.15;
constexpr double MAIN_SCREEN_HEIGHT_ALLOWANCE = 47;
constexpr double OVERVIEW_TOP_ALLOWANCE = 20;
constexpr double SINGLE_SCREEN_HEIGHT_ALLOWANCE = 44;
constexpr double TRIGGER_SLIDER_RIGHT_ALLOWANCE = 15;
constexpr double SLIDER_HEIGHT_ALLOWANCE = 42;

constexpr int32_t MAIN_MARGIN = 10;
constexpr int32_t OVERVIEW_MARGIN = 5;
constexpr int32_t SINGLE_MARGIN = 10;

void SetRecord(GraphRecord& record, double width, double height, int32_t margin) {
    record.width = RoundToInt(width);
    record.height = RoundToInt(height);
    record.marginLeft = record.marginRight = record.marginTop = record.marginBottom = margin;
}

}  // namespace

WindowsLayout LayoutWindows(const WindowBox& main, const WindowBox& panel, bool mainMinimised,
                            double screenWidth) {
    WindowsLayout layout{main, panel, false, false};
    if (mainMinimised) {
        layout.minimised = true;
        return layout;
    }
    WindowBox& m = layout.main;
    WindowBox& p = layout.panel;
    m.width = std::max(m.width, MIN_MAIN_SIZE);
    m.height = std::max(m.height, MIN_MAIN_SIZE);

    p.top = m.top;
    p.left = m.left + m.width;
    if (p.left + p.width - PANEL_OVERHANG_ALLOWED > screenWidth) {
        // Overlapping the main window is better than a panel out of reach.
        p.left = screenWidth - p.width - PANEL_SCREEN_CLEARANCE;
        if (p.top < PANEL_SCREEN_CLEARANCE) p.top = PANEL_SCREEN_CLEARANCE;
    }
    layout.panelVisible = m.height >= PANEL_SHOWN_MIN_HEIGHT;
    return layout;
}

ScreensLayout LayoutScreens(double innerWidth, double innerHeight) {
    ScreensLayout l;
    const double surfaceWidth = innerWidth - SURFACE_WIDTH_ALLOWANCE;
    l.picture1Width = l.picture2Width = l.picture3Width = surfaceWidth;
    l.picture1Height = innerHeight * MAIN_SCREEN_SHARE - MAIN_SCREEN_HEIGHT_ALLOWANCE;
    l.picture2Top = innerHeight * MAIN_SCREEN_SHARE - OVERVIEW_TOP_ALLOWANCE;
    l.picture2Height = innerHeight * OVERVIEW_SHARE;
    l.picture3Height = innerHeight - SINGLE_SCREEN_HEIGHT_ALLOWANCE;
    l.triggerSliderLeft = innerWidth - TRIGGER_SLIDER_RIGHT_ALLOWANCE;
    l.sliderHeight = innerHeight - SLIDER_HEIGHT_ALLOWANCE;
    return l;
}

void SetScreenRecords(double picture1Width, double picture1Height, double picture2Width,
                      double picture2Height, double picture3Width, double picture3Height) {
    SetRecord(state.mainGraph, picture1Width, picture1Height, MAIN_MARGIN);
    SetRecord(state.overviewGraph, picture2Width, picture2Height, OVERVIEW_MARGIN);
    SetRecord(state.secondGraph, picture3Width, picture3Height, SINGLE_MARGIN);
}

ArrangedWindows ArrangeWindowBoxes(const WindowBox& main, const WindowBox& panel, double screenWidth,
                                   double screenHeight) {
    WindowBox m = main;
    WindowBox p = panel;
    // Resizing the main window lays it out again, which puts the panel against it; the panel keeps
    // whatever top that layout gave it, its left is set once more at the end.
    auto resized = [&] {
        const WindowsLayout layout = LayoutWindows(m, p, false, screenWidth);
        m = layout.main;
        p = layout.panel;
    };

    p.top = screenHeight / 2 - p.height / 2 - ARRANGED_LIFT;
    m.top = p.top;
    if (m.height != p.height) {
        m.height = p.height;
        resized();
    }
    if (m.width != MAIN_ARRANGED_WIDTH) {
        m.width = MAIN_ARRANGED_WIDTH;
        resized();
    }
    m.left = screenWidth / 2 - (p.width + m.width) / 2;
    p.left = m.width + m.left;
    return {m, p};
}

SavedPlacement SavePlacement(const WindowBox& main, const WindowBox& panel) {
    return {RoundToInt(main.top),  RoundToInt(main.left),  RoundToInt(main.width),  RoundToInt(main.height),
            RoundToInt(panel.top), RoundToInt(panel.left), RoundToInt(panel.width), RoundToInt(panel.height)};
}

ArrangedWindows RestoredPlacement(const SavedPlacement& placement) {
    auto box = [&](size_t first) {
        return WindowBox{static_cast<double>(placement[first + 1]), static_cast<double>(placement[first]),
                         static_cast<double>(placement[first + 2]),
                         static_cast<double>(placement[first + 3])};
    };
    return {box(0), box(4)};
}

}  // namespace vireo
