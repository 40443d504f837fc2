// Polygon fill with the alternate rule: each canvas row is sampled at its pixels' top-left corners,
// so a pixel is filled when that corner lies inside, with left and top edges inside and right and
// bottom edges outside (two polygons sharing an edge never both claim a pixel).
#include <algorithm>
#include <array>
#include <vector>

#include "RasterMath.h"
#include "Rasteriser.h"

namespace vireo::raster {

namespace {

// Polygons of the program have three corners; this many edges fit without allocating.
constexpr size_t INLINE_EDGES = 16;

// One edge walked down the rows it owns (its upper end included, its lower end not, so a vertex
// is crossed once). `column` is the first pixel whose corner lies at or right of the edge on the
// current row; it is found exactly once and then stepped with an integer remainder.
struct Edge {
    int64_t top, bottom;      // rows top .. bottom - 1
    int64_t topX, run, rise;  // the upper end's x, the edge's x and y travel (rise > 0)
    int64_t step, stepRest;   // run = step * rise + stepRest, 0 <= stepRest < rise
    int64_t column, slack;    // ceil(x) at the current row, and ceil(x) * rise - x * rise
    bool started;

    void StartAt(int64_t y) {
        const Wide numerator = Wide(topX) * rise + (Wide(y) - top) * run;
        const Wide ceiling = CeilDiv(numerator, rise);
        column = static_cast<int64_t>(ceiling);
        slack = static_cast<int64_t>(ceiling * rise - numerator);
        started = true;
    }

    void NextRow() {
        column += step;
        if (stepRest > slack) {
            column += 1;
            slack += rise - stepRest;
        } else {
            slack -= stepRest;
        }
    }
};

}  // namespace

void FillPolygon(const Canvas& canvas, uint32_t color, const Point* points, size_t count) {
    if (canvas.Empty() || points == nullptr || count < 3) return;

    std::array<Edge, INLINE_EDGES> inlineEdges;
    std::vector<Edge> manyEdges;
    Edge* edges = inlineEdges.data();
    if (count > INLINE_EDGES) {
        manyEdges.resize(count);
        edges = manyEdges.data();
    }
    size_t edgeCount = 0;
    int64_t yMin = points[0].y;
    int64_t yMax = points[0].y;
    for (size_t i = 0; i < count; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % count];
        yMin = std::min<int64_t>(yMin, a.y);
        yMax = std::max<int64_t>(yMax, a.y);
        if (a.y == b.y) continue;
        const Point& upper = a.y < b.y ? a : b;
        const Point& lower = a.y < b.y ? b : a;
        Edge& e = edges[edgeCount++];
        e.top = upper.y;
        e.bottom = lower.y;
        e.topX = upper.x;
        e.run = int64_t(lower.x) - upper.x;
        e.rise = int64_t(lower.y) - upper.y;
        e.step = static_cast<int64_t>(FloorDiv(e.run, e.rise));
        e.stepRest = e.run - e.step * e.rise;
        e.started = false;
    }
    const int64_t rowFirst = std::max<int64_t>(yMin, 0);
    const int64_t rowLast = std::min<int64_t>(yMax - 1, canvas.height - 1);

    std::array<int64_t, INLINE_EDGES> inlineCrossings;
    std::vector<int64_t> manyCrossings;
    int64_t* crossings = inlineCrossings.data();
    if (edgeCount > INLINE_EDGES) {
        manyCrossings.resize(edgeCount);
        crossings = manyCrossings.data();
    }
    for (int64_t y = rowFirst; y <= rowLast; ++y) {
        size_t found = 0;
        for (size_t i = 0; i < edgeCount; ++i) {
            Edge& e = edges[i];
            if (y < e.top || y >= e.bottom) continue;
            if (e.started) {
                e.NextRow();
            } else {
                e.StartAt(y);
            }
            crossings[found++] = std::clamp<int64_t>(e.column, -1, canvas.width);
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
