#include "KnobWidget.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vireo {

KnobWidget::KnobWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    SetPictureSize(65, 65);
}

void KnobWidget::SetPictureSize(int width, int height) {
    if (width == surface_.Width() && height == surface_.Height() && size() == QSize(width, height)) return;
    resize(width, height);
    surface_.Resize(width, height);
    ClearToBackground();
}

void KnobWidget::ClearToBackground() {
    PlotSurface* s = surface_.Surface();
    std::fill(s->pixels, s->pixels + static_cast<size_t>(s->width) * s->height, KNOB_BACKGROUND);
    update();
}

void KnobWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage picture(reinterpret_cast<const uchar*>(surface_.Pixels()), surface_.Width(),
                         surface_.Height(), surface_.Width() * static_cast<int>(sizeof(uint32_t)),
                         QImage::Format_RGB32);
    painter.drawImage(0, 0, picture);
    // The focus is shown over the picture, never drawn into it.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void KnobWidget::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton)
        emit Pressed(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void KnobWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right: emit Stepped(-1); break;
        case Qt::Key_Down:
        case Qt::Key_Left: emit Stepped(1); break;
        default: QWidget::keyPressEvent(event); break;
    }
}

void KnobWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void KnobWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void KnobWidget::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton)
        emit Pressed(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

}  // namespace vireo
