// plotdraw's drawing against QPainter drawing the same pictures (aliasing off, cosmetic pens) on
// QImages of the same size, and the whole dual-screen picture against filling its two surfaces
// once. Prints the ratios after the table. Goals: the trace at least 8x and the whole picture at
// least 4x faster than QPainter, and the whole picture within 1.5x of the fill.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "../common/BenchRatios.h"
#include "plotdraw.h"

namespace {

// The dual-window screens at a large window size: main screen over the overview strip.
constexpr int32_t MAIN_WIDTH = 1000, MAIN_HEIGHT = 800, MAIN_MARGIN = 10;
constexpr int32_t STRIP_WIDTH = 1000, STRIP_HEIGHT = 150, STRIP_MARGIN = 5;
constexpr int32_t DISPLAY_ENTRIES = 1011;  // the program's display buffers
// The main screen draws the buffer from this entry on and the strip from entry 0. With POINTS
// samples the QPainter trace reads entries 500 to 999 here, inside the 1011 allocated, so raising
// either constant means checking the buffer length.
constexpr int32_t MAIN_SEGMENT = 500;
constexpr int32_t POINTS = 500;
constexpr int32_t POSITION_A = 160, POSITION_B = 90;
constexpr int32_t BOTH_CHANNELS = 3;
constexpr uint32_t BACKGROUND = 0x000000;

const QColor GREY(100, 100, 100);
// Indexed by a record's traceColor: 0 gives A's white and 1 gives B's magenta, the same colours
// the level markers are filled with.
const QColor TRACE_COLORS[] = {QColor(255, 255, 255), QColor(255, 0, 255)};

// The record is value-initialised first, so a field not set here is zero. One margin serves all
// four sides.
GraphRecord Record(int32_t width, int32_t height, int32_t margin, int32_t traceColor) {
    GraphRecord r{};
    r.width = width;
    r.height = height;
    r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = margin;
    r.sampleStep = 1;
    r.traceColor = traceColor;
    r.zoomTenths = 10;
    r.interpolate = 1;
    r.gridOn = 1;
    return r;
}

// Two channels as a capture shows them: a noisy sine on A, a square wave on B.
struct Scene {
    // The two records of a screen differ only in the colour index, which is why the grids and axes
    // can be drawn from A's record alone.
    GraphRecord mainA = Record(MAIN_WIDTH, MAIN_HEIGHT, MAIN_MARGIN, 0);
    GraphRecord mainB = Record(MAIN_WIDTH, MAIN_HEIGHT, MAIN_MARGIN, 1);
    GraphRecord stripA = Record(STRIP_WIDTH, STRIP_HEIGHT, STRIP_MARGIN, 0);
    GraphRecord stripB = Record(STRIP_WIDTH, STRIP_HEIGHT, STRIP_MARGIN, 1);
    std::vector<int32_t> displayA = std::vector<int32_t>(DISPLAY_ENTRIES);
    std::vector<int32_t> displayB = std::vector<int32_t>(DISPLAY_ENTRIES);

    Scene() {
        // The fixed seed gives the same noise on every run, so both libraries draw an identical
        // trace and runs can be compared.
        std::mt19937 random(1);
        std::uniform_int_distribution<int32_t> noise(-3, 3);
        for (int32_t i = 0; i < DISPLAY_ENTRIES; ++i) {
            // The samples stay within 127 ± 93, that is 34 to 220, so the clamping in PaintTrace
            // never changes one of them.
            displayA[i] = 127 + static_cast<int32_t>(std::lround(90 * std::sin(i * 0.0377))) + noise(random);
            displayB[i] = (i / 60) % 2 ? 70 : 190;
        }
    }
};

// Built at the first call and constant afterwards, so the benchmarks share one input whatever
// their order. Each fetches it before its timed loop, which keeps the construction out of the
// figures.
const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

struct Screen {
    std::vector<uint32_t> pixels;
    PlotSurface surface{};

