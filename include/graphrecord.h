/* The screen record and the drawing surface that the program passes to plotdraw and clipgrab. */
#ifndef VIREO_GRAPHRECORD_H
#define VIREO_GRAPHRECORD_H

#include <stdint.h>

/* Thirteen signed 32-bit fields in this order; the libraries only read it. */
typedef struct GraphRecord {
    int32_t width, height, marginLeft, marginRight, marginTop, marginBottom, sampleStep, traceColor,
        dotMode, zoomTenths, interpolate, gridOn, hidden;
} GraphRecord;

/* Pen styles (the window system's numbers). */
enum { PLOT_PEN_SOLID = 0, PLOT_PEN_DOT = 2 };

/* A device context over a 32-bit pixel buffer owned by the program. */
typedef struct PlotSurface {
    uint32_t *pixels; /* width x height pixels, 0x00RRGGBB, top row first, no row padding */
    int32_t width, height;
    uint32_t penColor; /* current pen and brush: what the knob's arc and marks use */
    int32_t penWidth;
    int32_t penStyle; /* PLOT_PEN_SOLID or PLOT_PEN_DOT */
    uint32_t brushColor;
    int32_t currentX, currentY; /* current point of move-to / line-to */
} PlotSurface;

#endif
