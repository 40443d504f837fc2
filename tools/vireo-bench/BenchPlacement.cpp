#include "BenchPlacement.h"

#include <algorithm>

namespace vireo::simbench {

BenchPlacement PlaceBench(const ScreenArea& available, const FrameExtents& frame, int width, int height) {
    // A window needs at least one pixel; on an area smaller than the frame it still opens, cut off.
    const int roomWidth = std::max(1, available.width - frame.left - frame.right);
    const int roomHeight = std::max(1, available.height - frame.top - frame.bottom);
    return {available.left, available.top, std::clamp(width, 1, roomWidth),
            std::clamp(height, 1, roomHeight)};
}

}  // namespace vireo::simbench
