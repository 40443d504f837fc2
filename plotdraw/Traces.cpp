// Traces: one channel against time, and one channel against the other.
#include <array>
#include <iterator>

#include "DeviceContext.h"
#include "PlotGeometry.h"
#include "plotdraw.h"

namespace vireo::graph {

namespace {

constexpr int32_t TRACE_POINTS = 500;            // entries of a buffer drawn across the plot area
constexpr double TIME_SCALE = 0.002;             // 1/500 of the plot width per entry
constexpr double XY_SCALE = 0.003125;            // 1/320 of the plot width per level
constexpr double LEVEL_SCALE = 0.00390625;       // 1/256 of the plot height per level
constexpr int32_t TOP_LEVEL = 255;               // drawn on the top edge
constexpr int32_t HIGHEST_CLIPPED_LEVEL = 1000;  // values up to here draw on the top edge, beyond at 0
constexpr int32_t XY_LEFT_LEVELS = 32;           // the X range starts one division from the left edge

bool IsLevel(int32_t v) {
    return v >= 0 && v <= TOP_LEVEL;
}

// How graph_sin limits a sample: below 0 and beyond 1000 to the bottom level, 256..1000 to the top.
// Selections rather than branches: a noisy signal crosses the limits at random.
int32_t LimitSample(int32_t v) {
    const int32_t top = v > TOP_LEVEL ? TOP_LEVEL : v;
    return static_cast<uint32_t>(v) > static_cast<uint32_t>(HIGHEST_CLIPPED_LEVEL) ? 0 : top;
}

// The row of each level 0..255 in the plot area, worked out once per call rather than per point.
class LevelRows {
public:
    LevelRows(const PlotArea& a, double rowsPerLevel, const Magnification& m) {
        for (int32_t v = 0; v <= TOP_LEVEL; ++v) {
            rows_[v] = m.Identity() ? Add32(a.top, Trunc((TOP_LEVEL - v) * rowsPerLevel))
                                    : m.Position(a.top + (TOP_LEVEL - v) * rowsPerLevel);
        }
    }
    int32_t operator[](int32_t level) const { return rows_[level]; }

private:
    std::array<int32_t, TOP_LEVEL + 1> rows_;
};

// The points of one trace, collected and then drawn in one go: joined by lines (the first point
// is moved to, every later one drawn to) or as dots one pixel right of their position. A magnified
// trace gives its points in device pixels, already moved right for dots, and its dots are squares
// of one pixel of the record.
class TracePoints {
public:
    void Add(int32_t x, int32_t y) { points_[count_++] = At(x, y); }

    void Draw(raster::DeviceContext& dc, bool dots, const Magnification& m) {
        if (count_ == 0) return;
        if (dots && !m.Identity()) {
            const int32_t size = m.Length(1);
            std::array<raster::Point, TRACE_POINTS> square;
            for (int32_t dy = 0; dy < size; ++dy) {
                for (int32_t dx = 0; dx < size; ++dx) {
                    for (size_t k = 0; k < count_; ++k)
                        square[k] = At(Add32(points_[k].x, dx), Add32(points_[k].y, dy));
                    dc.SetPixels(square.data(), count_);
                }
            }
            return;
        }
        if (dots) {
            for (size_t k = 0; k < count_; ++k) points_[k].x = Add32(points_[k].x, 1);
            dc.SetPixels(points_.data(), count_);
            return;
        }
        dc.MoveTo(points_[0]);
        dc.PolylineTo(points_.data() + 1, count_ - 1);
    }

private:
    std::array<raster::Point, TRACE_POINTS> points_;
    size_t count_ = 0;
};

bool TracePen(const GraphRecord& r, raster::Pen& pen) {
    // The program only uses the four colours; any other index has no pen and draws nothing.
    if (r.traceColor < 0 || r.traceColor >= static_cast<int32_t>(std::size(TRACE_COLORS))) return false;
    pen = raster::Pen{TRACE_COLORS[r.traceColor], 1, raster::PenStyle::Solid};
    return true;
}

int32_t Stride(const GraphRecord& r) {
    return r.sampleStep == 0 ? 1 : r.sampleStep;
}

// The column of a position `offset` right of the plot area's left edge; a magnified dot is placed
// one pixel of the record further right.
int32_t Column(const PlotArea& a, double offset, const Magnification& m, bool dots) {
    if (m.Identity()) return Add32(a.left, Trunc(offset));
    return m.Position(a.left + offset + (dots ? 1 : 0));
}

void TimeTrace(PlotSurface* s, const GraphRecord* r, const int32_t* samples, const Magnification& m) {
    if (r->hidden == HIDDEN) return;
    raster::Pen pen;
    if (!TracePen(*r, pen)) return;
    const PlotArea a = PlotAreaOf(*r);
    raster::DeviceContext dc(*s);
    dc.SelectPen(m.Pen(pen));

    const bool dots = r->dotMode != 0;
    const double xs = a.plotWidth * TIME_SCALE;
    const LevelRows rows(a, a.plotHeight * LEVEL_SCALE, m);
    const int32_t step = Stride(*r);
    const int32_t count = TRACE_POINTS / step;
    TracePoints trace;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = k * step;
        trace.Add(Column(a, index * xs, m, dots), rows[LimitSample(samples[index])]);
    }
    trace.Draw(dc, dots, m);
}

void XYTrace(PlotSurface* s, const GraphRecord* r, const int32_t* x, const int32_t* y,
             const Magnification& m) {
    raster::Pen pen;
    if (!TracePen(*r, pen)) return;
    const PlotArea a = PlotAreaOf(*r);
    raster::DeviceContext dc(*s);
    dc.SelectPen(m.Pen(pen));

    const bool dots = r->dotMode != 0;
    const double xs = a.plotWidth * XY_SCALE;
    const LevelRows rows(a, a.plotHeight * LEVEL_SCALE, m);
    const int32_t step = Stride(*r);
    const int32_t count = TRACE_POINTS / step;
    TracePoints trace;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = k * step;
        const int32_t X = x[index];
        const int32_t Y = y[index];
        // A pair off the screen is left out; the line continues from the last pair drawn.
        if (!IsLevel(X) || !IsLevel(Y)) continue;
        trace.Add(Column(a, (X + XY_LEFT_LEVELS) * xs, m, dots), rows[Y]);
    }
    trace.Draw(dc, dots, m);
}

}  // namespace

}  // namespace vireo::graph

using vireo::graph::Magnification;

VIREO_API int32_t graph_sin(PlotSurface* s, const GraphRecord* r, const int32_t* samples) {
    vireo::graph::TimeTrace(s, r, samples, Magnification(1));
    return 1;
}

VIREO_API int32_t graph_sin_x_y(PlotSurface* s, const GraphRecord* r, const int32_t* x, const int32_t* y) {
    vireo::graph::XYTrace(s, r, x, y, Magnification(1));
    return 1;
}

VIREO_API int32_t graph_sin_scaled(PlotSurface* s, const GraphRecord* r, const int32_t* samples,
                                   double scale) {
    if (Magnification::Valid(scale)) vireo::graph::TimeTrace(s, r, samples, Magnification(scale));
    return 1;
}

VIREO_API int32_t graph_sin_x_y_scaled(PlotSurface* s, const GraphRecord* r, const int32_t* x,
                                       const int32_t* y, double scale) {
    if (Magnification::Valid(scale)) vireo::graph::XYTrace(s, r, x, y, Magnification(scale));
    return 1;
}
