#include "Screens.h"

#include <algorithm>

namespace vireo {

Screens screens;

void ScreenSurface::Resize(int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == surface_.width && height == surface_.height && !pixels_.empty()) return;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), SCREEN_BACKGROUND);
    surface_.pixels = pixels_.data();
    surface_.width = width;
    surface_.height = height;
    surface_.penColor = 0;
    surface_.penWidth = 1;
    surface_.penStyle = PLOT_PEN_SOLID;
    surface_.brushColor = 0;
}

void ScreenSurface::Clear() { std::fill(pixels_.begin(), pixels_.end(), SCREEN_BACKGROUND); }

}  // namespace vireo
