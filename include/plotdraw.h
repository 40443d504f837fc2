/* plotdraw: grids, markers, traces, buffer arithmetic and knobs drawn into a PlotSurface.
 * Every function returns 1 (graph_knob_get_angel returns a knob position) and keeps no state. */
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

VIREO_EXTERN_C_END

#endif
