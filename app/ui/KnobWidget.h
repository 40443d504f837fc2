// One rotary knob of the control panel: a drawing surface that plotdraw's knob is drawn into, and
// the mouse on it.
#pragma once

#include <QWidget>

#include "display/Screens.h"

namespace vireo {

inline constexpr uint32_t KNOB_BACKGROUND = 0xF0F0F0;

class KnobWidget : public QWidget {
    Q_OBJECT
public:
    explicit KnobWidget(QWidget* parent);

    void SetPictureSize(int width, int height);
    ScreenSurface& Surface() { return surface_; }
    void ClearToBackground();

signals:
    // A left-button press or drag with the left button alone held; x, y in pixels.
    void Pressed(float x, float y);
    // The arrow keys: one list value on (negative for Up and Right, which turn the knob up).
    void Stepped(int steps);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ScreenSurface surface_;
};

}  // namespace vireo