    // The surface keeps a raw pointer into the vector, so the vector must not be resized
    // afterwards. A copied Screen would still draw into the original's pixels. The width is
    // widened before the multiplication so that the product is computed as size_t.
    Screen(int32_t width, int32_t height) : pixels(static_cast<size_t>(width) * height, BACKGROUND) {
        surface.pixels = pixels.data();
        surface.width = width;
        surface.height = height;
        surface.penWidth = 1;
    }
    void Clear() { std::fill(pixels.begin(), pixels.end(), BACKGROUND); }
};

// --- The same drawing with QPainter: the geometry of the graph calls, one pen per call. ---

struct Area {
    int32_t left, right, top, bottom, centreX, centreY;
    double dx, dy;
};

Area AreaOf(const GraphRecord& r) {
    Area a{};
    a.left = r.marginLeft;
    a.right = r.width - r.marginRight;
    a.top = r.marginTop;
    a.bottom = r.height - r.marginBottom;
    a.dx = (a.right - a.left) * 0.1;
    a.dy = (a.bottom - a.top) * 0.125;
    a.centreX = (r.marginLeft - r.marginRight + r.width) / 2;
    a.centreY = (r.marginTop - r.marginBottom + r.height) / 2;
    return a;
}

// A cosmetic pen keeps its width in device pixels under any painter transform. Dash lengths are
// counted in pen widths, so at width 1 the pattern is three pixels on and three off.
QPen CosmeticPen(const QColor& color, int width, bool dotted) {
    QPen pen(color, width);
    pen.setCosmetic(true);
    if (dotted) pen.setDashPattern({3, 3});
    return pen;
}

// Lines are collected and drawn in two batches, first the dotted divisions and then the solid
// ticks, so the pen changes only once within the grid.
void PaintGrid(QPainter& p, const GraphRecord& r, bool overview) {
    const Area a = AreaOf(r);
    QVector<QLine> lines;
    if (overview) {
        const int y = static_cast<int>(a.top + a.dy * 4);
        lines.append(QLine(a.left, y, a.right, y));
    } else {
        // Nine lines bound eight divisions: on the main screen i = 0 gives y = 10, i = 1 gives 107
        // (107.5 truncated) and i = 8 gives 790.
        for (int i = 0; i < 9; ++i) {
            const int y = static_cast<int>(a.top + i * a.dy);
            lines.append(QLine(a.left, y, a.right, y));
        }
    }
    for (int i = 0; i < 11; ++i) {
        const int x = static_cast<int>(a.left + i * a.dx);
        lines.append(QLine(x, a.top, x, a.bottom));
    }
    p.setPen(CosmeticPen(GREY, 1, true));
    p.drawLines(lines);

    // Without this the dotted division lines would be drawn again with the solid pen.
    lines.clear();
    const int tx = static_cast<int>(a.dx * 0.1);
    // The main screen has five ticks to a division, the last at i = 39, y = 770, so none falls on
    // the bottom edge. The strip has one per division, and its ninth lies on the bottom edge at y
    // = 145.
    const int rows = overview ? 9 : 40;
    for (int i = 0; i < rows; ++i) {
        const int y = static_cast<int>(overview ? a.top + i * a.dy : a.top + (i * a.dy) * 0.2);
        lines.append(QLine(a.centreX - tx, y, a.centreX + tx, y));
    }
    const int ty = static_cast<int>(a.dy * (overview ? 0.5 : 0.1));
    for (int i = 0; i < 50; ++i) {
        const int x = static_cast<int>(a.left + (i * a.dx) * 0.2);
        lines.append(QLine(x, a.centreY - ty, x, a.centreY + ty));
    }
    p.setPen(CosmeticPen(GREY, 1, false));
    p.drawLines(lines);
}

void PaintAxesAndMarkers(QPainter& p, const GraphRecord& r, int levelA, int levelB) {
    const Area a = AreaOf(r);
    p.setPen(CosmeticPen(GREY, 2, false));
    const int y = static_cast<int>(a.top + a.dy * 4);
    p.drawLine(a.left, y, a.right, y);
    const int x = static_cast<int>(a.left + a.dx * 5);
    p.drawLine(x, a.top, x, a.bottom);

    const int h = static_cast<int>(a.dx) / 5;
    p.setPen(Qt::NoPen);
    for (const auto& [level, color] :
         {std::pair{levelA, QColor(255, 255, 255)}, std::pair{levelB, QColor(255, 0, 255)}}) {
        // The factor is -4/127, so level 127 lies four divisions below the top, on the horizontal
        // axis. Level 94 on the main screen gives 94 * 97.5 * 4/127 = 288.66, truncated to 288,
        // and a tip at y = 298.
        const int tip = a.top - static_cast<int>((level * a.dy) * -0.031496062992125984);
        const QPoint corners[] = {QPoint(a.left, tip), QPoint(a.left - h, tip - h),
                                  QPoint(a.left - h, tip + h)};
        p.setBrush(color);
        p.drawPolygon(corners, 3);
    }
    // The painter outlives this call, so the brush is put back. The pen stays at NoPen, and each
    // paint function therefore sets its own before drawing.
    p.setBrush(Qt::NoBrush);
}

void PaintTrace(QPainter& p, const GraphRecord& r, const int32_t* samples) {
    const Area a = AreaOf(r);
    const double xs = (a.right - a.left) * 0.002;
    const double ys = (a.bottom - a.top) * 0.00390625;
    QPoint points[POINTS];
    for (int k = 0; k < POINTS; ++k) {
        int v = samples[k];
        // Negative samples and those above 1000 count as 0, while 256 to 1000 are held at 255.
        v = (v < 0 || v > 1000) ? 0 : std::min(v, 255);
        // Larger samples lie higher. On the main screen one step is 780 / 256 = 3.05 pixels, so
        // 255 lands on the top margin at y = 10 and 127 on the axis: 10 + 128 * 3.046875 = 400.
        points[k] = QPoint(a.left + static_cast<int>(k * xs), a.top + static_cast<int>((255 - v) * ys));
    }
    p.setPen(CosmeticPen(TRACE_COLORS[r.traceColor], 1, false));
    p.drawPolyline(points, POINTS);
}

struct QtScreen {
    // The image must be declared before the painter: members are destroyed in reverse order, so
    // the painter ends while its image still exists.
    QImage image;
    QPainter painter;

