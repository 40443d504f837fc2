// Lines with pens. Rows and columns are clipped and filled as runs; other lines are walked by an
// exact Bresenham walk that starts at the first visible step; wider pens are bands of one-pixel
// lines. The batches (polylines for traces, sets of columns for grids) draw exactly what their
// lines draw, in an order that suits the memory.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "RasterMath.h"
#include "Rasteriser.h"

namespace vireo::raster {

namespace {

// The dot run a line is drawn with: 0 for a solid line.
int64_t DotRunOf(const Pen& pen, int32_t width) {
    if (pen.style != PenStyle::Dotted) return 0;
    if (!pen.magnified) return width == 1 ? DOT_RUN : 0;
    return std::clamp(pen.dotRun, 1, MAX_DOT_RUN);
}

// The first line of a pen's band across the line, relative to the line itself.
int64_t BandStartOf(const Pen& pen, int32_t width) {
    return pen.magnified ? std::clamp(pen.bandStart, -MAX_PEN_WIDTH, MAX_PEN_WIDTH) : -(width / 2);
}

// A one-pixel line in walking form: t = 0 .. n-1 steps along the major axis, and the minor axis
// advances by m(t) = floor((2 t d + n - bias) / 2n), the nearest pixel to the ideal line. `bias`
// breaks ties towards the smaller minor coordinate: rounding half down when the minor coordinate
// grows, half up when it shrinks.
struct Walk {
    int64_t u0, v0;  // start on the major and minor axes
    int64_t su, sv;  // directions (-1, 0, +1)
    int64_t n, d;    // major length (pixels drawn) and minor travel
    int64_t bias;
    int64_t uLimit, vLimit;  // canvas extent on the major and minor axes
};

// The steps t of the walk whose pixels lie on the canvas, as [first, last]; false when none do.
// Rows and columns are clipped before a walk is set up, so d is not 0 here; the guard keeps the
// division below safe regardless.
bool VisibleSteps(const Walk& w, int64_t& first, int64_t& last) {
    first = 0;
    last = w.n - 1;
    if (w.su > 0) {
        first = std::max(first, -w.u0);
        last = std::min(last, w.uLimit - 1 - w.u0);
    } else {
        first = std::max(first, w.u0 - (w.uLimit - 1));
        last = std::min(last, w.u0);
    }
    if (first > last) return false;

    if (w.d == 0) return w.v0 >= 0 && w.v0 < w.vLimit;

    // Allowed range of m(t); m never decreases and starts at 0.
    const int64_t mLow = w.sv > 0 ? -w.v0 : w.v0 - (w.vLimit - 1);
    const int64_t mHigh = w.sv > 0 ? w.vLimit - 1 - w.v0 : w.v0;
    if (mHigh < 0) return false;
    const Wide twoN = Wide(2) * w.n;
    const Wide twoD = Wide(2) * w.d;
    // m(t) >= k  <=>  t >= ceil((2kn - n + bias) / 2d)
    if (mLow > 0) {
        const Wide t = CeilDiv(twoN * mLow - w.n + w.bias, twoD);
        first = std::max(first, ClampToInt64(t, 0, w.n));
    }
    // m(t) <= k  <=>  m(t) < k + 1
    const Wide t = CeilDiv(twoN * (Wide(mHigh) + 1) - w.n + w.bias, twoD) - 1;
    last = std::min(last, ClampToInt64(t, -1, w.n));
    return first <= last;
}

// Fills `count` pixels from index i in steps of `step`, solid (run 0) or dotted with runs of `run`,
// with the dot phase of the first one given. Indices rather than pointers: a walk may end one step
// beyond the canvas.
inline void StraightRun(uint32_t* pixels, ptrdiff_t i, ptrdiff_t step, int64_t count, uint32_t color,
                        int64_t run, int64_t phase) {
    if (run == 0) {
        if (step == 1) {
            std::fill_n(pixels + i, count, color);
        } else {
            for (int64_t k = 0; k < count; ++k, i += step) pixels[i] = color;
        }
        return;
    }
    // Grid lines are long: walk whole periods of the pattern where possible.
    const int64_t period = 2 * run;
    int64_t left = count;
    for (; left > 0 && phase != 0; --left, i += step) {
        if (phase < run) pixels[i] = color;
        phase = (phase + 1) % period;
    }
    static_assert(DOT_RUN == 3, "the unrolled period below lights three pixels");
    if (run == DOT_RUN) {
        for (; left >= 2 * DOT_RUN; left -= 2 * DOT_RUN, i += 2 * DOT_RUN * step) {
            pixels[i] = color;
            pixels[i + step] = color;
            pixels[i + 2 * step] = color;
        }
    } else {
        for (; left >= period; left -= period, i += period * step) {
            for (int64_t k = 0; k < run; ++k) pixels[i + k * step] = color;
        }
    }
    for (int64_t k = 0; k < left && k < run; ++k, i += step) pixels[i] = color;
}

// The solid walk of a line already known to lie on the canvas: one pixel per major step, and a
// minor step whenever the error wraps. (A branch-free step measured slower: it lengthens the chain
// from one pixel to the next, and along a trace the branch is mostly predicted.)
inline void SolidWalk(uint32_t* pixels, ptrdiff_t i, int64_t count, ptrdiff_t majorStep, ptrdiff_t minorStep,
                      int64_t rem, int64_t twoD, int64_t twoN, uint32_t color) {
    for (int64_t k = 0; k < count; ++k) {
        pixels[i] = color;
        i += majorStep;
        rem += twoD;
        if (rem >= twoN) {
            rem -= twoN;
            i += minorStep;
        }
    }
}

// A one-pixel line, solid (run 0) or dotted with runs of `run`.
void ThinLine(const Canvas& canvas, uint32_t color, int64_t run, int64_t x0, int64_t y0, int64_t x1,
              int64_t y1) {
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const int64_t adx = std::llabs(dx);
    const int64_t ady = std::llabs(dy);
    if (adx == 0 && ady == 0) return;

    // Grid lines, ticks and axes run along a row or a column: clip the run and fill it.
    if (dx == 0 || dy == 0) {
        const bool across = dy == 0;
        const int64_t fixed = across ? y0 : x0;
        if (fixed < 0 || fixed >= (across ? canvas.height : canvas.width)) return;
        const int64_t from = across ? x0 : y0;
        const int64_t toward = across ? x1 : y1;
        const int64_t limit = across ? canvas.width : canvas.height;
        // Pixels from..toward-1 (or toward+1 going back), their pattern counted from `from`.
        const int64_t lo = toward > from ? std::max<int64_t>(from, 0) : std::max<int64_t>(toward + 1, 0);
        const int64_t hi = toward > from ? std::min(toward - 1, limit - 1) : std::min(from, limit - 1);
        if (lo > hi) return;
        const ptrdiff_t step = across ? 1 : canvas.width;
        const ptrdiff_t rowStart = across ? fixed * static_cast<ptrdiff_t>(canvas.width) : fixed;
        if (toward > from || run == 0) {
            StraightRun(canvas.pixels, rowStart + lo * step, step, hi - lo + 1, color, run,
                        run == 0 ? 0 : (lo - from) % (2 * run));
        } else {
            StraightRun(canvas.pixels, rowStart + hi * step, -step, hi - lo + 1, color, run,
                        (from - hi) % (2 * run));
        }
        return;
    }

    const bool xMajor = adx >= ady;
    Walk w{};
    w.u0 = xMajor ? x0 : y0;
    w.v0 = xMajor ? y0 : x0;
    w.su = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t minorDelta = xMajor ? dy : dx;
    w.sv = minorDelta > 0 ? 1 : (minorDelta < 0 ? -1 : 0);
    w.n = xMajor ? adx : ady;
    w.d = xMajor ? ady : adx;
    w.bias = w.sv > 0 ? 1 : 0;
    w.uLimit = xMajor ? canvas.width : canvas.height;
    w.vLimit = xMajor ? canvas.height : canvas.width;

    int64_t first = 0;
    int64_t last = w.n - 1;
    int64_t m = 0;
    int64_t rem = w.n - w.bias;  // 2 t d + n - bias, reduced modulo 2n
    const bool inside = x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0 && x0 < canvas.width && x1 < canvas.width &&
                        y0 < canvas.height && y1 < canvas.height;
    if (!inside) {
        if (!VisibleSteps(w, first, last)) return;
        if (first > 0) {
            const Wide num = Wide(2) * first * w.d + w.n - w.bias;
            const Wide twoN = Wide(2) * w.n;
            m = static_cast<int64_t>(num / twoN);
            rem = static_cast<int64_t>(num - twoN * m);
        }
    }

    const int64_t u = w.u0 + w.su * first;
    const int64_t v = w.v0 + w.sv * m;
    const int64_t x = xMajor ? u : v;
    const int64_t y = xMajor ? v : u;
    const ptrdiff_t stride = canvas.width;
    uint32_t* const pixels = canvas.pixels;
    ptrdiff_t i = y * stride + x;
    const ptrdiff_t majorStep = xMajor ? w.su : w.su * stride;
    const ptrdiff_t minorStep = xMajor ? w.sv * stride : w.sv;
    const int64_t count = last - first + 1;

    const int64_t twoN = 2 * w.n;
    const int64_t twoD = 2 * w.d;
    if (run == 0) {
        SolidWalk(pixels, i, count, majorStep, minorStep, rem, twoD, twoN, color);
        return;
    }
    const int64_t period = 2 * run;
    int64_t phase = first % period;
    for (int64_t k = 0; k < count; ++k) {
        if (phase < run) pixels[i] = color;
        if (++phase == period) phase = 0;
        i += majorStep;
        rem += twoD;
        if (rem >= twoN) {
            rem -= twoN;
            i += minorStep;
        }
    }
}

}  // namespace

void DrawLine(const Canvas& canvas, const Pen& pen, Point from, Point to) {
    if (canvas.Empty()) return;
    const int32_t width = std::clamp(pen.width, 1, MAX_PEN_WIDTH);
    // Styles do not apply to wide pens, which draw their band solid, unless they are magnified.
    const int64_t run = DotRunOf(pen, width);
    const int64_t bandStart = BandStartOf(pen, width);
    if (width == 1 && bandStart == 0) {
        ThinLine(canvas, pen.color, run, from.x, from.y, to.x, to.y);
        return;
    }
    if (from.x == to.x) {
        // A vertical band (the screen's vertical axis): its columns share each row's visit.
        const Pen thin{pen.color, 1, run == 0 ? PenStyle::Solid : PenStyle::Dotted,
                       true,      0, static_cast<int32_t>(run == 0 ? DOT_RUN : run)};
        std::array<int32_t, MAX_PEN_WIDTH> columns;
        size_t count = 0;
        for (int64_t k = bandStart; k < bandStart + width; ++k) {
            const int64_t x = from.x + k;
            if (x >= 0 && x < canvas.width) columns[count++] = static_cast<int32_t>(x);
        }
        DrawVerticalLines(canvas, thin, columns.data(), count, from.y, to.y);
        return;
    }
    const bool xMajor = std::llabs(int64_t(to.x) - from.x) >= std::llabs(int64_t(to.y) - from.y);
    for (int64_t k = bandStart; k < bandStart + width; ++k) {
        const int64_t ox = xMajor ? 0 : k;
        const int64_t oy = xMajor ? k : 0;
        ThinLine(canvas, pen.color, run, from.x + ox, from.y + oy, to.x + ox, to.y + oy);
    }
}

void DrawPolyline(const Canvas& canvas, const Pen& pen, const Point* points, size_t count) {
    if (canvas.Empty() || count < 2) return;
    const bool fast =
        pen.style == PenStyle::Solid && pen.width <= 1 && (!pen.magnified || pen.bandStart == 0);
    int32_t xMin = points[0].x, xMax = points[0].x, yMin = points[0].y, yMax = points[0].y;
    for (size_t k = 1; k < count; ++k) {
        xMin = std::min(xMin, points[k].x);
        xMax = std::max(xMax, points[k].x);
        yMin = std::min(yMin, points[k].y);
        yMax = std::max(yMax, points[k].y);
    }
    const bool inside = xMin >= 0 && yMin >= 0 && xMax < canvas.width && yMax < canvas.height;
    if (!fast || !inside) {
        for (size_t k = 1; k < count; ++k) DrawLine(canvas, pen, points[k - 1], points[k]);
        return;
    }
    // A trace: hundreds of short segments wholly on the canvas, so no clipping and no setup beyond
    // the walk itself.
    const ptrdiff_t stride = canvas.width;
    for (size_t k = 1; k < count; ++k) {
        const Point a = points[k - 1];
        const Point b = points[k];
        const int64_t dx = int64_t(b.x) - a.x;
        const int64_t dy = int64_t(b.y) - a.y;
        const int64_t adx = dx < 0 ? -dx : dx;
        const int64_t ady = dy < 0 ? -dy : dy;
        const ptrdiff_t stepX = (dx > 0) - (dx < 0);
        const ptrdiff_t stepY = ((dy > 0) - (dy < 0)) * stride;
        // Chosen by selection rather than by branches: along a trace the direction changes at
        // random, and each wrong guess would cost more than the segment's few pixels.
        const bool xMajor = adx >= ady;
        const int64_t n = xMajor ? adx : ady;
        const int64_t d = xMajor ? ady : adx;
        const ptrdiff_t majorStep = xMajor ? stepX : stepY;
        const ptrdiff_t minorStep = xMajor ? stepY : stepX;
        const int64_t bias = xMajor ? (dy > 0) : (dx > 0);
        SolidWalk(canvas.pixels, a.y * stride + a.x, n, majorStep, minorStep, n - bias, 2 * d, 2 * n,
                  pen.color);
    }
}

void DrawVerticalLines(const Canvas& canvas, const Pen& pen, const int32_t* columns, size_t count,
                       int32_t top, int32_t bottom) {
    if (canvas.Empty() || count == 0 || top == bottom) return;
    if (pen.width > 1 || bottom < top || (pen.magnified && pen.bandStart != 0)) {
        for (size_t k = 0; k < count; ++k) DrawLine(canvas, pen, {columns[k], top}, {columns[k], bottom});
        return;
    }
    // The columns on the canvas, in a buffer of the program's size (a grid has eleven lines, a
    // tick row fifty).
    constexpr size_t BATCH = 64;
    std::array<int32_t, BATCH> visible;
    for (size_t start = 0; start < count; start += BATCH) {
        size_t n = 0;
        for (size_t k = start; k < count && k < start + BATCH; ++k) {
            if (columns[k] >= 0 && columns[k] < canvas.width) visible[n++] = columns[k];
        }
        const int64_t first = std::max<int64_t>(top, 0);
        const int64_t last = std::min<int64_t>(int64_t(bottom) - 1, canvas.height - 1);
        const int64_t run = DotRunOf(pen, 1);
        for (int64_t y = first; y <= last; ++y) {
            if (run != 0 && (y - top) % (2 * run) >= run) continue;
            uint32_t* row = canvas.pixels + y * static_cast<ptrdiff_t>(canvas.width);
            for (size_t k = 0; k < n; ++k) row[visible[k]] = pen.color;
        }
    }
}

void DrawPixels(const Canvas& canvas, uint32_t color, const Point* points, size_t count) {
    if (canvas.Empty()) return;
    const ptrdiff_t stride = canvas.width;
    for (size_t k = 0; k < count; ++k) {
        const Point p = points[k];
        if (p.x < 0 || p.y < 0 || p.x >= canvas.width || p.y >= canvas.height) continue;
        canvas.pixels[p.y * stride + p.x] = color;
    }
}

}  // namespace vireo::raster
