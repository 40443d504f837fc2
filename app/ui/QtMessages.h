// Message boxes through the message seam: the window program's real dialogs.
#pragma once

namespace vireo {

// Installs the handlers that show every message as a modal message box and every file dialog as
// the toolkit's file dialog.
void InstallQtMessageHandler();

}  // namespace vireo
