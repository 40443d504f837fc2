// Export of what the screens show: the sweep as CSV (seconds and volts) and the screens placed as
// the main window places them, for a PNG picture. The program's File menu and vroconv write both
// through these functions, so the same record gives the same files byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/Screens.h"
#include "measure/Sweep.h"
#include "ui/WindowLayout.h"
#include "ui/ZoomFrame.h"

namespace vireo {

inline constexpr const char* EXPORT_CSV_TITLE = "Export CSV";
inline constexpr const char* EXPORT_PNG_TITLE = "Export PNG";
inline constexpr const char* EXPORT_CSV_FILTER = "CSV file(*.csv);;all(*.*)";
inline constexpr const char* EXPORT_PNG_FILTER = "PNG picture(*.png);;all(*.*)";

// The sweep in CSV: a header line, then one row per sample with the time in seconds from the first
// sample and the volts of each shown channel.
std::string SweepCsv(const Sweep& sweep);

// Which screens the main window shows and where the overview strip sits below the main screen.
struct ShownScreens {
    bool picture1 = false, picture2 = false, picture3 = false;
    int32_t stripTop = 0;  // pixels from the main screen's top to the strip's
    bool zoomFrameVisible = false;
    ZoomFrameRect zoomFrame;  // pixels of the overview strip
    // The main window's inner size the screens were laid out for (pixels; 0 when not known).
    int32_t windowWidth = 0, windowHeight = 0;
};

// What the main window shows of the present state when its inner area (inside any window manager's
// frame: toolbar, screens, sliders and status bar) is innerWidth x innerHeight pixels and the
// screens have been laid out and drawn for it: the main screen over the overview strip in the dual
// window (the strip framed unless the spectrum takes the main screen), else the single screen. The
// program's "Export PNG..." and vroconv both place their pictures through this.
ShownScreens ScreensShownFor(int32_t innerWidth, int32_t innerHeight);

struct PlacedPicture {
    const ScreenSurface* surface;
    int32_t top;  // pixels from the top of the picture area
};

// The shown screens of `screens`, top to bottom, and the overview frame, in a picture area as wide
// and as high as they need.
struct ScreenPictures {
    std::vector<PlacedPicture> pictures;
    int32_t width = 0, height = 0;
    bool zoomFrameVisible = false;
    ZoomFrameRect zoomFrame;
    int32_t stripTop = 0;
    int32_t windowWidth = 0, windowHeight = 0;  // as in ShownScreens
};
ScreenPictures PlaceScreens(const ShownScreens& shown);

// Asks for a file name with the save dialog of `title` and `filter`, lets `make` produce the
// content and writes it there, replacing an earlier file only once complete. False when the user
// cancelled, or when `make` or the write failed: the user is told why, and no file is left half
// written.
using ExportMaker = std::function<bool(std::string& content, std::string& error)>;
bool ExportToChosenFile(const char* title, const char* filter, const ExportMaker& make);

// File menu "Export CSV...": the present sweep of `state`.
bool ExportCsv();

}  // namespace vireo
