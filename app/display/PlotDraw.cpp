#include "PlotDraw.h"

#include "common/LibraryBinding.h"

namespace vireo::plotdraw {

namespace {

BoundLibrary& Library() {
    static BoundLibrary library(LIBRARY_NAME);
    return library;
}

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

#undef VIREO_PLOTDRAW_FUNCTION

constexpr int32_t DONE = 1;

}  // namespace

int32_t graph_gride(PlotSurface* s, const GraphRecord* r) { return Bound_graph_gride().Call(DONE, s, r); }
int32_t graph_gride_3(PlotSurface* s, const GraphRecord* r) { return Bound_graph_gride_3().Call(DONE, s, r); }
int32_t graph_gride_1(PlotSurface* s, const GraphRecord* r, int32_t levelA, int32_t levelB, int32_t which) {
    return Bound_graph_gride_1().Call(DONE, s, r, levelA, levelB, which);
}
int32_t graph_sin(PlotSurface* s, const GraphRecord* r, const int32_t* samples) {
    return Bound_graph_sin().Call(DONE, s, r, samples);
}
int32_t graph_sin_x_y(PlotSurface* s, const GraphRecord* r, const int32_t* x, const int32_t* y) {
    return Bound_graph_sin_x_y().Call(DONE, s, r, x, y);
}
int32_t graph_copy(const GraphRecord* r, int32_t* destination, const int32_t* source) {
    return Bound_graph_copy().Call(DONE, r, destination, source);
}
int32_t graph_add(int32_t* destination, const int32_t* first, const int32_t* second) {
    return Bound_graph_add().Call(DONE, destination, first, second);
}
int32_t graph_sub(int32_t* destination, const int32_t* first, const int32_t* second) {
    return Bound_graph_sub().Call(DONE, destination, first, second);
}
int32_t graph_knob(PlotSurface* s, const GraphRecord* r, int32_t position) {
    return Bound_graph_knob().Call(DONE, s, r, position);
}
int32_t graph_knob_get_angel(int32_t x, int32_t y, const GraphRecord* r) {
    return Bound_graph_knob_get_angel().Call(0, x, y, r);
}

}  // namespace vireo::plotdraw
