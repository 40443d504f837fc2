// The control panel's frames, labels and controls where the panel puts them, and the pixel
// rectangles the window gives them. A control takes a click anywhere inside its own rectangle, so
// where two of the placed rectangles overlap one of them is trimmed back to the other's edge, and a
// frame stacked above a control of another frame gives way to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vireo {

enum class PanelItemKind {
    Frame,    // a container; its children follow it in the list
    Label,    // a caption that lets clicks through to whatever lies below it
    Control,  // takes clicks
};

struct PanelItem {
    const char* name;       // object name
    const char* container;  // the frame it sits in; nullptr for the panel's own area
    PanelItemKind kind;
    int32_t left, top, width, height;  // twips, relative to the container
    // Controls sharing a nonzero slot stand in the same place and are never shown together.
    int32_t slot = 0;
};

struct PixelRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t Right() const { return left + width; }  // one past the last column
    int32_t Bottom() const { return top + height; }
    bool operator==(const PixelRect&) const = default;
};

// The panel's items in stacking order, lowest first; a frame's children follow it directly.
const std::vector<PanelItem>& PanelItems();

// Pixel rectangles of `items` (same order), relative to each item's container, with overlaps
// resolved: no control shares a pixel with a frame or control stacked above it, apart from controls
// of the same slot. Throws std::invalid_argument when two controls start at the same place and
// cannot be told apart, or a container is named before it is listed.
std::vector<PixelRect> PanelRects(const std::vector<PanelItem>& items);

// The index of the item called `name`, or -1.
int32_t PanelItemIndex(const std::vector<PanelItem>& items, const std::string& name);

}  // namespace vireo
