// The main-screen grid, the overview strip's grid, and the centre axes with the channels' position
// markers.
#include <array>

#include "DeviceContext.h"
#include "PlotGeometry.h"
#include "plotdraw.h"

namespace vireo::graph {

namespace {

constexpr int32_t HORIZONTAL_LINES = 9;      // the 8 divisions down, edges included
constexpr int32_t VERTICAL_LINES = 11;       // the 10 divisions across, edges included
constexpr int32_t TICKS_DOWN = 40;           // five per division; none on the bottom edge
constexpr int32_t TICKS_ACROSS = 50;         // five per division; none on the right edge
constexpr double TICK_SPACING = 0.2;         // of a division
constexpr double MAIN_TICK_HALF = 0.1;       // of a division, both grids' vertical-line ticks
constexpr double OVERVIEW_TICK_HALF = 0.5;   // the overview's horizontal-line ticks span a division
constexpr int32_t CENTRE_ROW_DIVISIONS = 4;  // the horizontal axis lies four divisions down
constexpr int32_t CENTRE_COLUMN_DIVISIONS = 5;
constexpr int32_t AXIS_PEN_WIDTH = 2;
constexpr int32_t MARKER_SIZE_DIVISOR = 5;  // half size = whole division width / 5
// Marker levels run 0..254 down the plot area: -4/127 of a division height per level.
constexpr double MARKER_LEVEL_SCALE = -0.031496062992125984;
constexpr int32_t FIRST_MARKER_ONLY = 1;
constexpr int32_t SECOND_MARKER_ONLY = 2;

constexpr raster::Pen DOTTED_GRID{GRID_GREY, 1, raster::PenStyle::Dotted};
constexpr raster::Pen SOLID_GRID{GRID_GREY, 1, raster::PenStyle::Solid};
// Asked for dotted; a styled pen this wide draws solid.
constexpr raster::Pen AXIS_PEN{GRID_GREY, AXIS_PEN_WIDTH, raster::PenStyle::Dotted};

void Line(raster::DeviceContext& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    dc.MoveTo(At(x0, y0));
    dc.LineTo(At(x1, y1));
}

// All columns of one kind go to the rasteriser together, which draws them row by row.
void VerticalGridLines(raster::DeviceContext& dc, const PlotArea& a, const Magnification& m) {
    std::array<int32_t, VERTICAL_LINES> columns;
    for (int32_t i = 0; i < VERTICAL_LINES; ++i) columns[i] = m.Position(a.left + i * a.divWidth);
    dc.VerticalLines(columns.data(), columns.size(), m.Pixel(a.top), m.Pixel(a.bottom));
}

// A short horizontal tick across the vertical centre line at the position y down the picture.
void TickAcrossCentreColumn(raster::DeviceContext& dc, const PlotArea& a, const Magnification& m,
                            int32_t halfLength, double y) {
    const int32_t row = m.Position(y);
    Line(dc, m.Pixel(Sub32(a.centreX, halfLength)), row, m.Pixel(Add32(a.centreX, halfLength)), row);
}

// Fifty ticks across the horizontal centre line, five per division.
void TicksAcrossCentreRow(raster::DeviceContext& dc, const PlotArea& a, const Magnification& m,
                          int32_t halfLength) {
    std::array<int32_t, TICKS_ACROSS> columns;
    for (int32_t i = 0; i < TICKS_ACROSS; ++i)
        columns[i] = m.Position(a.left + (i * a.divWidth) * TICK_SPACING);
    dc.VerticalLines(columns.data(), columns.size(), m.Pixel(Sub32(a.centreY, halfLength)),
                     m.Pixel(Add32(a.centreY, halfLength)));
}

// The triangle pointing right at the plot area's left edge, in the left margin, for a marker
// level measured down from the top edge.
void Marker(raster::DeviceContext& dc, const PlotArea& a, const Magnification& m, int32_t level,
            int32_t halfSize, uint32_t color) {
    const int32_t offset = Trunc((level * a.divHeight) * MARKER_LEVEL_SCALE);
    const int32_t y = Sub32(a.top, offset);
    const int32_t back = Sub32(a.left, halfSize);
    const raster::Point corners[] = {At(m.Pixel(a.left), m.Pixel(y)),
                                     At(m.Pixel(back), m.Pixel(Sub32(y, halfSize))),
                                     At(m.Pixel(back), m.Pixel(Add32(y, halfSize)))};
    dc.FillRegion(corners, 3, color);
}

void MainGrid(PlotSurface* s, const GraphRecord* r, const Magnification& m) {
    if (r->hidden == HIDDEN) return;
    const PlotArea a = PlotAreaOf(*r);
    raster::DeviceContext dc(*s);

    dc.SelectPen(m.Pen(DOTTED_GRID));
    for (int32_t i = 0; i < HORIZONTAL_LINES; ++i) {
        const int32_t y = m.Position(a.top + i * a.divHeight);
        Line(dc, m.Pixel(a.left), y, m.Pixel(a.right), y);
    }
    VerticalGridLines(dc, a, m);

    dc.SelectPen(m.Pen(SOLID_GRID));
    const int32_t tickX = Trunc(a.divWidth * MAIN_TICK_HALF);
    for (int32_t i = 0; i < TICKS_DOWN; ++i) {
        TickAcrossCentreColumn(dc, a, m, tickX, a.top + (i * a.divHeight) * TICK_SPACING);
    }
    TicksAcrossCentreRow(dc, a, m, Trunc(a.divHeight * MAIN_TICK_HALF));
}

void OverviewGrid(PlotSurface* s, const GraphRecord* r, const Magnification& m) {
    if (r->hidden == HIDDEN) return;
    const PlotArea a = PlotAreaOf(*r);
    raster::DeviceContext dc(*s);

    dc.SelectPen(m.Pen(DOTTED_GRID));
    const int32_t centreRow = m.Position(a.top + a.divHeight * CENTRE_ROW_DIVISIONS);
    Line(dc, m.Pixel(a.left), centreRow, m.Pixel(a.right), centreRow);
    VerticalGridLines(dc, a, m);

    dc.SelectPen(m.Pen(SOLID_GRID));
    const int32_t tickX = Trunc(a.divWidth * MAIN_TICK_HALF);
    for (int32_t i = 0; i < HORIZONTAL_LINES; ++i) {
        TickAcrossCentreColumn(dc, a, m, tickX, a.top + i * a.divHeight);
    }
    TicksAcrossCentreRow(dc, a, m, Trunc(a.divHeight * OVERVIEW_TICK_HALF));
}

void AxesAndMarkers(PlotSurface* s, const GraphRecord* r, int32_t levelA, int32_t levelB, int32_t which,
                    const Magnification& m) {
    if (r->hidden == HIDDEN) return;
    const PlotArea a = PlotAreaOf(*r);
    raster::DeviceContext dc(*s);

    dc.SelectPen(m.Pen(AXIS_PEN));
    const int32_t axisY = m.Position(a.top + a.divHeight * CENTRE_ROW_DIVISIONS);
    Line(dc, m.Pixel(a.left), axisY, m.Pixel(a.right), axisY);
    const int32_t axisX = m.Position(a.left + a.divWidth * CENTRE_COLUMN_DIVISIONS);
    Line(dc, axisX, m.Pixel(a.top), axisX, m.Pixel(a.bottom));

    const int32_t halfSize = Trunc(a.divWidth) / MARKER_SIZE_DIVISOR;
    if (which != SECOND_MARKER_ONLY) Marker(dc, a, m, levelA, halfSize, WHITE);
    if (which == FIRST_MARKER_ONLY) return;
    Marker(dc, a, m, levelB, halfSize, MAGENTA);
}

}  // namespace

}  // namespace vireo::graph

