// Polygon fill with the alternate rule: each canvas row is sampled at its pixels' top-left corners,
// so a pixel is filled when that corner lies inside, with left and top edges inside and right and
// bottom edges outside (two polygons sharing an edge never both claim a pixel).
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "RasterMath.h"
#include "Rasteriser.h"

namespace vireo::raster {

namespace {

// Polygons of the program have three corners; this many crossings per row fit without allocating.
constexpr size_t INLINE_CROSSINGS = 16;
constexpr int64_t SMALL_COORDINATE = int64_t(1) << 30;

}  // namespace

void FillPolygon(const Canvas& canvas, uint32_t color, const Point* points, size_t count) {
    if (canvas.Empty() || points == nullptr || count < 3) return;

    int64_t yMin = points[0].y;
    int64_t yMax = points[0].y;
    for (size_t i = 1; i < count; ++i) {
        yMin = std::min<int64_t>(yMin, points[i].y);
        yMax = std::max<int64_t>(yMax, points[i].y);
    }
    const int64_t rowFirst = std::max<int64_t>(yMin, 0);
    const int64_t rowLast = std::min<int64_t>(yMax - 1, canvas.height - 1);
    if (rowFirst > rowLast) return;

    std::array<int64_t, INLINE_CROSSINGS> inlineCrossings{};
    std::vector<int64_t> manyCrossings;
    int64_t* crossings = inlineCrossings.data();
    if (count > INLINE_CROSSINGS) {
        manyCrossings.resize(count);
        crossings = manyCrossings.data();
    }

    // Corners within this range keep every product below 2^62, so 64-bit division is exact.
    int64_t reach = 0;
    for (size_t i = 0; i < count; ++i) {
        reach = std::max<int64_t>({reach, std::llabs(points[i].x), std::llabs(points[i].y)});
    }
    const bool narrow = reach < SMALL_COORDINATE;

    for (int64_t y = rowFirst; y <= rowLast; ++y) {
        size_t found = 0;
        for (size_t i = 0; i < count; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % count];
            if (a.y == b.y) continue;
            const Point& upper = a.y < b.y ? a : b;
            const Point& lower = a.y < b.y ? b : a;
            // An edge owns its upper end and not its lower one, so a vertex is crossed once.
            if (y < upper.y || y >= lower.y) continue;
            // First pixel whose corner lies at or right of the edge at this row.
            int64_t crossing;
            if (narrow) {
                const int64_t den = int64_t(lower.y) - upper.y;
                const int64_t num = int64_t(upper.x) * den + (y - upper.y) * (int64_t(lower.x) - upper.x);
                crossing = num / den + ((num % den) > 0 ? 1 : 0);
            } else {
                const Wide den = Wide(lower.y) - upper.y;
                const Wide num = Wide(upper.x) * den + (Wide(y) - upper.y) * (Wide(lower.x) - upper.x);
                crossing = ClampToInt64(CeilDiv(num, den), INT64_MIN, INT64_MAX);
            }
            crossings[found++] = std::clamp<int64_t>(crossing, -1, canvas.width);
        }
        std::sort(crossings, crossings + found);
        uint32_t* row = canvas.pixels + y * static_cast<ptrdiff_t>(canvas.width);
        for (size_t k = 0; k + 1 < found; k += 2) {
            const int64_t from = std::max<int64_t>(crossings[k], 0);
            const int64_t to = std::min<int64_t>(crossings[k + 1], canvas.width);
            if (from < to) std::fill(row + from, row + to, color);
        }
    }
}

}  // namespace vireo::raster
