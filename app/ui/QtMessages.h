// Message boxes through the message seam: the window program's real dialogs.
#pragma once

#include <cstdint>

class QWidget;

namespace vireo {

// Installs the handlers that show every message as a modal message box and every file dialog as
// the toolkit's file dialog, each centred on the window it belongs to. A file dialog opens in the
// folder last used for its kind of file (see DialogFolders.h).
void InstallQtMessageHandler();

// While one of these lives, the message boxes and file dialogs asked belong to `window`, the window
// whose action asked them: they are centred on it, active or not. The latest one whose window is
// shown counts.
class DialogOwner {
public:
    explicit DialogOwner(QWidget* window);
    ~DialogOwner();
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;

private:
    uint64_t id_;
};

// The program's main window: what no window's action asked (the capture cycle, the start-up
// checks) belongs to it.
void SetMainDialogOwner(QWidget* window);

// The window a message box or file dialog asked now is centred on: a modal window that is up (a box
// asked from it belongs to it), else the latest DialogOwner's shown window, else the active window,
// else the main window; nullptr when none of them is shown.
QWidget* DialogOwnerWindow();

}  // namespace vireo
