/*
 * Forwards each call to a library function bound on first use, and repeats drawing calls into a
 * magnified picture when the surface has one. Each call that takes a surface runs in the same
 * order: the unscaled function first, whose result is returned, then DrawShown with the matching
 * scaled function. The four calls without a surface, which work on sample buffers or a knob point,
 * have no scaled half.
 */
#include "PlotDraw.h"

#include <algorithm>
#include <cmath>

#include "Screens.h"
#include "common/LibraryBinding.h"

namespace vireo::plotdraw {

namespace {

// Each binding below calls this for its constructor argument, so the library object is complete
// before any binding and is destroyed after them at exit.
BoundLibrary& Library() {
    static BoundLibrary library(LIBRARY_NAME);
    return library;
}

// Generates one accessor per library function: graph_gride becomes Bound_graph_gride(), which
// binds the name "graph_gride". The signature must match the library's function exactly, as a
// lookup by name cannot check it. Its commas lie inside parentheses, so the preprocessor still
// sees two arguments.
#define VIREO_PLOTDRAW_FUNCTION(name, signature)                    \
    BoundFunction<signature>& Bound_##name() {                      \
        static BoundFunction<signature> function(Library(), #name); \
        return function;                                            \
    }

VIREO_PLOTDRAW_FUNCTION(graph_gride, int32_t(PlotSurface*, const GraphRecord*))
VIREO_PLOTDRAW_FUNCTION(graph_gride_3, int32_t(PlotSurface*, const GraphRecord*))
VIREO_PLOTDRAW_FUNCTION(graph_gride_1, int32_t(PlotSurface*, const GraphRecord*, int32_t, int32_t, int32_t))
VIREO_PLOTDRAW_FUNCTION(graph_sin, int32_t(PlotSurface*, const GraphRecord*, const int32_t*))
VIREO_PLOTDRAW_FUNCTION(graph_sin_x_y, int32_t(PlotSurface*, const GraphRecord*, const int32_t*, const int32_t*))
VIREO_PLOTDRAW_FUNCTION(graph_copy, int32_t(const GraphRecord*, int32_t*, const int32_t*))
VIREO_PLOTDRAW_FUNCTION(graph_add, int32_t(int32_t*, const int32_t*, const int32_t*))
VIREO_PLOTDRAW_FUNCTION(graph_sub, int32_t(int32_t*, const int32_t*, const int32_t*))
VIREO_PLOTDRAW_FUNCTION(graph_knob, int32_t(PlotSurface*, const GraphRecord*, int32_t))
VIREO_PLOTDRAW_FUNCTION(graph_knob_get_angel, int32_t(int32_t, int32_t, const GraphRecord*))
VIREO_PLOTDRAW_FUNCTION(graph_gride_scaled, int32_t(PlotSurface*, const GraphRecord*, double))
VIREO_PLOTDRAW_FUNCTION(graph_gride_3_scaled, int32_t(PlotSurface*, const GraphRecord*, double))
VIREO_PLOTDRAW_FUNCTION(graph_gride_1_scaled,
                        int32_t(PlotSurface*, const GraphRecord*, int32_t, int32_t, int32_t, double))
VIREO_PLOTDRAW_FUNCTION(graph_sin_scaled, int32_t(PlotSurface*, const GraphRecord*, const int32_t*, double))
VIREO_PLOTDRAW_FUNCTION(graph_sin_x_y_scaled,
                        int32_t(PlotSurface*, const GraphRecord*, const int32_t*, const int32_t*, double))
VIREO_PLOTDRAW_FUNCTION(graph_knob_scaled, int32_t(PlotSurface*, const GraphRecord*, int32_t, double))

#undef VIREO_PLOTDRAW_FUNCTION

constexpr int32_t DONE = 1;

// Clamps while still in double, because converting an out-of-range double to int32_t is undefined.
// Truncation goes towards zero: at scale 1.5, 7 becomes 10 and -7 becomes -10.
int32_t ScaledCoordinate(int32_t v, double scale) {
    return static_cast<int32_t>(std::clamp(std::trunc(v * scale), -2147483648.0, 2147483647.0));
}

// A drawing call on a surface that the window shows magnified is drawn again into the shown
// picture at its scale, starting from the surface's pen, brush and current point. When the
// library lacks the scaled call, the window shows the surface itself until its next clear.
template <typename Signature, typename... Args>
void DrawShown(PlotSurface* s, BoundFunction<Signature>& scaled, Args... args) {
    // The owner is found by the address of its PlotSurface. A surface at scale 1, or one that
    // belongs to no ScreenSurface, stops here with its unscaled drawing already done.
    ScreenSurface* screen = ScreenSurface::Magnified(s);
    if (!screen) return;
    // Tested before the call because the fallback of Call would return DONE and leave the scaled
    // picture marked current although this drawing is absent from it.
    if (!scaled.Bound()) {
        screen->MarkShownStale();
        return;
    }
    PlotSurface* shown = screen->ShownSurface();
    const double scale = screen->ShownScale();
    // Read after the unscaled call has returned, so these values include whatever that call
    // changed in s. The pen width is passed on unscaled.
    shown->penColor = s->penColor;
    shown->penWidth = s->penWidth;
    shown->penStyle = s->penStyle;
    shown->brushColor = s->brushColor;
    shown->currentX = ScaledCoordinate(s->currentX, scale);
    shown->currentY = ScaledCoordinate(s->currentY, scale);
    // Records, levels and samples are the same as in the unscaled call; only the trailing scale,
    // the last parameter of every scaled signature, differs. The result is dropped, since the
    // caller returns the unscaled one.
    scaled.Call(DONE, shown, args..., scale);
}

}  // namespace

int32_t graph_gride(PlotSurface* s, const GraphRecord* r) {
    const int32_t result = Bound_graph_gride().Call(DONE, s, r);
    DrawShown(s, Bound_graph_gride_scaled(), r);
    return result;
}
int32_t graph_gride_3(PlotSurface* s, const GraphRecord* r) {
    const int32_t result = Bound_graph_gride_3().Call(DONE, s, r);
    DrawShown(s, Bound_graph_gride_3_scaled(), r);
    return result;
}
int32_t graph_gride_1(PlotSurface* s, const GraphRecord* r, int32_t levelA, int32_t levelB, int32_t which) {
    const int32_t result = Bound_graph_gride_1().Call(DONE, s, r, levelA, levelB, which);
    DrawShown(s, Bound_graph_gride_1_scaled(), r, levelA, levelB, which);
    return result;
}
int32_t graph_sin(PlotSurface* s, const GraphRecord* r, const int32_t* samples) {
    const int32_t result = Bound_graph_sin().Call(DONE, s, r, samples);
    DrawShown(s, Bound_graph_sin_scaled(), r, samples);
    return result;
}
int32_t graph_sin_x_y(PlotSurface* s, const GraphRecord* r, const int32_t* x, const int32_t* y) {
    const int32_t result = Bound_graph_sin_x_y().Call(DONE, s, r, x, y);
    DrawShown(s, Bound_graph_sin_x_y_scaled(), r, x, y);
    return result;
}
// Touches no surface, so there is nothing to repeat at a scale. When the function cannot be bound,
// the destination keeps its old contents and the result is still 1, so the result does not prove
// that a copy was made.
int32_t graph_copy(const GraphRecord* r, int32_t* destination, const int32_t* source) {
    return Bound_graph_copy().Call(DONE, r, destination, source);
}
// The single view passes the same buffer as destination and first operand, so the library function
// has to work in place; the same holds for graph_sub.
int32_t graph_add(int32_t* destination, const int32_t* first, const int32_t* second) {
    return Bound_graph_add().Call(DONE, destination, first, second);
}
int32_t graph_sub(int32_t* destination, const int32_t* first, const int32_t* second) {
    return Bound_graph_sub().Call(DONE, destination, first, second);
}
int32_t graph_knob(PlotSurface* s, const GraphRecord* r, int32_t position) {
    const int32_t result = Bound_graph_knob().Call(DONE, s, r, position);
    DrawShown(s, Bound_graph_knob_scaled(), r, position);
    return result;
}
int32_t graph_knob_get_angel(int32_t x, int32_t y, const GraphRecord* r) {
    // The fallback is 0 instead of DONE because the result is a knob position, and 1 would read as
    // one.
    return Bound_graph_knob_get_angel().Call(0, x, y, r);
}

}  // namespace vireo::plotdraw
