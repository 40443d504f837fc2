// The control panel's rotary knob: its picture for a position 0..100, and the position a mouse
// point on the picture selects. The scale covers 270 degrees clockwise from the lower left,
// 2.7 degrees per step.
#include <cmath>

#include "DeviceContext.h"
#include "PlotGeometry.h"
#include "plotdraw.h"

namespace vireo::graph {

namespace {

constexpr uint32_t LIGHT_GREY = 0xD2D2D2;
constexpr uint32_t DARK_GREY = 0x787878;
constexpr uint32_t BLUE = 0x0000FF;

// Insets of the knob's parts from the face box: negative ones reach out beyond the face.
constexpr int32_t SCALE_INSET = -3;
constexpr int32_t END_MARK_INSET = -10;
constexpr int32_t INNER_DISC_INSET = 6;
constexpr int32_t CAP_INSET = 17;

constexpr double POINTER_LENGTH_SCALE = 0.3125;  // of the picture width
constexpr double STEP_RADIANS = 0.06283184;      // 2 pi / 100
constexpr double POSITION_TURN = -0.75;          // 270 degrees over 100 positions
constexpr double POINTER_ORIGIN = -12.5;         // position 0 sits 45 degrees left of straight down
constexpr int32_t POINTER_WIDTH = 2;

// Reading a point back: 1 / STEP_RADIANS, straight up is 50, and the 12-step offset of the scale.
constexpr double STEPS_PER_RADIAN = 15.915497620314795;
constexpr double UP_POSITION = 50;
constexpr double SCALE_OFFSET = 12;
constexpr double POSITIONS_PER_STEP = 1.3333333333333333;
constexpr int32_t FIRST_POSITION = 0;
constexpr int32_t LAST_POSITION = 100;

// The face box inset on every side; margins come from the left and top only (the face is centred).
raster::Box FaceBox(const GraphRecord& r, int32_t inset, const Magnification& m) {
    const int32_t left = Add32(r.marginLeft, inset);
    const int32_t top = Add32(r.marginTop, inset);
    return raster::Box{m.Pixel(left), m.Pixel(top), m.Pixel(Sub32(r.width, left)),
                       m.Pixel(Sub32(r.height, top))};
}

void DrawKnob(PlotSurface* s, const GraphRecord* r, int32_t position, const Magnification& m) {
    using raster::Box;
    using raster::Pen;
    using raster::PenStyle;
    const int32_t w = r->width;
    const int32_t h = r->height;
    raster::DeviceContext dc(*s);
    dc.SelectPen(m.Pen(dc.SelectedPen()));
    const int32_t W = m.Pixel(w);
    const int32_t H = m.Pixel(h);

    // The scale and its two end marks in the surface's own pen and brush.
    dc.Arc(FaceBox(*r, SCALE_INSET, m), At(W, H), At(0, H));
    const Box endMarks = FaceBox(*r, END_MARK_INSET, m);
    dc.Pie(endMarks, At(0, H), At(m.Pixel(1), H));
    dc.Pie(endMarks, At(W, m.Pixel(Add32(h, 1))), At(W, H));

    // Upper-left half of the face lit, lower-right half in shadow, then the blue disc.
    const Box face = FaceBox(*r, 0, m);
    dc.SelectBrush(LIGHT_GREY);
    dc.Chord(face, At(W, 0), At(0, H));
    dc.SelectBrush(DARK_GREY);
    dc.Chord(face, At(0, H), At(W, 0));
    dc.SelectBrush(BLUE);
    dc.Chord(FaceBox(*r, INNER_DISC_INSET, m), At(0, 0), At(0, 0));

    const int32_t length = Trunc(w * POINTER_LENGTH_SCALE);
    const double angle = (POSITION_TURN * position + POINTER_ORIGIN) * STEP_RADIANS;
    const int32_t cx = HalfDown(w);
    const int32_t cy = HalfDown(h);
    dc.SelectPen(m.Pen(Pen{WHITE, POINTER_WIDTH, PenStyle::Solid}));
    dc.MoveTo(At(m.Pixel(cx), m.Pixel(cy)));
    if (m.Identity()) {
        dc.LineTo(At(Add32(cx, Trunc(length * std::sin(angle))), Add32(cy, Trunc(length * std::cos(angle)))));
    } else {
        dc.LineTo(At(m.Position(cx + length * std::sin(angle)), m.Position(cy + length * std::cos(angle))));
    }

    // The cap covers the pointer's root.
    dc.SelectPen(m.Pen(Pen{BLUE, POINTER_WIDTH, PenStyle::Solid}));
    dc.SelectBrush(BLUE);
    dc.Chord(FaceBox(*r, CAP_INSET, m), At(0, 0), At(0, 0));
}

}  // namespace

}  // namespace vireo::graph

using namespace vireo::graph;

VIREO_API int32_t graph_knob(PlotSurface* s, const GraphRecord* r, int32_t position) {
    DrawKnob(s, r, position, Magnification(1));
    return 1;
}

VIREO_API int32_t graph_knob_scaled(PlotSurface* s, const GraphRecord* r, int32_t position, double scale) {
    if (Magnification::Valid(scale)) DrawKnob(s, r, position, Magnification(scale));
    return 1;
}

VIREO_API int32_t graph_knob_get_angel(int32_t x, int32_t y, const GraphRecord* r) {
    const int32_t cx = HalfDown(r->width);
    const int32_t cy = HalfDown(r->height);
    // Angle from straight up, clockwise positive.
    const double phi = std::atan2(static_cast<double>(Sub32(x, cx)), static_cast<double>(Sub32(cy, y)));
    const double v = (phi * STEPS_PER_RADIAN + UP_POSITION - SCALE_OFFSET) * POSITIONS_PER_STEP;
    if (v < FIRST_POSITION) return FIRST_POSITION;
    if (v > LAST_POSITION) return LAST_POSITION;
    return Trunc(v);
}
