// The real windows on a screen with several device pixels to a pixel (run with QT_SCALE_FACTOR at
// 1, 1.5 and 2 on Qt's offscreen platform): the screens and knobs show pictures of device size,
// drawn at device resolution, and the mouse still works in the window's own pixels.
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "WidgetFixture.h"
#include "display/PlotDraw.h"
#include "measure/Cursors.h"
#include "ui/ControlPanel.h"
#include "ui/KnobWidget.h"
#include "ui/MainWindow.h"
#include "ui/ScreenWidget.h"

namespace vireo::test {

namespace {

constexpr QRgb TRACE_A = 0xFFFFFFFF;
constexpr QRgb MAIN_CURSOR = 0xFF00FF00;

// The ratio the test run asked Qt for.
double AskedRatio() {
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor ? std::atof(factor) : 1.0;
}

QImage Grab(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels a widget shows of a surface: its scaled picture, or itself at ratio 1.
QImage Expected(const ScreenSurface& surface) {
    const PlotSurface* shown = surface.ShownSurface();
    if (!shown)
        return QImage(reinterpret_cast<const uchar*>(surface.Pixels()), surface.Width(), surface.Height(),
                      surface.Width() * 4, QImage::Format_RGB32);
    return QImage(reinterpret_cast<const uchar*>(shown->pixels), shown->width, shown->height,
                  shown->width * 4, QImage::Format_RGB32);
}

class HighDpiScreenTest : public ScopeWindowsTest {
protected:
    void SetUp() override {
        ScopeWindowsTest::SetUp();
        panel->captureTimer()->stop();  // the test's own samples stay on the screens
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        ratio = main->picture1()->devicePixelRatioF();
        ASSERT_DOUBLE_EQ(ratio, AskedRatio());
        for (size_t i = 0; i < s.displayA.size(); ++i)
            s.displayA[i] = static_cast<int32_t>(128 + 100 * std::sin(static_cast<double>(i) * 0.037));
        scope->RefreshScreens();
    }

    int DeviceSize(int size) const { return std::max(static_cast<int>(std::lround(size * ratio)), 1); }

    double ratio = 1;
};

// Each screen and knob shows a picture of its logical size times the ratio, one surface pixel to
// one device pixel; at ratio 1 exactly the program's own picture.
TEST_F(HighDpiScreenTest, ScreensAndKnobsShowDeviceSizedPictures) {
    // (The overview strip's frame is drawn over its picture, so the main screen is compared.)
    for (ScreenWidget* screen : {main->picture1(), main->picture2()}) {
        ScreenSurface& surface = screen->Surface();
        const QImage shown = Grab(screen);
        const QImage expected = Expected(surface);
        EXPECT_EQ(expected.size(), QSize(DeviceSize(surface.Width()), DeviceSize(surface.Height())));
        EXPECT_EQ(ratio == 1.0, surface.ShownSurface() == nullptr);
        // The grab covers the widget's device pixels: the picture fills them one to one.
        const QImage painted = shown.copy(0, 0, std::min(shown.width(), expected.width()),
                                          std::min(shown.height(), expected.height()));
        if (screen == main->picture1()) {
            EXPECT_TRUE(painted == expected.copy(painted.rect()));
        }
        EXPECT_GE(shown.width(), static_cast<int>(std::floor(screen->width() * ratio)));
    }
    KnobWidget* knob = panel->knob(KNOB_TIME_A);
    const QImage expected = Expected(knob->Surface());
    EXPECT_EQ(expected.size(), QSize(DeviceSize(knob->width()), DeviceSize(knob->height())));
    const QImage shown = Grab(knob);
    const QRect face(expected.width() / 4, expected.height() / 4, expected.width() / 2,
                     expected.height() / 2);
    EXPECT_TRUE(shown.copy(face) == expected.copy(face));
}

// At ratio 2 the trace is drawn at device resolution: a pixel-doubled one would leave every aligned
// 2 x 2 block of device pixels in one colour.
TEST_F(HighDpiScreenTest, TraceIsNotPixelDoubled) {
    if (ratio != 2.0) GTEST_SKIP() << "ratio " << ratio;
    const QImage shown = Grab(main->picture1());
    int traceBlocks = 0, mixedBlocks = 0;
    for (int y = 0; y + 1 < shown.height(); y += 2) {
        for (int x = 0; x + 1 < shown.width(); x += 2) {
            const QRgb block[] = {shown.pixel(x, y), shown.pixel(x + 1, y), shown.pixel(x, y + 1),
                                  shown.pixel(x + 1, y + 1)};
            if (std::none_of(std::begin(block), std::end(block), [](QRgb p) { return p == TRACE_A; }))
                continue;
            ++traceBlocks;
            mixedBlocks +=
                std::any_of(std::begin(block), std::end(block), [&](QRgb p) { return p != block[0]; });
        }
    }
    EXPECT_GT(traceBlocks, 100);
    EXPECT_GT(mixedBlocks, traceBlocks / 4);
}

// A click lands where it was made: the cursor keeps the window's own pixel position and is drawn
// over the picture there.
TEST_F(HighDpiScreenTest, CursorLandsWhereClicked) {
    ScreenWidget* screen = main->picture1();
    QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
    ASSERT_TRUE(cursors.mainLines.visible);
    EXPECT_DOUBLE_EQ(cursors.mainLines.x[0], 60);
    EXPECT_DOUBLE_EQ(cursors.mainLines.y[0], 70);
    const QImage shown = Grab(screen);
    // The dotted vertical line at x = 60: device columns around 60 x ratio carry its colour.
    int onLine = 0, elsewhere = 0;
    for (int y = static_cast<int>(10 * ratio); y < static_cast<int>(50 * ratio); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != MAIN_CURSOR) continue;
            if (std::abs(x - 60 * ratio) <= ratio)
                ++onLine;
            else
                ++elsewhere;
        }
    }
    EXPECT_GT(onLine, 0);
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
