// "Export PNG..." of the File menu: the screens as the main window shows them now, live or loaded,
// in the picture vroconv draws for a file.
#pragma once

#include "files/Export.h"

namespace vireo {

class MainWindow;

// Asks for a file name and writes the PNG of the screens as laid out for the window's present inner
// size, which the picture names as its "Window size" for vroconv's --size; false when cancelled or
// failed (the user is told).
bool ExportPng(MainWindow& main);

}  // namespace vireo
