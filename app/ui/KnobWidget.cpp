/*
 * Shows the picture held in surface_ and turns left-button and arrow-key input into the signals
 * Pressed and Stepped. Input changes neither the picture nor the stored value here; that is left
 * to the receiver, through Surface and SetValue. A new size or device pixel ratio wipes the
 * surface to the background, so the knob must be drawn again afterwards.
 */
#include "KnobWidget.h"

#include <QAccessible>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ScreenWidget.h"

namespace vireo {

KnobWidget::KnobWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    SetPictureSize(65, 65);
}

bool KnobWidget::FollowDeviceRatio() {
    const double ratio = devicePixelRatioF();
    if (ratio == shownRatio_) return false;
    shownRatio_ = ratio;
    surface_.SetShownScale(ratio);
    return true;
}

void KnobWidget::SetPictureSize(int width, int height) {
    // Called ahead of the comparison so that Resize already works with the new scale; a changed
    // ratio forces the wipe even when the size is the same.
    const bool rescaled = FollowDeviceRatio();
    if (!rescaled && width == surface_.Width() && height == surface_.Height() && size() == QSize(width, height))
        return;
    resize(width, height);
    surface_.Resize(width, height);
    ClearToBackground();
}

void KnobWidget::ClearToBackground() {
    surface_.Fill(KNOB_BACKGROUND);
    update();
}

void KnobWidget::SetValue(int value, int last, const QString& text) {
    if (value == value_ && last == last_ && text == valueText_) return;
    value_ = value;
    last_ = last;
    valueText_ = text;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void KnobWidget::paintEvent(QPaintEvent*) {
    // Done before the painter opens, so a directly connected slot can redraw the surface in time
    // for this same paint.
    if (FollowDeviceRatio()) {
        ClearToBackground();
        emit ShownScaleChanged();
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), ShownImage(surface_));
    // The focus is shown over the picture, never drawn into it.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // A one-pixel pen covers one pixel more than the rectangle's size: a 65 x 65 widget needs
        // 64 x 64 to keep the right and bottom lines, at pixel 64, inside.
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
