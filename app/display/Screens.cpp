/*
 * Owns the pixels of each screen surface and, at a shown scale other than 1, a second buffer for
 * the magnified picture. Surfaces with such a scale are entered in a shared list, which leads from
 * a plain PlotSurface back to its ScreenSurface. A change of size or scale can reallocate buffers,
 * so pixel pointers must be fetched again afterwards.
 */
#include "Screens.h"

#include <algorithm>
#include <cmath>

namespace vireo {

Screens screens;

namespace {

constexpr double MAX_SHOWN_SCALE = 16;

// The surfaces that have a scaled picture: the three screens and the four knobs at most. Never
// destroyed: surfaces of static lifetime (the program's screens) forget themselves at exit, after
// a function's own static would already be gone.
std::vector<ScreenSurface*>& MagnifiedSurfaces() {
    static auto* surfaces = new std::vector<ScreenSurface*>;
    return *surfaces;
}

// Does nothing for a surface that is not listed, so callers need not check first.
void Forget(ScreenSurface* surface) {
    std::vector<ScreenSurface*>& surfaces = MagnifiedSurfaces();
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), surface), surfaces.end());
}

// Halves round away from zero, so 3 at scale 1.5 gives 5; 1 at 0.25 would round to 0 and is raised
// to 1.
int32_t ScaledSize(int32_t size, double scale) {
    return std::max(static_cast<int32_t>(std::lround(size * scale)), 1);
}

}  // namespace

ScreenSurface::~ScreenSurface() { Forget(this); }

void ScreenSurface::Resize(int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size keeps the picture and pen; the test for empty pixels ensures that the
    // first call allocates.
    if (width == surface_.width && height == surface_.height && !pixels_.empty()) return;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), SCREEN_BACKGROUND);
    // Assigning may have moved the storage, so the pointer is taken again.
    surface_.pixels = pixels_.data();
    surface_.width = width;
    surface_.height = height;
    surface_.penColor = 0;
    surface_.penWidth = 1;
    surface_.penStyle = PLOT_PEN_SOLID;
    surface_.brushColor = 0;
    ResizeShown();
    shownCurrent_ = true;  // both empty
}

void ScreenSurface::Clear() { Fill(SCREEN_BACKGROUND); }

void ScreenSurface::Fill(uint32_t color) {
    std::fill(pixels_.begin(), pixels_.end(), color);
    std::fill(shownPixels_.begin(), shownPixels_.end(), color);
    shownCurrent_ = true;
}

void ScreenSurface::SetShownScale(double scale) {
    // Written as a negated range so that NaN, which fails every comparison, also becomes 1, as do
    // 0 and 20.
    if (!(scale > 0 && scale <= MAX_SHOWN_SCALE)) scale = 1.0;
    if (scale == shownScale_) return;
    shownScale_ = scale;
    // Removing the entry first keeps the list free of duplicates when the scale goes from 1.5 to
    // 2.
    Forget(this);
    if (scale != 1.0) MagnifiedSurfaces().push_back(this);
    ResizeShown();
    // At another scale the new buffer holds only background while the surface may already hold a
    // drawing.
    shownCurrent_ = scale == 1.0;
}

void ScreenSurface::ResizeShown() {
    if (shownScale_ == 1.0) {
        shownPixels_ = {};
        shown_ = PlotSurface{};
        return;
    }
    const int32_t width = ScaledSize(surface_.width, shownScale_);
    const int32_t height = ScaledSize(surface_.height, shownScale_);
    shownPixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), SCREEN_BACKGROUND);
    // The copy brings the pen and brush along, but also the unscaled pixel pointer and size, which
    // must be replaced before anything draws through shown_.
    shown_ = surface_;
    shown_.pixels = shownPixels_.data();
    shown_.width = width;
    shown_.height = height;
}

ScreenSurface* ScreenSurface::Magnified(const PlotSurface* surface) {
    for (ScreenSurface* screen : MagnifiedSurfaces()) {
        if (&screen->surface_ == surface) return screen;
    }
    return nullptr;
}

}  // namespace vireo
