// A screen picture of the main window: shows a ScreenSurface's pixels without copying, with the
// cursor lines and the overview frame drawn over the picture (never into it). On a screen with
// several device pixels to a pixel the surface's scaled picture is shown, one pixel to one device
// pixel; sizes, mouse positions and overlays stay in the window's own pixels.
#pragma once

#include <QImage>
#include <QWidget>

#include "display/Screens.h"
#include "measure/Cursors.h"
#include "ui/ZoomFrame.h"

namespace vireo {

// The picture a surface shows on a widget: its scaled picture, one pixel to one device pixel,
// while that is current; otherwise the surface itself. The image shares the surface's pixels.
QImage ShownImage(const ScreenSurface& surface);

class ScreenWidget : public QWidget {
    Q_OBJECT
public:
    ScreenWidget(ScreenSurface& surface, QColor cursorColour, QWidget* parent);

    // Resizes the widget and its surface to the given pixel size, and sets the surface's shown
    // scale to the widget's device pixel ratio.
    void SetPictureSize(int width, int height);
    ScreenSurface& Surface() { return surface_; }

    // Overlays: cursor lines (nullptr for none) and the dotted overview frame.
    void SetCursorLines(const CursorLines* lines) { cursorLines_ = lines; }
    void SetZoomFrame(const ZoomFrameRect& frame, bool visible);
    bool ZoomFrameVisible() const { return zoomFrameVisible_; }
    const ZoomFrameRect& ZoomFrame() const { return zoomFrame_; }

signals:
    // x, y in pixels; leftOnly when the held buttons are exactly the left one.
    void MousePressed(float x, float y, bool leftOnly);
    void MouseMoved(float x, float y, bool leftOnly);
    // The widget found itself on a screen of another device pixel ratio: the surface's scaled
    // picture is empty until the screens are drawn again.
    void ShownScaleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // True when the shown scale had to change.
    bool FollowDeviceRatio();

    ScreenSurface& surface_;
    QColor cursorColour_;
    const CursorLines* cursorLines_ = nullptr;
    ZoomFrameRect zoomFrame_;
    bool zoomFrameVisible_ = false;
    double shownRatio_ = 1.0;
};

}  // namespace vireo
