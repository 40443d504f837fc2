// Elliptical arcs, pies and chords. The ellipse is the one inscribed in the bounding box, sampled at
// pixel centres; its outline is the ring of inside pixels within reach of the outside, and the
// part drawn is picked by direction from the centre. All of it is exact integer arithmetic on
// "doubled" coordinates (twice the offset from the centre, y pointing up), so the centre and the
// pixel centres are whole numbers even where the box has an odd size.
#include <algorithm>
#include <cmath>
#include <vector>

#include "RasterMath.h"
#include "Rasteriser.h"

namespace vireo::raster {

namespace {

// Below this semi-axis (in doubled units) row spans are checked exactly in 128 bits; larger boxes
// come only from records far off any real picture and are taken from long double arithmetic.
constexpr int64_t EXACT_AXIS_LIMIT = int64_t(1) << 31;

// A dotted outline is patterned along the whole curve from its start, which needs every outline
// pixel; beyond this box size only the visible part is walked and the pattern starts at its edge.
constexpr int64_t ORDERED_OUTLINE_EXTENT = int64_t(1) << 15;

struct Span {
    int64_t first = 0;
    int64_t last = -1;

    bool Empty() const { return first > last; }
};

class Ellipse {
public:
    explicit Ellipse(const Box& box)
        : left_(std::min(box.left, box.right)),
          right_(std::max(box.left, box.right)),
          top_(std::min(box.top, box.bottom)),
          bottom_(std::max(box.top, box.bottom)),
          a_(right_ - left_),
          b_(bottom_ - top_),
          sumX_(left_ + right_),
          sumY_(top_ + bottom_) {}

    bool Empty() const { return a_ == 0 || b_ == 0; }
    int64_t Top() const { return top_; }
    int64_t Bottom() const { return bottom_; }  // exclusive
    int64_t Width() const { return a_; }
    int64_t Height() const { return b_; }

    // Doubled coordinates of a pixel's centre, y pointing up.
    int64_t DX(int64_t x) const { return 2 * x + 1 - sumX_; }
    int64_t DY(int64_t y) const { return sumY_ - (2 * y + 1); }

    // The pixels of row y inside the ellipse.
    Span Row(int64_t y) const {
        if (y < top_ || y >= bottom_) return {};
        const int64_t m = MaxHalfWidth(2 * y + 1 - sumY_);
        return {static_cast<int64_t>(CeilDiv(Wide(sumX_) - 1 - m, 2)),
                static_cast<int64_t>(FloorDiv(Wide(sumX_) - 1 + m, 2))};
    }

    // The pixel holding the centre (the lower-right one of four when it falls on a corner).
    Point CentrePixel() const {
        return {static_cast<int32_t>(FloorDiv(sumX_, 2)), static_cast<int32_t>(FloorDiv(sumY_, 2))};
    }

    // Where the ray from the centre along doubled direction (dx, dy) meets the ellipse, in
    // doubled coordinates.
    void RayEnd(int64_t dx, int64_t dy, long double& qx, long double& qy) const {
        const long double ux = static_cast<long double>(dx) / a_;
        const long double uy = static_cast<long double>(dy) / b_;
        const long double k = 1.0L / std::sqrt(ux * ux + uy * uy);
        qx = dx * k;
        qy = dy * k;
    }

    // The pixel at a doubled point, kept inside the box (the rightmost point of the ellipse lies
    // on the box's excluded right edge).
    Point PixelAt(long double qx, long double qy) const {
        const long double x = std::floor((qx + sumX_) / 2);
        const long double y = std::floor((sumY_ - qy) / 2);
        return {static_cast<int32_t>(std::clamp<long double>(x, left_, right_ - 1)),
                static_cast<int32_t>(std::clamp<long double>(y, top_, bottom_ - 1))};
    }

private:
    // The largest X >= 0 with X^2 b^2 <= a^2 (b^2 - Y^2): the half width of a row in doubled
    // units. |Y| < b for every row of the box.
    int64_t MaxHalfWidth(int64_t y) const {
        const long double ratio = static_cast<long double>(y) / b_;
        const long double half = a_ * std::sqrt(std::max(0.0L, 1.0L - ratio * ratio));
        int64_t m = static_cast<int64_t>(std::clamp<long double>(half, 0, a_));
        if (a_ < EXACT_AXIS_LIMIT && b_ < EXACT_AXIS_LIMIT) {
            const Wide b2 = Wide(b_) * b_;
            const Wide limit = Wide(a_) * a_ * (b2 - Wide(y) * y);
            while (Wide(m + 1) * (m + 1) * b2 <= limit) ++m;
            while (m > 0 && Wide(m) * m * b2 > limit) --m;
        }
        return m;
    }

