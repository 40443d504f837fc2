// A drawing context over a PlotSurface for the length of one plotdraw call: it starts from the
// surface's pen, brush and current point and never writes them back, so every call leaves them as
// it found them.
#pragma once

#include <cstddef>

#include "Rasteriser.h"
#include "graphrecord.h"

namespace vireo::raster {

class DeviceContext {
public:
    explicit DeviceContext(const PlotSurface& surface)
        : canvas_{surface.pixels, surface.width, surface.height},
          pen_{surface.penColor, surface.penWidth,
               surface.penStyle == PLOT_PEN_DOT ? PenStyle::Dotted : PenStyle::Solid},
          brush_(surface.brushColor),
          current_{surface.currentX, surface.currentY} {}

    void SelectPen(const Pen& pen) { pen_ = pen; }
    const Pen& SelectedPen() const { return pen_; }
    void SelectBrush(uint32_t color) { brush_ = color; }

    void MoveTo(Point point) { current_ = point; }
    void LineTo(Point point) {
        DrawLine(canvas_, pen_, current_, point);
        current_ = point;
    }

    // LineTo through each point in turn.
    void PolylineTo(const Point* points, size_t count) {
        if (count == 0) return;
        DrawLine(canvas_, pen_, current_, points[0]);
        DrawPolyline(canvas_, pen_, points, count);
        current_ = points[count - 1];
    }

    // A line from (x, top) to (x, bottom) for each column, the current point left at the last end.
    void VerticalLines(const int32_t* columns, size_t count, int32_t top, int32_t bottom) {
        if (count == 0) return;
        DrawVerticalLines(canvas_, pen_, columns, count, top, bottom);
        current_ = Point{columns[count - 1], bottom};
    }

    // Pixels set in the pen's colour, as a one-pixel pen draws them.
    void SetPixels(const Point* points, size_t count) { DrawPixels(canvas_, pen_.color, points, count); }

    // A polygon region filled with its own brush, as a region fill does: no outline, and the
    // selected brush stays as it is.
    void FillRegion(const Point* points, size_t count, uint32_t color) {
        FillPolygon(canvas_, color, points, count);
    }

    void Arc(const Box& box, Point start, Point end) { DrawArc(canvas_, pen_, box, start, end); }
    void Pie(const Box& box, Point start, Point end) { DrawPie(canvas_, pen_, brush_, box, start, end); }
    void Chord(const Box& box, Point start, Point end) { DrawChord(canvas_, pen_, brush_, box, start, end); }

private:
    Canvas canvas_;
    Pen pen_;
    uint32_t brush_;
    Point current_;
};

}  // namespace vireo::raster
