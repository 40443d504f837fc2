/* plotdraw: grids, markers, traces, buffer arithmetic and knobs drawn into a PlotSurface.
 * Every function returns 1 (graph_knob_get_angel returns a knob position) and keeps no state.
 * The *_scaled functions draw the same pictures for high-resolution screens. */
#ifndef VIREO_PLOTDRAW_H
#define VIREO_PLOTDRAW_H

#include <stdint.h>

#include "graphrecord.h"
#include "vireo_api.h"

VIREO_EXTERN_C_BEGIN

VIREO_API int32_t graph_gride(PlotSurface *s, const GraphRecord *r);
VIREO_API int32_t graph_gride_3(PlotSurface *s, const GraphRecord *r);
VIREO_API int32_t graph_gride_1(PlotSurface *s, const GraphRecord *r, int32_t levelA, int32_t levelB,
                                int32_t which);
VIREO_API int32_t graph_sin(PlotSurface *s, const GraphRecord *r, const int32_t *samples);
VIREO_API int32_t graph_sin_x_y(PlotSurface *s, const GraphRecord *r, const int32_t *x, const int32_t *y);
VIREO_API int32_t graph_copy(const GraphRecord *r, int32_t *destination, const int32_t *source);
VIREO_API int32_t graph_add(int32_t *destination, const int32_t *first, const int32_t *second);
VIREO_API int32_t graph_sub(int32_t *destination, const int32_t *first, const int32_t *second);
VIREO_API int32_t graph_knob(PlotSurface *s, const GraphRecord *r, int32_t position);
VIREO_API int32_t graph_knob_get_angel(int32_t x, int32_t y, const GraphRecord *r);

/* The same pictures for a screen with `scale` device pixels to each pixel of the record (a
 * high-resolution screen), drawn into a surface of the record's size times scale: every position
 * of the picture above multiplied by scale (and truncated), and lines, pens, dashes and dots as
 * wide and as long as one pixel of the record, rounded to whole device pixels (a one-pixel line is
 * 2 device pixels wide at 1.5 and at 2). The surface's own pen, which the knob's scale uses, is
 * taken at the record's size and widened alike. The record stays in the record's own pixels, as do
 * the knob hit test and every other call. At scale 1 each draws exactly what its function above
 * draws; a scale that is not a number or outside 0 < scale <= 16 draws nothing. Each returns 1. */
VIREO_API int32_t graph_gride_scaled(PlotSurface *s, const GraphRecord *r, double scale);
VIREO_API int32_t graph_gride_3_scaled(PlotSurface *s, const GraphRecord *r, double scale);
VIREO_API int32_t graph_gride_1_scaled(PlotSurface *s, const GraphRecord *r, int32_t levelA, int32_t levelB,
                                       int32_t which, double scale);
VIREO_API int32_t graph_sin_scaled(PlotSurface *s, const GraphRecord *r, const int32_t *samples, double scale);
VIREO_API int32_t graph_sin_x_y_scaled(PlotSurface *s, const GraphRecord *r, const int32_t *x, const int32_t *y,
                                       double scale);
VIREO_API int32_t graph_knob_scaled(PlotSurface *s, const GraphRecord *r, int32_t position, double scale);

VIREO_EXTERN_C_END

#endif
