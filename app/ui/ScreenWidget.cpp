/*
 * Paints a surface's pixels with the overlays on top and passes mouse presses and moves on as
 * signals in widget coordinates. The device pixel ratio is checked on resizing and again at the
 * start of a paint, so a move to another screen is noticed by the next paint, which then signals
 * it. The surface is held by reference and the cursor lines by pointer, so both must stay alive
 * while the widget can paint.
 */
#include "ScreenWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace vireo {

namespace {

bool LeftOnly(const QMouseEvent* event) {
    // Equality, not a bit test: left and right held together give false, and so does a move with
    // no button down.
    return event->buttons() == Qt::LeftButton;
}

}  // namespace

QImage ShownImage(const ScreenSurface& surface) {
    const PlotSurface* shown = surface.ShownCurrent() ? surface.ShownSurface() : nullptr;
    if (!shown) {
        // The image only wraps the buffer, so it must not be used once the surface's pixels are
        // gone.
        return QImage(reinterpret_cast<const uchar*>(surface.Pixels()), surface.Width(), surface.Height(),
                      surface.Width() * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32);
    }
    QImage picture(reinterpret_cast<const uchar*>(shown->pixels), shown->width, shown->height,
                   shown->width * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32);
    // With a ratio of 2, a picture 1000 pixels wide is drawn 500 units wide, matching the widget's
    // own coordinates.
    picture.setDevicePixelRatio(surface.ShownScale());
    return picture;
}

ScreenWidget::ScreenWidget(ScreenSurface& surface, QColor cursorColour, QWidget* parent)
    : QWidget(parent), surface_(surface), cursorColour_(cursorColour) {
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
}

bool ScreenWidget::FollowDeviceRatio() {
    const double ratio = devicePixelRatioF();
    if (ratio == shownRatio_) return false;
    shownRatio_ = ratio;
    surface_.SetShownScale(ratio);
    return true;
}

void ScreenWidget::SetPictureSize(int width, int height) {
    // A ratio change picked up here emits no ShownScaleChanged, and the next paint no longer sees
    // it as a change.
    FollowDeviceRatio();
    resize(width, height);
    surface_.Resize(width, height);
    update();
}

void ScreenWidget::SetZoomFrame(const ZoomFrameRect& frame, bool visible) {
    zoomFrame_ = frame;
    zoomFrameVisible_ = visible;
    update();
}

void ScreenWidget::paintEvent(QPaintEvent*) {
    if (FollowDeviceRatio()) emit ShownScaleChanged();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), ShownImage(surface_));
    // A 300-pixel surface in a 320-pixel widget leaves a strip 20 wide from x = 300, which would
    // otherwise keep stale pixels.
    if (surface_.Width() < width() || surface_.Height() < height()) {
        painter.fillRect(surface_.Width(), 0, width() - surface_.Width(), height(), Qt::black);
        painter.fillRect(0, surface_.Height(), width(), height() - surface_.Height(), Qt::black);
    }
    if (zoomFrameVisible_) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(QRectF(zoomFrame_.left, zoomFrame_.top, zoomFrame_.width, zoomFrame_.height));
    }
    if (cursorLines_ && cursorLines_->visible) {
        painter.setPen(QPen(cursorColour_, 1, Qt::DotLine));
        const double w = width(), h = height();
        for (double x : cursorLines_->x) painter.drawLine(QPointF(x, 4), QPointF(x, h - 3));
        for (double y : cursorLines_->y) painter.drawLine(QPointF(4, y), QPointF(w - 3, y));
    }
}

void ScreenWidget::mousePressEvent(QMouseEvent* event) {
    emit MousePressed(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()),
                      LeftOnly(event));
}

void ScreenWidget::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMoved(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()),
                    LeftOnly(event));
}

}  // namespace vireo
