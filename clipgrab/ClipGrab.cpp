// save_clip_board: the picture of the program's windows around the main window, put on the
// system clipboard.
#include "clipgrab.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include "WindowPicture.h"

namespace {

constexpr int32_t DONE = 1;

// The pointer names one of this program's widgets: an opaque value from the caller is only used
// once it is known.
QWidget* KnownWidget(void* window) {
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget == window) return widget;
    return nullptr;
}

}  // namespace

extern "C" VIREO_API int32_t save_clip_board(void* window, const GraphRecord* rectangle) {
    // Without a widget application there are no windows to take and no bell to ring.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return DONE;
    try {
        QWidget* widget = KnownWidget(window);
        QImage picture;
        if (widget && rectangle)
            picture = clipgrab::WindowPicture(
                *widget, {rectangle->width, rectangle->height, rectangle->marginLeft, rectangle->marginTop});
        if (picture.isNull()) {
            // The clipboard keeps what it held.
            QApplication::beep();
            return DONE;
        }
        QGuiApplication::clipboard()->setImage(picture, QClipboard::Clipboard);
        widget->update();
    } catch (...) {
        // Nothing crosses the C boundary; a picture that could not be finished is not put out.
        QApplication::beep();
    }
    return DONE;
}
