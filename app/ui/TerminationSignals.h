// SIGTERM, SIGINT and SIGHUP close the program as closing its window does (the device is closed),
// instead of killing it with the device left open.
#pragma once

#include <functional>

namespace vireo {

// Calls `close` on the event loop when one of the signals arrives. Call once, after QApplication.
void CloseOnTerminationSignals(std::function<void()> close);

}  // namespace vireo
