#include "PanelLayout.h"

#include <algorithm>
#include <stdexcept>

#include "ui/WindowLayout.h"

namespace vireo {

namespace {

constexpr PanelItemKind FRAME = PanelItemKind::Frame;
constexpr PanelItemKind LABEL = PanelItemKind::Label;
constexpr PanelItemKind CONTROL = PanelItemKind::Control;
constexpr int32_t CHANNEL_A_LISTS = 1;  // Combo1(2) and Combo1(4): the 1:1 and 10:1 lists
constexpr int32_t CHANNEL_B_LISTS = 2;  // Combo1(3) and Combo1(5)

// Resolving moves one edge per overlap; a few passes settle the panel, the bound only guards
// against a list whose trims chase each other.
constexpr int MAX_PASSES = 16;

int32_t Pixels(int32_t twips) {
    return twips / TWIPS_PER_PIXEL;
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
    const int32_t left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    const int32_t right = std::max(left, std::min(a.Right(), b.Right()));
    const int32_t bottom = std::max(top, std::min(a.Bottom(), b.Bottom()));
    return {left, top, right - left, bottom - top};
}

// The overlap is cut along the axis where it is the smaller share of the two rectangles: side by
// side boxes give up columns, stacked ones give up rows.
struct Axis {
    int32_t PixelRect::*start;
    int32_t PixelRect::*length;
};
Axis CutAxis(const PixelRect& a, const PixelRect& b) {
    const PixelRect overlap = Intersection(a, b);
    const double shareX = double(overlap.width) / std::min(a.width, b.width);
    const double shareY = double(overlap.height) / std::min(a.height, b.height);
    if (shareX <= shareY) return {&PixelRect::left, &PixelRect::width};
    return {&PixelRect::top, &PixelRect::height};
}

// Two overlapping controls: the one that starts first ends where the other starts.
void TrimApart(PixelRect& a, PixelRect& b, const char* nameA, const char* nameB) {
    const auto [start, length] = CutAxis(a, b);
    if (a.*start == b.*start)
        throw std::invalid_argument(std::string(nameA) + " and " + nameB + " start at the same place");
    PixelRect& first = a.*start < b.*start ? a : b;
    const PixelRect& second = &first == &a ? b : a;
    first.*length = second.*start - first.*start;
}

// A frame stacked above a control of another frame steps back from it, from whichever side.
void TrimFrameAway(PixelRect& frame, const PixelRect& control) {
    const auto [start, length] = CutAxis(frame, control);
    if (frame.*start < control.*start) {
        frame.*length = control.*start - frame.*start;
    } else {
        const int32_t end = frame.*start + frame.*length;
        frame.*start = control.*start + control.*length;
        frame.*length = end - frame.*start;
    }
}

}  // namespace

const std::vector<PanelItem>& PanelItems() {
    static const std::vector<PanelItem> items = {
        // The two channel frames lie lowest: the "Vertical" frame and the SUB and X-Y boxes reach
        // over their top edge.
        {"Frame3", nullptr, FRAME, 0, 3720, 1215, 2295},
        {"Option1(0)", "Frame3", CONTROL, 360, 120, 615, 195},
        {"Option1(1)", "Frame3", CONTROL, 360, 360, 615, 195},
        {"Option1(2)", "Frame3", CONTROL, 360, 600, 735, 195},
        {"Combo1(2)", "Frame3", CONTROL, 120, 840, 975, 315, CHANNEL_A_LISTS},
        {"Combo1(4)", "Frame3", CONTROL, 120, 840, 975, 315, CHANNEL_A_LISTS},
        {"Picture1(2)", "Frame3", CONTROL, 120, 1200, 975, 975},
        {"Frame4", nullptr, FRAME, 1320, 3720, 1215, 2295},
        {"Option2(0)", "Frame4", CONTROL, 360, 120, 735, 255},
        {"Option2(1)", "Frame4", CONTROL, 360, 360, 735, 255},
        {"Option2(2)", "Frame4", CONTROL, 360, 600, 735, 255},
        {"Combo1(3)", "Frame4", CONTROL, 120, 840, 975, 315, CHANNEL_B_LISTS},
        {"Combo1(5)", "Frame4", CONTROL, 120, 840, 975, 315, CHANNEL_B_LISTS},
        {"Picture1(3)", "Frame4", CONTROL, 120, 1200, 975, 975},
        {"Frame7", nullptr, FRAME, 0, 0, 1215, 3375},
        {"Label1", "Frame7", LABEL, 360, 240, 495, 255},
        {"Combo2", "Frame7", CONTROL, 120, 480, 975, 315},
        {"Label2", "Frame7", LABEL, 240, 840, 735, 255},
        {"Combo3", "Frame7", CONTROL, 120, 1080, 975, 315},
        {"Label3", "Frame7", LABEL, 360, 1440, 615, 255},
        {"Combo4", "Frame7", CONTROL, 120, 1680, 975, 315},
        {"Label4", "Frame7", LABEL, 360, 2040, 615, 255},
        {"Combo5", "Frame7", CONTROL, 120, 2280, 975, 315},
        {"Command1(0)", "Frame7", CONTROL, 120, 2640, 975, 255},
        {"Command1(1)", "Frame7", CONTROL, 120, 3000, 975, 255},
        {"Frame1", nullptr, FRAME, 1320, 0, 1215, 1695},
        {"Combo1(0)", "Frame1", CONTROL, 120, 240, 975, 315},
        {"Picture1(0)", "Frame1", CONTROL, 120, 600, 975, 975},
        {"Frame2", nullptr, FRAME, 1320, 1680, 1215, 1695},
        {"Combo1(1)", "Frame2", CONTROL, 120, 240, 975, 315},
        {"Picture1(1)", "Frame2", CONTROL, 120, 600, 975, 975},
        {"Frame5", nullptr, FRAME, 0, 3360, 2535, 495},
        {"Check1(0)", "Frame5", CONTROL, 120, 240, 1095, 255},
        {"Check1(2)", "Frame5", CONTROL, 960, 240, 735, 255},
        {"Check1(1)", "Frame5", CONTROL, 1680, 240, 735, 255},
        {"Check1(4)", nullptr, CONTROL, 960, 3840, 735, 255},
        {"Check1(3)", nullptr, CONTROL, 960, 4080, 615, 255},
    };
    return items;
}

int32_t PanelItemIndex(const std::vector<PanelItem>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (name == items[i].name) return static_cast<int32_t>(i);
    return -1;
}

std::vector<PixelRect> PanelRects(const std::vector<PanelItem>& items) {
    const size_t count = items.size();
    std::vector<int32_t> parent(count, -1);
    std::vector<PixelRect> absolute(count);
    for (size_t i = 0; i < count; ++i) {
        const PanelItem& item = items[i];
        PixelRect r{Pixels(item.left), Pixels(item.top), Pixels(item.width), Pixels(item.height)};
        if (item.container) {
            parent[i] = PanelItemIndex(items, item.container);
            if (parent[i] < 0 || static_cast<size_t>(parent[i]) >= i)
                throw std::invalid_argument(std::string(item.name) +
                                            " names a container not listed before it");
            r.left += absolute[static_cast<size_t>(parent[i])].left;
            r.top += absolute[static_cast<size_t>(parent[i])].top;
        }
        absolute[i] = r;
    }

    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        const std::vector<PixelRect> before = absolute;
        for (size_t i = 0; i < count; ++i) {
            if (items[i].kind != CONTROL) continue;
            for (size_t j = i + 1; j < count; ++j) {
                // Labels let clicks through; a frame's children are listed after it, so nothing
                // above a control is its own container.
                if (items[j].kind == LABEL || !Overlap(absolute[i], absolute[j])) continue;
                if (items[i].slot != 0 && items[i].slot == items[j].slot) continue;
                if (items[j].kind == CONTROL)
                    TrimApart(absolute[i], absolute[j], items[i].name, items[j].name);
                else
                    TrimFrameAway(absolute[j], absolute[i]);
            }
        }
        // A child ends where its frame ends.
        for (size_t i = 0; i < count; ++i)
            if (parent[i] >= 0)
                absolute[i] = Intersection(absolute[i], absolute[static_cast<size_t>(parent[i])]);
        if (absolute == before) break;
    }

    std::vector<PixelRect> relative = absolute;
    for (size_t i = 0; i < count; ++i) {
        if (parent[i] < 0) continue;
        relative[i].left -= absolute[static_cast<size_t>(parent[i])].left;
        relative[i].top -= absolute[static_cast<size_t>(parent[i])].top;
    }
    return relative;
}

}  // namespace vireo
