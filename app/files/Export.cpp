/*
 * Turns the measured sweep and the drawn screens into exportable form, and runs the dialog and
 * file write that the exports share. SweepCsv builds text from a Sweep alone. For pictures,
 * ScreensShownFor reads the global `state` and `screens` into a ShownScreens, and PlaceScreens
 * turns that into surfaces with offsets, so `state` must already be applied and the screens drawn.
 * ExportToChosenFile takes the content from a callback, which runs only once a file name has been
 * chosen.
 */
#include "Export.h"

#include <algorithm>
#include <charconv>

#include "TextFiles.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"
#include "common/Messages.h"

namespace vireo {

namespace {

constexpr int TIME_DIGITS = 9;
constexpr int VOLT_DIGITS = 6;

// to_chars ignores the locale, so the decimal point is always a point and cannot clash with the
// CSV commas. The general format counts significant digits and drops trailing zeros: 3 * 0.1 with
// 9 digits gives 0.3.
std::string Number(double value, int digits) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

}  // namespace

std::string SweepCsv(const Sweep& sweep) {
    std::string csv = "time (s)";
    if (sweep.a.shown) csv += ",CH.A (V)";
    if (sweep.b.shown) csv += ",CH.B (V)";
    csv += "\n";
    // Roll slots not yet recorded are no samples: the rows begin where every shown channel has one.
    int first = 0;
    for (const ChannelSweep* channel : {&sweep.a, &sweep.b})
        if (channel->shown) first = std::max(first, static_cast<int>(channel->first));
    for (int i = first; i < SAMPLES_PER_SCREEN; ++i) {
        // The time counts from slot 0, not from `first`: with first = 120 and a sample time of
        // 0.001 s the first row reads 0.12.
        csv += Number(i * sweep.sampleTime, TIME_DIGITS);
        for (const ChannelSweep* channel : {&sweep.a, &sweep.b})
            if (channel->shown)
                csv += "," + Number(channel->Volts(channel->levels[static_cast<size_t>(i)]), VOLT_DIGITS);
        csv += "\n";
    }
    return csv;
}

ShownScreens ScreensShownFor(int32_t innerWidth, int32_t innerHeight) {
    ShownScreens shown;
    // Applying the settings leaves the dual window on where the main screen and strip show (the
    // spectrum always, a roll timebase or the fail-safe check never).
    const bool dual = state.dualWindow != 0;
    shown.picture1 = shown.picture2 = dual;
    shown.picture3 = !dual;
    shown.stripTop = RoundToInt(LayoutScreens(innerWidth, innerHeight).picture2Top) - SCREENS_TOP;
    shown.zoomFrameVisible = state.fftView == 0;
    // The frame is sized from the strip as drawn, stripTop from the size passed in; the two agree
    // only if the screens were laid out for that same size.
    shown.zoomFrame = PlaceZoomFrame(screens.picture2.Width(), screens.picture2.Height());
    shown.windowWidth = innerWidth;
    shown.windowHeight = innerHeight;
    return shown;
}

ScreenPictures PlaceScreens(const ShownScreens& shown) {
    ScreenPictures result;
    result.windowWidth = shown.windowWidth;
    result.windowHeight = shown.windowHeight;
    auto place = [&](const ScreenSurface& surface, int32_t top) {
        // Only the address of the surface is kept, so its pixels are read when the picture is
        // rendered.
        result.pictures.push_back({&surface, top});
        result.width = std::max(result.width, surface.Width());
        result.height = std::max(result.height, top + surface.Height());
    };
    if (shown.picture1) place(screens.picture1, 0);
    if (shown.picture2) {
        result.stripTop = shown.stripTop;
        place(screens.picture2, shown.stripTop);
        // Copied only along with the strip: a single screen keeps the default false, even where
        // ShownScreens has the frame visible.
        result.zoomFrameVisible = shown.zoomFrameVisible;
        result.zoomFrame = shown.zoomFrame;
    }
    if (shown.picture3) place(screens.picture3, 0);
    return result;
}

bool ExportToChosenFile(const char* title, const char* filter, const ExportMaker& make) {
    const std::string path = AskFileName(FileDialogRequest{FileDialogKind::Save, title, filter, ""});
    if (path.empty()) return false;
    std::string content, error;
    // The write is reached only if `make` succeeded; whichever fails first leaves its reason in
    // `error`.
    if (make(content, error) && WriteFileReplacing(path, content, error)) return true;
    ShowMessage(
        "Cannot write \"" + path + "\": " + error + ". Any earlier file of that name was left as it was.",
        title);
    return false;
}

bool ExportCsv() {
    return ExportToChosenFile(EXPORT_CSV_TITLE, EXPORT_CSV_FILTER, [](std::string& content, std::string&) {
        content = SweepCsv(SweepOf(state));
        return true;
    });
}

}  // namespace vireo