    QtScreen(int width, int height) : image(width, height, QImage::Format_RGB32) {
        image.fill(Qt::black);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
};

// --- The benchmarks ---

void TracePlotdraw(benchmark::State& state) {
    const Scene& scene = TheScene();
    Screen screen(MAIN_WIDTH, MAIN_HEIGHT);
    for (auto _ : state) {
        // The screen is not cleared between passes, here or in the QPainter counterpart, so only
        // the drawing of the trace is timed.
        graph_sin(&screen.surface, &scene.mainA, scene.displayA.data() + MAIN_SEGMENT);
        benchmark::DoNotOptimize(screen.pixels.data());
        benchmark::ClobberMemory();
    }
}

void TraceQPainter(benchmark::State& state) {
    const Scene& scene = TheScene();
    QtScreen screen(MAIN_WIDTH, MAIN_HEIGHT);
    for (auto _ : state) {
        PaintTrace(screen.painter, scene.mainA, scene.displayA.data() + MAIN_SEGMENT);
        // constBits does not detach the image, so handing out the pointer costs no copy of the
        // pixels.
        benchmark::DoNotOptimize(screen.image.constBits());
        benchmark::ClobberMemory();
    }
}

void GridPlotdraw(benchmark::State& state) {
    const Scene& scene = TheScene();
    Screen screen(MAIN_WIDTH, MAIN_HEIGHT);
    for (auto _ : state) {
        graph_gride(&screen.surface, &scene.mainA);
        benchmark::DoNotOptimize(screen.pixels.data());
        benchmark::ClobberMemory();
    }
}

void GridQPainter(benchmark::State& state) {
    const Scene& scene = TheScene();
    QtScreen screen(MAIN_WIDTH, MAIN_HEIGHT);
    for (auto _ : state) {
        PaintGrid(screen.painter, scene.mainA, false);
        benchmark::DoNotOptimize(screen.image.constBits());
        benchmark::ClobberMemory();
    }
}

// The dual-window refresh with both channels: clear, grids, axes and markers, then A and B on the
// main screen and the overview strip.
void PicturePlotdraw(benchmark::State& state) {
    const Scene& scene = TheScene();
    Screen main(MAIN_WIDTH, MAIN_HEIGHT);
    Screen strip(STRIP_WIDTH, STRIP_HEIGHT);
    for (auto _ : state) {
        main.Clear();
        strip.Clear();
        graph_gride(&main.surface, &scene.mainA);
        graph_gride_3(&strip.surface, &scene.stripA);
        // The positions 160 and 90 become the levels 94 and 164, as in the QPainter version. Only
        // the main screen gets axes and markers, and they come before the traces so that the
        // traces lie on top.
        graph_gride_1(&main.surface, &scene.mainA, 254 - POSITION_A, 254 - POSITION_B, BOTH_CHANNELS);
        graph_sin(&main.surface, &scene.mainA, scene.displayA.data() + MAIN_SEGMENT);
        graph_sin(&strip.surface, &scene.stripA, scene.displayA.data());
        graph_sin(&main.surface, &scene.mainB, scene.displayB.data() + MAIN_SEGMENT);
        graph_sin(&strip.surface, &scene.stripB, scene.displayB.data());
        benchmark::DoNotOptimize(main.pixels.data());
        benchmark::DoNotOptimize(strip.pixels.data());
        benchmark::ClobberMemory();
    }
}

void PictureQPainter(benchmark::State& state) {
    const Scene& scene = TheScene();
    QtScreen main(MAIN_WIDTH, MAIN_HEIGHT);
    QtScreen strip(STRIP_WIDTH, STRIP_HEIGHT);
    for (auto _ : state) {
        // The clear goes through the painter that is already open on the image, so its cost counts
        // in the picture as Clear does for plotdraw.
        main.painter.fillRect(main.image.rect(), Qt::black);
        strip.painter.fillRect(strip.image.rect(), Qt::black);
        PaintGrid(main.painter, scene.mainA, false);
        PaintGrid(strip.painter, scene.stripA, true);
        PaintAxesAndMarkers(main.painter, scene.mainA, 254 - POSITION_A, 254 - POSITION_B);
        PaintTrace(main.painter, scene.mainA, scene.displayA.data() + MAIN_SEGMENT);
        PaintTrace(strip.painter, scene.stripA, scene.displayA.data());
        PaintTrace(main.painter, scene.mainB, scene.displayB.data() + MAIN_SEGMENT);
        PaintTrace(strip.painter, scene.stripB, scene.displayB.data());
        benchmark::DoNotOptimize(main.image.constBits());
        benchmark::DoNotOptimize(strip.image.constBits());
        benchmark::ClobberMemory();
    }
}

// The floor: the two surfaces filled once, as the clear at the start of every refresh does.
void PictureFill(benchmark::State& state) {
    Screen main(MAIN_WIDTH, MAIN_HEIGHT);
    Screen strip(STRIP_WIDTH, STRIP_HEIGHT);
    for (auto _ : state) {
        main.Clear();
        strip.Clear();
        benchmark::DoNotOptimize(main.pixels.data());
        benchmark::DoNotOptimize(strip.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The ratios in main find these benchmarks by name as strings, so a renamed function needs its
// string changed too.
BENCHMARK(TracePlotdraw);
BENCHMARK(TraceQPainter);
BENCHMARK(GridPlotdraw);
BENCHMARK(GridQPainter);
BENCHMARK(PicturePlotdraw);
BENCHMARK(PictureQPainter);
BENCHMARK(PictureFill);

}  // namespace

int main(int argc, char** argv) {
    using vireo::bench::AtLeast;
    using vireo::bench::AtMost;
    return vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        // Times QPainter takes / times plotdraw takes: above 1 means plotdraw is faster.
        reporter.PrintRatio("500-sample trace: QPainter / plotdraw", "TraceQPainter", "TracePlotdraw",
                            AtLeast(8));
        // No goal is given for the grid, so this ratio is for information only.
        reporter.PrintRatio("main grid: QPainter / plotdraw", "GridQPainter", "GridPlotdraw");
        reporter.PrintRatio("dual-screen picture: QPainter / plotdraw", "PictureQPainter", "PicturePlotdraw",
                            AtLeast(4));
        // Here plotdraw's own time is the numerator, so smaller is better, unlike in the ratios
        // above.
        reporter.PrintRatio("dual-screen picture / filling its surfaces", "PicturePlotdraw", "PictureFill",
                            AtMost(1.5));
    });
}
