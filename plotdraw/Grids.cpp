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
void VerticalGridLines(raster::DeviceContext& dc, const PlotArea& a) {
    std::array<int32_t, VERTICAL_LINES> columns;
    for (int32_t i = 0; i < VERTICAL_LINES; ++i) columns[i] = Trunc(a.left + i * a.divWidth);
    dc.VerticalLines(columns.data(), columns.size(), a.top, a.bottom);
}

// A short horizontal tick across the vertical centre line at row y.
void TickAcrossCentreColumn(raster::DeviceContext& dc, const PlotArea& a, int32_t halfLength, int32_t y) {
    Line(dc, Sub32(a.centreX, halfLength), y, Add32(a.centreX, halfLength), y);
}

// Fifty ticks across the horizontal centre line, five per division.
void TicksAcrossCentreRow(raster::DeviceContext& dc, const PlotArea& a, int32_t halfLength) {
    std::array<int32_t, TICKS_ACROSS> columns;
    for (int32_t i = 0; i < TICKS_ACROSS; ++i) columns[i] = Trunc(a.left + (i * a.divWidth) * TICK_SPACING);
    dc.VerticalLines(columns.data(), columns.size(), Sub32(a.centreY, halfLength),
                     Add32(a.centreY, halfLength));
}

// The triangle pointing right at the plot area's left edge, in the left margin, for a marker
// level measured down from the top edge.
void Marker(raster::DeviceContext& dc, const PlotArea& a, int32_t level, int32_t halfSize, uint32_t color) {
    const int32_t offset = Trunc((level * a.divHeight) * MARKER_LEVEL_SCALE);
    const int32_t y = Sub32(a.top, offset);
    const int32_t back = Sub32(a.left, halfSize);
    const raster::Point corners[] = {At(a.left, y), At(back, Sub32(y, halfSize)),
                                     At(back, Add32(y, halfSize))};
    dc.FillRegion(corners, 3, color);
}

}  // namespace

}  // namespace vireo::graph

using namespace vireo::graph;
using vireo::raster::DeviceContext;

VIREO_API int32_t graph_gride(PlotSurface* s, const GraphRecord* r) {
    if (r->hidden == HIDDEN) return 1;
    const PlotArea a = PlotAreaOf(*r);
    DeviceContext dc(*s);

    dc.SelectPen(DOTTED_GRID);
    for (int32_t i = 0; i < HORIZONTAL_LINES; ++i) {
        const int32_t y = Trunc(a.top + i * a.divHeight);
        Line(dc, a.left, y, a.right, y);
    }
    VerticalGridLines(dc, a);

    dc.SelectPen(SOLID_GRID);
    const int32_t tickX = Trunc(a.divWidth * MAIN_TICK_HALF);
    for (int32_t i = 0; i < TICKS_DOWN; ++i) {
        TickAcrossCentreColumn(dc, a, tickX, Trunc(a.top + (i * a.divHeight) * TICK_SPACING));
    }
    TicksAcrossCentreRow(dc, a, Trunc(a.divHeight * MAIN_TICK_HALF));
    return 1;
}

VIREO_API int32_t graph_gride_3(PlotSurface* s, const GraphRecord* r) {
    if (r->hidden == HIDDEN) return 1;
    const PlotArea a = PlotAreaOf(*r);
    DeviceContext dc(*s);

    dc.SelectPen(DOTTED_GRID);
    const int32_t centreRow = Trunc(a.top + a.divHeight * CENTRE_ROW_DIVISIONS);
    Line(dc, a.left, centreRow, a.right, centreRow);
    VerticalGridLines(dc, a);

    dc.SelectPen(SOLID_GRID);
    const int32_t tickX = Trunc(a.divWidth * MAIN_TICK_HALF);
    for (int32_t i = 0; i < HORIZONTAL_LINES; ++i) {
        TickAcrossCentreColumn(dc, a, tickX, Trunc(a.top + i * a.divHeight));
    }
    TicksAcrossCentreRow(dc, a, Trunc(a.divHeight * OVERVIEW_TICK_HALF));
    return 1;
}

VIREO_API int32_t graph_gride_1(PlotSurface* s, const GraphRecord* r, int32_t levelA, int32_t levelB,
                                int32_t which) {
    if (r->hidden == HIDDEN) return 1;
    const PlotArea a = PlotAreaOf(*r);
    DeviceContext dc(*s);

    dc.SelectPen(AXIS_PEN);
    const int32_t axisY = Trunc(a.top + a.divHeight * CENTRE_ROW_DIVISIONS);
    Line(dc, a.left, axisY, a.right, axisY);
    const int32_t axisX = Trunc(a.left + a.divWidth * CENTRE_COLUMN_DIVISIONS);
    Line(dc, axisX, a.top, axisX, a.bottom);

    const int32_t halfSize = Trunc(a.divWidth) / MARKER_SIZE_DIVISOR;
    if (which != SECOND_MARKER_ONLY) Marker(dc, a, levelA, halfSize, WHITE);
    if (which == FIRST_MARKER_ONLY) return 1;
    Marker(dc, a, levelB, halfSize, MAGENTA);
    return 1;
}
