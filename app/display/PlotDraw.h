// The drawing library, bound by name on the first call. A function that cannot be bound (said once
// in a message) draws and writes nothing and returns 1, as every drawing call does. A drawing call
// on a ScreenSurface with a shown scale other than 1 also draws the same picture into the surface's
// scaled picture, through the library's *_scaled call (the result is the unscaled call's).
#pragma once

#include <cstdint>

#include "graphrecord.h"

namespace vireo::plotdraw {

inline constexpr const char* LIBRARY_NAME = "libplotdraw.so";

int32_t graph_gride(PlotSurface* s, const GraphRecord* r);
int32_t graph_gride_3(PlotSurface* s, const GraphRecord* r);
int32_t graph_gride_1(PlotSurface* s, const GraphRecord* r, int32_t levelA, int32_t levelB, int32_t which);
int32_t graph_sin(PlotSurface* s, const GraphRecord* r, const int32_t* samples);
int32_t graph_sin_x_y(PlotSurface* s, const GraphRecord* r, const int32_t* x, const int32_t* y);
int32_t graph_copy(const GraphRecord* r, int32_t* destination, const int32_t* source);
int32_t graph_add(int32_t* destination, const int32_t* first, const int32_t* second);
int32_t graph_sub(int32_t* destination, const int32_t* first, const int32_t* second);
int32_t graph_knob(PlotSurface* s, const GraphRecord* r, int32_t position);
// Returns the knob position the point selects; 0 when the library cannot be bound.
int32_t graph_knob_get_angel(int32_t x, int32_t y, const GraphRecord* r);

}  // namespace vireo::plotdraw
