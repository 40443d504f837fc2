// "Export PNG..." of the File menu: the screens as the main window shows them now, live or loaded,
// in the picture vroconv draws for a file.
#pragma once

#include "files/Export.h"

namespace vireo {

class MainWindow;

// Which screens the window shows, where its strip sits and its overview frame.
ShownScreens ScreensShownIn(MainWindow& main);

// Asks for a file name and writes the PNG; false when cancelled or failed (the user is told).
bool ExportPng(MainWindow& main);

}  // namespace vireo
