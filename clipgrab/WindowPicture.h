// How the capture library builds its picture: the area around the main window's client area, as
// the screen shows it where the window system lets us read the screen, with the program's own
// windows painted from their widgets on top in the order they stand on the screen, and a frame
// drawn for the main window where the window system gives none that can be read.
#pragma once

#include <QImage>

class QPainter;
class QWidget;

namespace clipgrab {

// The captured area: `width` x `height` pixels whose top-left corner lies `marginLeft` pixels left
// of and `marginTop` pixels above the client area of the window.
struct CaptureArea {
    int width = 0, height = 0;
    int marginLeft = 0, marginTop = 0;
};

// Our own frame around a client area: borders of FRAME_BORDER pixels and a caption bar of
// CAPTION_HEIGHT pixels inside the top border, so border and caption together fill the 22 pixels
// the program leaves above the client area.
inline constexpr int FRAME_BORDER = 4;
inline constexpr int CAPTION_HEIGHT = 18;

// The picture of `area` around `window`; a null image when no picture of that size can be made.
// Never touches the clipboard.
QImage WindowPicture(QWidget& window, const CaptureArea& area);

// Draws the frame and caption bar of `window` around its client area (global coordinates on the
// painter), the caption showing the window's title.
void DrawWindowFrame(QPainter& painter, const QWidget& window);

}  // namespace clipgrab
