/*
 * Checks the window geometry, which is worked out on plain boxes in twips without real windows.
 * LayoutWindows places the panel beside the main window, ArrangeWindowBoxes centres the pair for
 * an output and may run that layout on the way, and SavePlacement with RestoredPlacement brings
 * the old boxes back. SetScreenRecords is the step tested here through the shared state s, where
 * it stores the rounded screen sizes.
 */
#include "StateFixture.h"
#include "ui/WindowLayout.h"

namespace vireo::test {

using WindowLayoutTest = StateTest;

namespace {
// A pixel is 15 twips: 19200 / 1280 = 15 and 14400 / 960 = 15.
constexpr double SCREEN_W = 19200, SCREEN_H = 14400;  // 1280 x 960 pixels
// Left, top, width and height. The position matters in the minimised row, where the panel must
// stay put; elsewhere in that table just the size is kept.
constexpr WindowBox PANEL{7125, 1020, 2535, 6015};
}  // namespace

TEST_F(WindowLayoutTest, PanelFollowsTheMainWindow) {
    struct Case {
        const char* name;
        WindowBox main;
        bool minimised;
        WindowBox mainAfter, panelAfter;
        bool panelVisible;
    };
    // The panel's left is the main window's right edge: 1380 + 6870 = 8250. From 12000 + 6000 =
    // 18000 it would end at 20535, past 19200, so it moves to 19200 - 2535 - 300 = 16365, and a
    // top of 100 becomes 300. Ending at 19300 is still accepted, and then the top of 100 stays.
    const Case cases[] = {
        {"too small grows to 3000 x 3000, panel hidden",
         {1000, 1000, 2000, 2000},
         false,
         {1000, 1000, 3000, 3000},
         {4000, 1000, 2535, 6015},
         false},
        {"as created",
         {1380, 1560, 6870, 6345},
         false,
         {1380, 1560, 6870, 6345},
         {8250, 1560, 2535, 6015},
         true},
        {"exactly 6000 high shows the panel",
         {0, 500, 4000, 6000},
         false,
         {0, 500, 4000, 6000},
         {4000, 500, 2535, 6015},
         true},
        {"just lower hides it",
         {0, 500, 4000, 5999},
         false,
         {0, 500, 4000, 5999},
         {4000, 500, 2535, 6015},
         false},
        {"minimised hides the panel and moves nothing",
         {1380, 1560, 6870, 6345},
         true,
         {1380, 1560, 6870, 6345},
         PANEL,
         false},
        {"right edge pushes the panel back, at least 300 from the top",
         {12000, 100, 6000, 6345},
         false,
         {12000, 100, 6000, 6345},
         {16365, 300, 2535, 6015},
         true},
        {"pushed back below 300 keeps its top",
         {12000, 1000, 6000, 6345},
         false,
         {12000, 1000, 6000, 6345},
         {16365, 1000, 2535, 6015},
         true},
        {"overhang of 100 is allowed",
         {10765, 100, 6000, 6345},
         false,
         {10765, 100, 6000, 6345},
         {16765, 100, 2535, 6015},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowsLayout l = LayoutWindows(c.main, PANEL, c.minimised, SCREEN_W);
        EXPECT_EQ(l.main, c.mainAfter);
        EXPECT_EQ(l.panel, c.panelAfter);
        EXPECT_EQ(l.panelVisible, c.panelVisible);
        EXPECT_EQ(l.minimised, c.minimised);
    }
}

TEST_F(WindowLayoutTest, ScreensAndSliders) {
    // The lower strip ends at 320 + 60 = 380, which leaves 20 of the 400 below it.
    const ScreensLayout l = LayoutScreens(600, 400);
    EXPECT_DOUBLE_EQ(l.picture1Width, 550);
    EXPECT_DOUBLE_EQ(l.picture1Height, 293);
    EXPECT_DOUBLE_EQ(l.picture2Top, 320);
    EXPECT_DOUBLE_EQ(l.picture2Width, 550);
    EXPECT_DOUBLE_EQ(l.picture2Height, 60);
    EXPECT_DOUBLE_EQ(l.picture3Width, 550);
    EXPECT_DOUBLE_EQ(l.picture3Height, 356);
    EXPECT_DOUBLE_EQ(l.triggerSliderLeft, 585);
    EXPECT_DOUBLE_EQ(l.sliderHeight, 358);
}

TEST_F(WindowLayoutTest, ScreenRecords) {
    // Halves round to the even neighbour: 292.5 gives 292, 549.5 gives 550 and 550.5 gives 550 as
    // well.
    SetScreenRecords(550, 292.5, 549.5, 60.4, 550.5, 356.5);
    const GraphRecord& m = s.mainGraph;
    const GraphRecord& o = s.overviewGraph;
    const GraphRecord& g = s.secondGraph;
    EXPECT_EQ(m.width, 550);
    EXPECT_EQ(m.height, 292);
    EXPECT_EQ(o.width, 550);
    EXPECT_EQ(o.height, 60);
    EXPECT_EQ(g.width, 550);
    EXPECT_EQ(g.height, 356);
    for (const GraphRecord* r : {&m, &g}) {
        EXPECT_EQ(r->marginLeft, 10);
        EXPECT_EQ(r->marginRight, 10);
        EXPECT_EQ(r->marginTop, 10);
        EXPECT_EQ(r->marginBottom, 10);
    }
    // Just the sum is checked for the overview: 20, against 40 on the other two screens.
    EXPECT_EQ(o.marginLeft + o.marginRight + o.marginTop + o.marginBottom, 20);
    EXPECT_EQ(m.gridOn, 1) << "display options are not layout";
}

TEST_F(WindowLayoutTest, ArrangedPairIsCentred) {
    // Left is 19200 / 2 - (7000 + 2535) / 2 = 4832.5, and the panel follows at 4832.5 + 7000 =
    // 11832.5. The top is 14400 / 2 - 6015 / 2 - 170 = 4022.5.
    const ArrangedWindows a = ArrangeWindowBoxes({1380, 1560, 6870, 6345}, PANEL, SCREEN_W, SCREEN_H);
    EXPECT_EQ(a.panel, (WindowBox{11832.5, 4022.5, 2535, 6015}));
    EXPECT_EQ(a.main, (WindowBox{4832.5, 4022.5, 7000, 6015}));
    EXPECT_DOUBLE_EQ(a.main.left + (a.main.width + a.panel.width) / 2, SCREEN_W / 2);
    // High enough for the panel to be shown by the next layout.
    EXPECT_TRUE(LayoutWindows(a.main, a.panel, false, SCREEN_W).panelVisible);
}

// On a screen too small for the pair, the layouts run by the resizes push the panel to 300 from the
// top; the final step only puts it back against the main window's right edge.
TEST_F(WindowLayoutTest, ArrangedOnASmallScreen) {
    // The pair is 9535 wide on a screen of 9000, so the left is 4500 - 4767.5 = -267.5. The panel
    // would end at 9267.5, which is too far over the edge for the layout to accept.
    const ArrangedWindows a = ArrangeWindowBoxes({3000, 1560, 6870, 6345}, PANEL, 9000, 5000);
    EXPECT_EQ(a.main, (WindowBox{-267.5, -677.5, 7000, 6015}));
    EXPECT_EQ(a.panel, (WindowBox{6732.5, 300, 2535, 6015}));

    // Already at the arranged size, no layout runs and the panel keeps the centred top.
    const ArrangedWindows again = ArrangeWindowBoxes(a.main, PANEL, 9000, 5000);
    EXPECT_EQ(again.panel.top, -677.5);
}

TEST_F(WindowLayoutTest, PlacementComesBackAfterAnOutput) {
    const WindowBox main{1380, 1560, 6870, 6345};
    const WindowBox panel{8250, 1560, 2535, 6015};
    const SavedPlacement saved = SavePlacement(main, panel);
    // A saved placement holds top before left, the reverse of WindowBox, with the main window
    // first and the panel after it.
    EXPECT_EQ(saved, (SavedPlacement{1560, 1380, 6870, 6345, 1560, 8250, 2535, 6015}));

    const ArrangedWindows arranged = ArrangeWindowBoxes(main, panel, SCREEN_W, SCREEN_H);
    // If arranging had moved nothing, getting the old boxes back would prove nothing.
    ASSERT_NE(arranged.main, main);
    const ArrangedWindows restored = RestoredPlacement(saved);
    EXPECT_EQ(restored.main, main);
    EXPECT_EQ(restored.panel, panel);

    // Fractions of a twip are rounded, ties to even.
    EXPECT_EQ(SavePlacement({0.5, 1.5, 2.5, -0.5}, {3.4, 3.6, 4.5, 5.5}),
              (SavedPlacement{2, 0, 2, 0, 4, 3, 4, 6}));
}

}  // namespace vireo::test
