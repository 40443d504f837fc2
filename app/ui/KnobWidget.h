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

    // The list value the knob stands at, the last value of its list and the value's caption, as an
    // assistive technology reads them (the picture shows them only as an angle).
    void SetValue(int value, int last, const QString& text);
    int Value() const { return value_; }
    int LastValue() const { return last_; }
    const QString& ValueText() const { return valueText_; }

signals:
    // A left-button press or drag with the left button alone held; x, y in pixels.
    void Pressed(float x, float y);
    // The arrow keys, or a value set through the accessibility bus: list values on (negative for
    // Up and Right, which turn the knob up toward value 0).
    void Stepped(int steps);
    // The widget found itself on a screen of another device pixel ratio: the knob shows only its
    // background until it is drawn again.
    void ShownScaleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Sets the surface's shown scale to the widget's device pixel ratio; true when it changed.
    bool FollowDeviceRatio();

    ScreenSurface surface_;
    double shownRatio_ = 1.0;
    int value_ = 0;
    int last_ = 0;
    QString valueText_;
};

}  // namespace vireo
