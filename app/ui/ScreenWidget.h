// A screen picture of the main window: shows a ScreenSurface's pixels without copying, with the
// cursor lines and the overview frame drawn over the picture (never into it).
#pragma once

#include <QWidget>

#include "display/Screens.h"
#include "measure/Cursors.h"
#include "ui/ZoomFrame.h"

namespace vireo {

class ScreenWidget : public QWidget {
    Q_OBJECT
public:
    ScreenWidget(ScreenSurface& surface, QColor cursorColour, QWidget* parent);

    // Resizes the widget and its surface to the given pixel size.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ScreenSurface& surface_;
    QColor cursorColour_;
    const CursorLines* cursorLines_ = nullptr;
    ZoomFrameRect zoomFrame_;
    bool zoomFrameVisible_ = false;
};

}  // namespace vireo
