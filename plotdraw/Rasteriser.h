// plotdraw's own rasteriser: the few device-context primitives the graph calls need, drawn
// pixel-exactly into a 0x00RRGGBB buffer and clipped to it. Nothing here knows about graph records.
//
// Conventions shared by every primitive:
// - Pixel (x, y) is the unit square [x, x+1) x [y, y+1); coordinates are 32-bit, anywhere.
// - Lines light their start pixel and not their end pixel. Ties between two equally near pixels go
//   to the one with the smaller minor coordinate, whichever way the line runs.
// - Fills take the pixels whose centres lie inside the shape (polygons: their top-left corner, so
//   that right and bottom edges stay outside).
// - Nothing is ever written outside the canvas; a canvas without pixels or without area takes
//   nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vireo::raster {

struct Canvas {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

// Plain aggregates: a trace builds five hundred of them at a time.
struct Point {
    int32_t x;
    int32_t y;
};

enum class PenStyle { Solid, Dotted };

// A dotted pen's pattern along a line or curve, counted from its start: this many pixels on, then
// as many off.
inline constexpr int32_t DOT_RUN = 3;

// Widths below one draw one pixel wide; dotted pens wider than one pixel draw solid.
//
// A magnified pen draws a picture for a screen with several device pixels to each pixel of the
// picture's geometry: its band of `width` lines starts `bandStart` lines across from the line
// instead of being centred on it, its dotted style holds at any width, and its dots and gaps are
// `dotRun` pixels long (a curve's dotted outline stays one pixel wide: wider ones draw solid).
struct Pen {
    uint32_t color = 0;
    int32_t width = 1;
    PenStyle style = PenStyle::Solid;
    bool magnified = false;
    int32_t bandStart = 0;
    int32_t dotRun = DOT_RUN;
};

// Wider pens are drawn at this width: the program uses widths 1 and 2, and the cap bounds the work
// a stray width can ask for. Magnified dots are at most MAX_DOT_RUN long.
inline constexpr int32_t MAX_PEN_WIDTH = 64;
inline constexpr int32_t MAX_DOT_RUN = 192;

// A bounding box with its right and bottom edges exclusive, as the window system gives them; an
// inverted box is taken the right way round.
struct Box {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A line from `from` to `to`, including `from` and excluding `to`. A pen of width w adds the
// parallel lines that its band covers: offsets -(w/2) .. (w-1)/2 across the line's minor axis
// (rows y-1 and y for a horizontal line of width 2); a magnified pen's offsets run from its
// bandStart to bandStart + w - 1.
void DrawLine(const Canvas& canvas, const Pen& pen, Point from, Point to);

// Connected lines from each point to the next, each drawn exactly as DrawLine draws it (so the
// last point is not lit and a dotted pattern restarts at every point).
void DrawPolyline(const Canvas& canvas, const Pen& pen, const Point* points, size_t count);

// Vertical lines from (x, top) to (x, bottom) for each of `count` columns, each drawn exactly as
// DrawLine draws it. Drawn row by row: a grid's columns then share each row's visit to memory.
void DrawVerticalLines(const Canvas& canvas, const Pen& pen, const int32_t* columns, size_t count,
                       int32_t top, int32_t bottom);

// Single pixels, as one-pixel lines from (x, y) to (x, y + 1) with a one-pixel pen.
void DrawPixels(const Canvas& canvas, uint32_t color, const Point* points, size_t count);

// Fills a closed polygon with the alternate (even-odd) rule; no outline.
void FillPolygon(const Canvas& canvas, uint32_t color, const Point* points, size_t count);

// The elliptical shapes are bounded by `box` and run counterclockwise (as seen on the screen) from
// the radial through `startRadial` to the radial through `endRadial`; identical radials, or a
// radial through the very centre, give the whole ellipse. Outlines use `pen` and stay inside the
// box (a wider pen thickens them inwards); fills use `brush` and lie under the outline.
void DrawArc(const Canvas& canvas, const Pen& pen, const Box& box, Point startRadial, Point endRadial);
void DrawPie(const Canvas& canvas, const Pen& pen, uint32_t brush, const Box& box, Point startRadial,
             Point endRadial);
void DrawChord(const Canvas& canvas, const Pen& pen, uint32_t brush, const Box& box, Point startRadial,
               Point endRadial);

}  // namespace vireo::raster
