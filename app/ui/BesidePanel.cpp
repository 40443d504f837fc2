#include "BesidePanel.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace vireo {

namespace {

// The start of a span of `size` inside [low, high) nearest `wanted`; `low` when it does not fit.
int32_t Slide(int32_t wanted, int32_t size, int32_t low, int32_t high) {
    return std::max(low, std::min(wanted, high - size));
}

int64_t OverlapArea(const PixelRect& a, const PixelRect& b) {
    const int64_t across = std::min(a.Right(), b.Right()) - std::max(a.left, b.left);
    const int64_t down = std::min(a.Bottom(), b.Bottom()) - std::max(a.top, b.top);
    return across > 0 && down > 0 ? across * down : 0;
}

}  // namespace

PixelRect PlaceBesidePanel(int32_t width, int32_t height, const PixelRect& panel, const PixelRect& main,
                           const PixelRect& screen) {
    const auto onScreenX = [&](int32_t left) { return Slide(left, width, screen.left, screen.Right()); };
    const auto onScreenY = [&](int32_t top) { return Slide(top, height, screen.top, screen.Bottom()); };

    // The side of the panel with room; with room on neither, the side with more.
    const int32_t roomRight = screen.Right() - panel.Right();
    const int32_t roomLeft = panel.left - screen.left;
    const bool right = roomRight >= width || (roomLeft < width && roomRight >= roomLeft);
    const PixelRect wanted{onScreenX(right ? panel.Right() : panel.left - width), onScreenY(panel.top), width,
                           height};

    // Every place against an edge of the two windows or of the screen, across and down.
    const int32_t lefts[] = {panel.Right(), panel.left - width, main.Right(), main.left - width,
                             panel.left,    main.left,          screen.left,  screen.Right() - width};
    const int32_t tops[] = {panel.top,     panel.Bottom(),    panel.top - height, main.top,
                            main.Bottom(), main.top - height, screen.top,         screen.Bottom() - height};
    const auto cost = [&](const PixelRect& place) {
        const int64_t distance =
            std::abs(int64_t{place.left} - wanted.left) + std::abs(int64_t{place.top} - wanted.top);
        return std::make_tuple(OverlapArea(place, panel), OverlapArea(place, main), distance);
    };
    PixelRect best = wanted;
    auto bestCost = cost(wanted);
    for (const int32_t left : lefts) {
        for (const int32_t top : tops) {
            const PixelRect place{onScreenX(left), onScreenY(top), width, height};
            const auto placeCost = cost(place);
            if (placeCost < bestCost) {
                best = place;
                bestCost = placeCost;
            }
        }
    }
    return best;
}

}  // namespace vireo
