// Message boxes through the message seam: the window program's real dialogs.
#pragma once

namespace vireo {

// Installs the handler that shows every message as a modal message box.
void InstallQtMessageHandler();

}  // namespace vireo
