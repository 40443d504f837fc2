/*
 * Checks the placement of a window beside the panel with literal screens and window positions.
 * Each table row goes through PlaceBesidePanel once and is compared with an exact position, then
 * with general rules on overlap and screen bounds, so a wrongly written expectation is caught too.
 * A second test covers windows that exceed the screen in one or both directions.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "ui/BesidePanel.h"

namespace vireo {

// Has to stand in the namespace of PixelRect, where googletest finds it by argument-dependent
// lookup and uses it in failure messages.
void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << r.width << "x" << r.height << "+" << r.left << "+" << r.top;
}

}  // namespace vireo

namespace vireo::test {

namespace {

// Strict comparisons: rectangles that only share an edge do not overlap. In the first case the
// panel ends at 789 + 169 = 958, exactly where the window starts.
bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

bool Inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

}  // namespace

// The measurement window (240 x 260 with its frame) against the panel (169 x 401) and the main
// window in the places they take.
TEST(BesidePanelTest, PlacesTheWindowBesideThePanelOnTheScreen) {
    constexpr int32_t W = 240, H = 260;
    struct Case {
        const char* name;
        PixelRect screen, main, panel;
        int32_t left, top;  // expected
        bool clear;         // of both windows
    };
    // The expected numbers follow from the edges. The low panel gives top 1024 - 260 = 764; the
    // pair against the right edge gives left 1107 - 240 = 867 and top 100 + 401 = 501.
    const Case cases[] = {
        {"arranged pair: against the panel's right edge, tops aligned",
         {0, 0, 1280, 1024},
         {322, 300, 467, 401},
         {789, 300, 169, 401},
         958,
         300,
         true},
        {"panel at the screen's left edge: to its right",
         {0, 0, 1280, 1024},
         {-300, 200, 467, 401},
         {167, 200, 169, 401},
         336,
         200,
         true},
        {"low panel: slid up onto the screen",
         {0, 0, 1280, 1024},
         {322, 800, 467, 401},
         {789, 800, 169, 401},
         958,
         764,
         true},
        {"main window maximised, panel at the right edge: to the panel's left, over the main window",
         {0, 0, 1280, 1024},
         {0, 0, 1280, 1024},
         {1091, 20, 169, 401},
         851,
         20,
         false},
        {"pair against the right edge: below the main window, against the panel's left edge",
         {0, 0, 1280, 1024},
         {640, 100, 467, 401},
         {1107, 100, 169, 401},
         867,
         501,
         true},
        {"second screen under a top bar, 5 pixels too little on the right: below, left of the panel",
         {1280, 30, 1024, 738},
         {1433, 0, 467, 401},
         {1900, 0, 169, 401},
         1660,
         401,
         true},
        {"800 x 600: clear of the panel, over as little of the main window as can be",
         {0, 0, 800, 600},
         {82, 100, 467, 401},
         {549, 100, 169, 401},
         0,
         0,
         false},
        {"640 x 480 filled by the pair: over the main window's foot, against the panel",
         {0, 0, 640, 480},
         {0, 0, 467, 401},
         {467, 0, 169, 401},
         227,
         220,
         false},
        {"main window not shown", {0, 0, 1280, 1024}, {0, 0, 0, 0}, {1000, 300, 169, 401}, 760, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect placed = PlaceBesidePanel(W, H, c.panel, c.main, c.screen);
        EXPECT_EQ(placed, (PixelRect{c.left, c.top, W, H}));
        EXPECT_TRUE(Inside(placed, c.screen));
        // The panel must stay uncovered in every case, whereas the main window may be covered
        // where `clear` is false.
        EXPECT_FALSE(Overlap(placed, c.panel));
        // A main window that is not shown has zero size at the origin, so it overlaps nothing here
        // and counts as clear.
        EXPECT_EQ(!Overlap(placed, c.main), c.clear);
    }
}

// A window larger than the screen keeps its title bar and its top left corner on the screen.
TEST(BesidePanelTest, LargerThanTheScreenKeepsItsCornerOnIt) {
    // The screen starts at 24, not 0, so a result clamped to zero instead of the screen's own top
    // would fail.
    const PixelRect screen{0, 24, 640, 456};
    EXPECT_EQ(PlaceBesidePanel(700, 500, {400, 40, 169, 401}, {0, 40, 400, 401}, screen),
              (PixelRect{0, 24, 700, 500}));
    // Too tall only: the top alone is fixed by the screen. The next check does the same for the
    // left edge of a window that is too wide.
    EXPECT_EQ(PlaceBesidePanel(200, 500, {400, 40, 169, 401}, {0, 40, 400, 401}, screen).top, 24);
    EXPECT_EQ(PlaceBesidePanel(700, 200, {400, 40, 169, 401}, {0, 40, 400, 401}, screen).left, 0);
}

}  // namespace vireo::test
