// Automatic setup in the window program: the busy window over the main window, the report in the
// main window's status bar, and the waits yielding to Qt's event loop.
#pragma once

#include <functional>

namespace vireo {

class MainWindow;
class ProgramHost;

// Runs AutoSetup; `ending` tells whether the program is ending (the waits then give up quietly).
void RunAutoSetup(ProgramHost& program, MainWindow& main, std::function<bool()> ending);

}  // namespace vireo
