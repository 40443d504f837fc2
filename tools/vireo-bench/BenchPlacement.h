// Where the bench window opens. The program centres its own windows on the screen, so the bench
// opens in the top-left corner of the screen's free area, above them, and never larger than that area.
#pragma once

namespace vireo::simbench {

struct ScreenArea {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScreenArea&) const = default;
};

// The window manager's frame around a window (0 where it is not known yet).
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame's top-left corner and the window's inner size.
struct BenchPlacement {
    int frameLeft = 0, frameTop = 0, width = 0, height = 0;
    bool operator==(const BenchPlacement&) const = default;
};

// Puts a window of inner size `width` x `height`, framed by `frame`, with its frame's top-left
// corner at the top-left corner of `available`, shrunk where the framed window would not fit in it.
BenchPlacement PlaceBench(const ScreenArea& available, const FrameExtents& frame, int width, int height);

}  // namespace vireo::simbench
