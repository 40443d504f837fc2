#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/PanelLayout.h"

namespace vireo::test {

namespace {

// Each item's rectangle in the panel's own pixels.
std::vector<PixelRect> Absolute(const std::vector<PanelItem>& items, const std::vector<PixelRect>& rects) {
    std::vector<PixelRect> absolute = rects;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].container) continue;
        const PixelRect& frame = absolute[static_cast<size_t>(PanelItemIndex(items, items[i].container))];
        absolute[i].left += frame.left;
        absolute[i].top += frame.top;
    }
    return absolute;
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

}  // namespace

// What a click meets is the topmost item under it: a control must be the topmost item at every
// pixel of its own rectangle (labels let clicks through, the probe lists are never shown together).
TEST(PanelLayoutTest, NoControlIsCoveredAnywhere) {
    const std::vector<PanelItem>& items = PanelItems();
    const std::vector<PixelRect> rects = PanelRects(items);
    const std::vector<PixelRect> absolute = Absolute(items, rects);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_GT(rects[i].width, 0);
        EXPECT_GT(rects[i].height, 0);
        if (items[i].container) {
            const PixelRect& frame = rects[static_cast<size_t>(PanelItemIndex(items, items[i].container))];
            EXPECT_GE(rects[i].left, 0);
            EXPECT_GE(rects[i].top, 0);
            EXPECT_LE(rects[i].Right(), frame.width);
            EXPECT_LE(rects[i].Bottom(), frame.height);
        }
        if (items[i].kind != PanelItemKind::Control) continue;
        for (size_t j = i + 1; j < items.size(); ++j) {
            if (items[j].kind == PanelItemKind::Label) continue;
            if (items[i].slot != 0 && items[i].slot == items[j].slot) continue;
            EXPECT_FALSE(Overlap(absolute[i], absolute[j])) << "covered by " << items[j].name;
        }
    }
}

// Where the placed rectangles overlap, the one that starts first gives up the shared columns or rows;
// everything else keeps its place and size (twips / 15).
TEST(PanelLayoutTest, OverlapsTrimmedToTheNeighboursEdge) {
    struct Case {
        const char* name;
        PixelRect rect;  // relative to the container
    };
    const Case cases[] = {
        {"Frame5", {0, 224, 169, 32}},     // steps back from the DC options below it
        {"Check1(0)", {8, 16, 56, 16}},    // CH.A ends where ADD starts, and with its frame
        {"Check1(2)", {64, 16, 48, 16}},   // ADD ends where CH.B starts
        {"Check1(1)", {112, 16, 49, 16}},  // CH.B
        {"Check1(4)", {64, 256, 48, 16}},  // SUB: above X-Y, left of CH2's DC
        {"Check1(3)", {64, 272, 41, 16}},  // X-Y: above CH1's GND
        {"Option1(0)", {24, 8, 40, 13}},   // CH1 DC and AC end where SUB and X-Y start
        {"Option1(1)", {24, 24, 40, 13}},
        {"Option1(2)", {24, 40, 49, 13}},
        {"Option2(0)", {24, 8, 49, 16}},  // CH2's options are taller than their spacing
        {"Option2(1)", {24, 24, 49, 16}},
        {"Option2(2)", {24, 40, 49, 16}},  // and the last one stops at the lists
        {"Combo1(3)", {8, 56, 65, 21}},
        {"Combo1(5)", {8, 56, 65, 21}},  // same place as Combo1(3)
        {"Combo4", {8, 112, 65, 21}},
        {"Picture1(2)", {8, 80, 65, 65}},
        {"Frame3", {0, 248, 81, 153}},
        {"Label2", {16, 56, 49, 17}},
    };
    const std::vector<PanelItem>& items = PanelItems();
    const std::vector<PixelRect> rects = PanelRects(items);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t index = PanelItemIndex(items, c.name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(rects[static_cast<size_t>(index)], c.rect);
    }
}

TEST(PanelLayoutTest, RulesOnASmallPanel) {
    using K = PanelItemKind;
    // A frame above a control of a lower frame gives way from whichever side it meets it; labels
    // are not trimmed; controls of one slot keep their shared place.
    const std::vector<PanelItem> items = {
        {"Low", nullptr, K::Frame, 0, 0, 1500, 1500},     {"A", "Low", K::Control, 150, 900, 600, 300, 1},
        {"A2", "Low", K::Control, 150, 900, 600, 300, 1}, {"High", nullptr, K::Frame, 0, 1050, 1500, 1500},
        {"Caption", "High", K::Label, 0, 0, 1500, 300},   {"Right", nullptr, K::Frame, 600, 0, 1500, 3000},
    };
    const std::vector<PixelRect> rects = PanelRects(items);
    EXPECT_EQ(rects[1], (PixelRect{10, 60, 40, 20}));
    EXPECT_EQ(rects[2], rects[1]);
    EXPECT_EQ(rects[3], (PixelRect{0, 80, 100, 90}));  // its top moved below A and A2
    EXPECT_EQ(rects[4], (PixelRect{0, 0, 100, 10}));   // the caption keeps its place, clipped
    EXPECT_EQ(rects[5], (PixelRect{50, 0, 90, 200}));  // its left moved right of A

    const std::vector<PanelItem> twins = {
        {"One", nullptr, K::Control, 0, 0, 600, 300},
        {"Two", nullptr, K::Control, 0, 0, 300, 600},
    };
    EXPECT_THROW(PanelRects(twins), std::invalid_argument);
}

}  // namespace vireo::test
