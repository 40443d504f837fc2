// Mouse cursors on the main and single screens and the readouts they give in the status bar.
#pragma once

#include <array>
#include <string>

namespace vireo {

// One screen's four cursor lines: vertical at x[0] (anchor) and x[1] (pointer), horizontal at y[0]
// (anchor) and y[1] (pointer). A vertical line runs from (x, 4) to (x, H - 3), a horizontal one
// from (4, y) to (W - 3, y).
struct CursorLines {
    bool visible = false;
    std::array<double, 2> x{}, y{};
};

struct CursorState {
    std::array<float, 4> cursorAnchor{};  // main x, y, then single x, y
    int cursorDragging = 0;
    CursorLines mainLines;    // Line1(0..3) on Picture1
    CursorLines secondLines;  // Line2(0..3) on Picture3
};
extern CursorState cursors;

// Number texts of the readouts.
std::string FormatF2(double value);  // "#####0.00"
std::string FormatF1(double value);  // "#####0.0"
std::string TimeText(double seconds);
std::string FrequencyText(double hertz);
std::string VoltageText(double volts);
// The labels of the time-domain readout: time, frequency, then each shown channel's voltage.
inline constexpr const char* TIME_LABEL = "Time= ";
inline constexpr const char* FREQUENCY_LABEL = "    frequency= ";
inline constexpr const char* VOLT_A_LABEL = "    CH.A Volt= ";
inline constexpr const char* VOLT_B_LABEL = "    CH.B Volt= ";

// Each returns true and sets `status` when the status bar text changes. W and H are the screen's
// inner size in pixels. The caller sets cursors.cursorDragging (0 on a press, 1 while dragging)
// before calling, as the mouse events do.
bool MoveMainCursors(float x, float y, double width, double height, std::string& status);
bool MoveSecondCursors(float x, float y, double width, double height, std::string& status);
bool ShowSpectrumPoint(float x, float y, double width, double height, std::string& status);

// Hides all eight lines (ClearCursors also sets the status text to " ").
void HideCursorLines();
inline constexpr const char* CLEARED_STATUS = " ";

}  // namespace vireo
