// The three screen pictures of the main window as drawing surfaces the program owns: plotdraw draws
// into their pixels, the window shows them without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphrecord.h"

namespace vireo {

inline constexpr uint32_t SCREEN_BACKGROUND = 0x000000;

class ScreenSurface {
public:
    ScreenSurface() { Resize(1, 1); }
    ~ScreenSurface();
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    // Reallocates the pixels (cleared to the background) when the size changes; sizes below one
    // pixel become one pixel.
    void Resize(int32_t width, int32_t height);
    void Clear();
    // Every pixel in one colour (the shown picture's too).
    void Fill(uint32_t color);

    // The picture the window shows on a screen with `scale` device pixels to each pixel (its
    // device pixel ratio). At scale 1 that is this surface itself. Otherwise it is a second picture
    // of the surface's size times the scale, rounded, into which every plotdraw drawing call on
    // this surface also draws the same picture at that scale (display/PlotDraw.h). The program's
    // own pictures, measurements and exports stay this surface's. A new scale (or a scale that is
    // not a positive number of at most 16, taken as 1) leaves the shown picture empty and not
    // current until the surface is next cleared or filled.
    void SetShownScale(double scale);
    double ShownScale() const { return shownScale_; }
    // The scaled picture, or nullptr at scale 1.
    PlotSurface* ShownSurface() { return shownScale_ == 1.0 ? nullptr : &shown_; }
    const PlotSurface* ShownSurface() const { return shownScale_ == 1.0 ? nullptr : &shown_; }
    // True when the scaled picture shows what this surface shows (always at scale 1).
    bool ShownCurrent() const { return shownScale_ == 1.0 || shownCurrent_; }
    // A drawing call could not be drawn at the scale: the window shows this surface until the next
    // clear.
    void MarkShownStale() { shownCurrent_ = false; }

    // The surface whose plotdraw surface `surface` is, when it has a scaled picture; else nullptr.
    static ScreenSurface* Magnified(const PlotSurface* surface);

    PlotSurface* Surface() { return &surface_; }
    const uint32_t* Pixels() const { return pixels_.data(); }
    int32_t Width() const { return surface_.width; }
    int32_t Height() const { return surface_.height; }
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * surface_.width + x]; }

private:
    void ResizeShown();

    std::vector<uint32_t> pixels_;
    PlotSurface surface_{};
    double shownScale_ = 1.0;
    std::vector<uint32_t> shownPixels_;
    PlotSurface shown_{};
    bool shownCurrent_ = true;
};

enum class Picture { Main = 1, Overview = 2, Single = 3 };

struct Screens {
    ScreenSurface picture1;  // main screen, mainGraph
    ScreenSurface picture2;  // overview strip, overviewGraph
    ScreenSurface picture3;  // single screen, secondGraph

    ScreenSurface& Of(Picture picture) {
        return picture == Picture::Main ? picture1 : picture == Picture::Overview ? picture2 : picture3;
    }
};

// The program's screens.
extern Screens screens;

}  // namespace vireo
