#include "ScreensPng.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPen>

namespace vireo {

namespace {

constexpr QRgb WINDOW_BACKGROUND = 0xF0F0F0;  // between the screens, where the window shows
constexpr QRgb OPAQUE = 0xFF000000u;
// The resolution the file declares (100 dpi) is fixed, so that the same screens make the same file
// whatever display, if any, the program or vroconv runs on.
constexpr int DOTS_PER_METRE = 3937;

}  // namespace

QImage ScreensImage(const ScreenPictures& shown) {
    QImage image(shown.width, shown.height, QImage::Format_RGB32);
    image.fill(WINDOW_BACKGROUND);
    image.setDotsPerMeterX(DOTS_PER_METRE);
    image.setDotsPerMeterY(DOTS_PER_METRE);
    if (shown.windowWidth > 0 && shown.windowHeight > 0)
        image.setText(WINDOW_SIZE_KEY, QString("%1x%2").arg(shown.windowWidth).arg(shown.windowHeight));
    for (const PlacedPicture& placed : shown.pictures) {
        const ScreenSurface& surface = *placed.surface;
        for (int y = 0; y < surface.Height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(placed.top + y));
            for (int x = 0; x < surface.Width(); ++x) row[x] = OPAQUE | surface.Pixel(x, y);
        }
    }
    if (shown.zoomFrameVisible) {
        QPainter painter(&image);
        painter.translate(0, shown.stripTop);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        const ZoomFrameRect& frame = shown.zoomFrame;
        painter.drawRect(QRectF(frame.left, frame.top, frame.width, frame.height));
    }
    return image;
}

bool ScreensPng(const ScreenPictures& shown, std::string& png) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ScreensImage(shown).save(&buffer, "PNG")) return false;
    png = bytes.toStdString();
    return true;
}

}  // namespace vireo