    int64_t left_, right_, top_, bottom_;
    int64_t a_, b_;
    int64_t sumX_, sumY_;
};

// The directions counterclockwise from one radial to another, inclusive.
class Sweep {
public:
    Sweep(const Ellipse& e, Point start, Point end)
        : sx_(e.DX(start.x)), sy_(e.DY(start.y)), ex_(e.DX(end.x)), ey_(e.DY(end.y)) {
        cross_ = Wide(sx_) * ey_ - Wide(sy_) * ex_;
        const Wide dot = Wide(sx_) * ex_ + Wide(sy_) * ey_;
        const bool startAtCentre = sx_ == 0 && sy_ == 0;
        const bool endAtCentre = ex_ == 0 && ey_ == 0;
        full_ = startAtCentre || endAtCentre || (cross_ == 0 && dot > 0);
    }

    bool Full() const { return full_; }
    int64_t StartX() const { return sx_; }
    int64_t StartY() const { return sy_; }
    int64_t EndX() const { return ex_; }
    int64_t EndY() const { return ey_; }

    bool Contains(int64_t px, int64_t py) const {
        if (full_ || (px == 0 && py == 0)) return true;
        const Wide fromStart = Wide(sx_) * py - Wide(sy_) * px;
        const Wide toEnd = Wide(px) * ey_ - Wide(py) * ex_;
        if (cross_ > 0) return fromStart >= 0 && toEnd >= 0;
        if (cross_ < 0) return fromStart >= 0 || toEnd >= 0;
        return fromStart >= 0;  // opposite radials: the half counterclockwise of the start
    }

private:
    int64_t sx_, sy_, ex_, ey_;
    Wide cross_ = 0;
    bool full_ = false;
};

// Visible rows of a shape, [first, last].
Span VisibleRows(const Canvas& canvas, const Ellipse& e) {
    return {std::max<int64_t>(e.Top(), 0), std::min<int64_t>(e.Bottom() - 1, canvas.height - 1)};
}

Span ClipToRow(const Canvas& canvas, Span s) {
    return {std::max<int64_t>(s.first, 0), std::min<int64_t>(s.last, canvas.width - 1)};
}

inline uint32_t* RowOf(const Canvas& canvas, int64_t y) {
    return canvas.pixels + y * static_cast<ptrdiff_t>(canvas.width);
}

// The outline pixels of row y for a pen `width` pixels wide: the inside pixels from which an
// outside pixel is fewer than `width + 1` steps away (up, down, left, right). At most two runs.
int RingRuns(const Ellipse& e, int64_t y, int64_t width, Span runs[2]) {
    const Span row = e.Row(y);
    if (row.Empty()) return 0;
    Span interior{row.first + width, row.last - width};
    for (int64_t d = 1; d <= width && !interior.Empty(); ++d) {
        for (const int64_t ny : {y - d, y + d}) {
            const Span near = e.Row(ny);
            if (near.Empty()) {
                interior = {};
                break;
            }
            interior.first = std::max(interior.first, near.first + (width - d));
            interior.last = std::min(interior.last, near.last - (width - d));
        }
    }
    if (interior.Empty()) {
        runs[0] = row;
        return 1;
    }
    int count = 0;
    if (row.first < interior.first) runs[count++] = {row.first, interior.first - 1};
    if (interior.last < row.last) runs[count++] = {interior.last + 1, row.last};
    return count;
}

// Fills the inside pixels for which `wanted(x, y)` holds.
template <typename Wanted>
void FillInside(const Canvas& canvas, const Ellipse& e, uint32_t color, Wanted wanted) {
    const Span rows = VisibleRows(canvas, e);
    for (int64_t y = rows.first; y <= rows.last; ++y) {
        const Span run = ClipToRow(canvas, e.Row(y));
        uint32_t* row = RowOf(canvas, y);
        for (int64_t x = run.first; x <= run.last; ++x) {
            if (wanted(x, y)) row[x] = color;
        }
    }
}

// A dotted outline, patterned along the curve from the start radial.
void StrokeDottedOutline(const Canvas& canvas, uint32_t color, int64_t run, const Ellipse& e,
                         const Sweep& sweep) {
    struct OutlinePixel {
        long double turn;  // counterclockwise angle from the start radial, 0 .. 2 pi
        int64_t x, y;
    };
    const bool wholeCurve = e.Width() <= ORDERED_OUTLINE_EXTENT && e.Height() <= ORDERED_OUTLINE_EXTENT;
    const Span rows = wholeCurve ? Span{e.Top(), e.Bottom() - 1} : VisibleRows(canvas, e);
    const long double start =
        (sweep.StartX() == 0 && sweep.StartY() == 0)
            ? 0.0L
            : std::atan2(static_cast<long double>(sweep.StartY()), static_cast<long double>(sweep.StartX()));
    const long double fullTurn = 2 * std::acos(-1.0L);

    std::vector<OutlinePixel> outline;
    for (int64_t y = rows.first; y <= rows.last; ++y) {
        Span runs[2];
        const int count = RingRuns(e, y, 1, runs);
        for (int r = 0; r < count; ++r) {
            const Span run = wholeCurve ? runs[r] : ClipToRow(canvas, runs[r]);
            for (int64_t x = run.first; x <= run.last; ++x) {
                const int64_t px = e.DX(x);
                const int64_t py = e.DY(y);
                if (!sweep.Contains(px, py)) continue;
                long double turn =
                    std::atan2(static_cast<long double>(py), static_cast<long double>(px)) - start;
                if (turn < 0) turn += fullTurn;
                outline.push_back({turn, x, y});
            }
        }
    }
    std::sort(outline.begin(), outline.end(), [](const OutlinePixel& a, const OutlinePixel& b) {
        if (a.turn != b.turn) return a.turn < b.turn;
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    for (size_t i = 0; i < outline.size(); ++i) {
        const OutlinePixel& p = outline[i];
        if (static_cast<int64_t>(i % static_cast<size_t>(2 * run)) >= run) continue;
        if (p.x < 0 || p.y < 0 || p.x >= canvas.width || p.y >= canvas.height) continue;
        RowOf(canvas, p.y)[p.x] = color;
    }
}

void StrokeOutline(const Canvas& canvas, const Pen& pen, const Ellipse& e, const Sweep& sweep) {
    const int64_t width = std::clamp(pen.width, 1, MAX_PEN_WIDTH);
    if (width == 1 && pen.style == PenStyle::Dotted) {
        StrokeDottedOutline(canvas, pen.color,
                            pen.magnified ? std::clamp(pen.dotRun, 1, MAX_DOT_RUN) : DOT_RUN, e, sweep);
        return;
    }
    const Span rows = VisibleRows(canvas, e);
    for (int64_t y = rows.first; y <= rows.last; ++y) {
        Span runs[2];
        const int count = RingRuns(e, y, width, runs);
        uint32_t* row = RowOf(canvas, y);
        for (int r = 0; r < count; ++r) {
            const Span run = ClipToRow(canvas, runs[r]);
            for (int64_t x = run.first; x <= run.last; ++x) {
                if (sweep.Contains(e.DX(x), e.DY(y))) row[x] = pen.color;
            }
        }
    }
}

}  // namespace

void DrawArc(const Canvas& canvas, const Pen& pen, const Box& box, Point startRadial, Point endRadial) {
    const Ellipse e(box);
    if (canvas.Empty() || e.Empty()) return;
    StrokeOutline(canvas, pen, e, Sweep(e, startRadial, endRadial));
}

void DrawPie(const Canvas& canvas, const Pen& pen, uint32_t brush, const Box& box, Point startRadial,
             Point endRadial) {
    const Ellipse e(box);
    if (canvas.Empty() || e.Empty()) return;
    const Sweep sweep(e, startRadial, endRadial);
    FillInside(canvas, e, brush, [&](int64_t x, int64_t y) { return sweep.Contains(e.DX(x), e.DY(y)); });
    StrokeOutline(canvas, pen, e, sweep);
    if (sweep.Full()) return;
    long double qx = 0;
    long double qy = 0;
    const Point centre = e.CentrePixel();
    e.RayEnd(sweep.StartX(), sweep.StartY(), qx, qy);
    DrawLine(canvas, pen, centre, e.PixelAt(qx, qy));
    e.RayEnd(sweep.EndX(), sweep.EndY(), qx, qy);
    DrawLine(canvas, pen, centre, e.PixelAt(qx, qy));
}

void DrawChord(const Canvas& canvas, const Pen& pen, uint32_t brush, const Box& box, Point startRadial,
               Point endRadial) {
    const Ellipse e(box);
    if (canvas.Empty() || e.Empty()) return;
    const Sweep sweep(e, startRadial, endRadial);
    if (sweep.Full()) {
        FillInside(canvas, e, brush, [](int64_t, int64_t) { return true; });
        StrokeOutline(canvas, pen, e, sweep);
        return;
    }
    long double sx = 0, sy = 0, ex = 0, ey = 0;
    e.RayEnd(sweep.StartX(), sweep.StartY(), sx, sy);
    e.RayEnd(sweep.EndX(), sweep.EndY(), ex, ey);
    // Going counterclockwise along the arc, the segment lies to the right of the chord from the
    // arc's start to its end.
    FillInside(canvas, e, brush, [&](int64_t x, int64_t y) {
        const long double px = e.DX(x) - sx;
        const long double py = e.DY(y) - sy;
        return (ex - sx) * py - (ey - sy) * px <= 0;
    });
    StrokeOutline(canvas, pen, e, sweep);
    DrawLine(canvas, pen, e.PixelAt(sx, sy), e.PixelAt(ex, ey));
}

}  // namespace vireo::raster
