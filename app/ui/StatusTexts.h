// The texts the main window's status bar has to show whole, for choosing its font.
#pragma once

#include <string>
#include <vector>

namespace vireo {

// Every shape of the time-domain cursor readout with both channels shown, for cursors anywhere on
// a screen of `screenWidth` x `screenHeight` pixels (margins 10) at any timebase, volts/div and
// probe factor. Figures are drawn equally wide, so every digit stands as '0' and each shape is
// listed once. Reads the timebase and volts tables of the state (built by InitTables).
std::vector<std::string> CursorReadoutShapes(int screenWidth, int screenHeight);

}  // namespace vireo