using vireo::graph::Magnification;

VIREO_API int32_t graph_gride(PlotSurface* s, const GraphRecord* r) {
    vireo::graph::MainGrid(s, r, Magnification(1));
    return 1;
}

VIREO_API int32_t graph_gride_3(PlotSurface* s, const GraphRecord* r) {
    vireo::graph::OverviewGrid(s, r, Magnification(1));
    return 1;
}

VIREO_API int32_t graph_gride_1(PlotSurface* s, const GraphRecord* r, int32_t levelA, int32_t levelB,
                                int32_t which) {
    vireo::graph::AxesAndMarkers(s, r, levelA, levelB, which, Magnification(1));
    return 1;
}

VIREO_API int32_t graph_gride_scaled(PlotSurface* s, const GraphRecord* r, double scale) {
    if (Magnification::Valid(scale)) vireo::graph::MainGrid(s, r, Magnification(scale));
    return 1;
}

VIREO_API int32_t graph_gride_3_scaled(PlotSurface* s, const GraphRecord* r, double scale) {
    if (Magnification::Valid(scale)) vireo::graph::OverviewGrid(s, r, Magnification(scale));
    return 1;
}

VIREO_API int32_t graph_gride_1_scaled(PlotSurface* s, const GraphRecord* r, int32_t levelA, int32_t levelB,
                                       int32_t which, double scale) {
    if (Magnification::Valid(scale))
        vireo::graph::AxesAndMarkers(s, r, levelA, levelB, which, Magnification(scale));
    return 1;
}
