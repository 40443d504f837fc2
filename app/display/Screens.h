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
    ScreenSurface(const ScreenSurface&) = delete;
    ScreenSurface& operator=(const ScreenSurface&) = delete;

    // Reallocates the pixels (cleared to the background) when the size changes; sizes below one
    // pixel become one pixel.
    void Resize(int32_t width, int32_t height);
    void Clear();

    PlotSurface* Surface() { return &surface_; }
    const uint32_t* Pixels() const { return pixels_.data(); }
    int32_t Width() const { return surface_.width; }
    int32_t Height() const { return surface_.height; }
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * surface_.width + x]; }

private:
    std::vector<uint32_t> pixels_;
    PlotSurface surface_{};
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
