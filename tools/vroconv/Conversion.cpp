#include "Conversion.h"

#include <algorithm>
#include <cstdio>

#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"
#include "display/ScreenRefresh.h"
#include "measure/Sweep.h"
#include "ui/SettingsSync.h"
#include "ui/WindowLayout.h"

namespace vireo::vroconv {

namespace {

// The start-up clock value; the roll clocks it sets have no effect on a picture.
constexpr double START_TIME = 0.0;

class NoWindow : public DisplayHost {
public:
    void RefreshPicture(Picture) override {}
    void FftViewSwitchedOff() override {}
};

int32_t Pixels(double value) {
    return std::max(RoundToInt(value), 1);
}

}  // namespace

InnerSize DefaultInnerSize() {
    // The arranged size does not depend on where the windows were or on the screen.
    const WindowBox panel{0, 0, PANEL_WIDTH_TWIPS, PANEL_HEIGHT_TWIPS};
    const WindowBox main = ArrangeWindowBoxes(WindowBox{}, panel, 0, 0).main;
    return {RoundToInt(main.width / TWIPS_PER_PIXEL), RoundToInt(main.height / TWIPS_PER_PIXEL)};
}

std::string RecordCsv(const WaveformRecord& record) {
    ResetState();
    InitTables();
    ApplyWaveformSettings(record);
    ApplyWaveformBuffers(record);
    DeriveSettings();
    return SweepCsv(SweepOf(state));
}

CaptureStream RecordStream(const WaveformRecord& record) {
    ResetState();
    InitTables();
    ApplyWaveformSettings(record);
    ApplyWaveformBuffers(record);
    DeriveSettings();
    return CaptureOf(state);
}

std::string FixedRateProblem(const RecordingCsv& recording) {
    const char* formats = "a sigrok session or a WAV file";
    if (recording.droppedRows > 0)
        return std::to_string(recording.droppedRows) + " rows were dropped during the recording, and " +
               formats + " cannot mark where samples are missing";
    if (!recording.settingsChanges.empty()) {
        char when[32];
        std::snprintf(when, sizeof when, "%.9g", recording.settingsChanges.front());
        return std::string("the settings changed at ") + when + " s during the recording, and " + formats +
               " has one sample rate and one scale for all its samples";
    }
    for (const StreamColumn& column : recording.layout.columns)
        if (column.unit != "V")
            return "\"" + column.name + "\" is in " + column.unit + ", and " + formats + " holds volts only";
    if (recording.layout.sampleInterval <= 0.0)
        return std::string(
                   "its rows are not evenly spaced (measurements, or blocks one after another), "
                   "and ") +
               formats + " holds samples at one fixed rate";
    int64_t hertz = 0;
    std::string why;
    if (!WholeSampleRate(recording.layout.sampleInterval, hertz, why)) return why;
    if (recording.rows.Rows() == 0) return "it holds no rows";
    return "";
}

ScreenPictures RenderAsProgram(const WaveformRecord& record, int32_t innerWidth, int32_t innerHeight) {
    // Start-up: defaults, the screens laid out, the settings applied once.
    ResetState();
    InitTables();
    const ScreensLayout layout = LayoutScreens(innerWidth, innerHeight);
    screens.picture1.Resize(Pixels(layout.picture1Width), Pixels(layout.picture1Height));
    screens.picture2.Resize(Pixels(layout.picture2Width), Pixels(layout.picture2Height));
    screens.picture3.Resize(Pixels(layout.picture3Width), Pixels(layout.picture3Height));
    for (ScreenSurface* surface : {&screens.picture1, &screens.picture2, &screens.picture3}) surface->Clear();
    SetScreenRecords(screens.picture1.Width(), screens.picture1.Height(), screens.picture2.Width(),
                     screens.picture2.Height(), screens.picture3.Width(), screens.picture3.Height());
    ControlsView view;
    ApplySettingsToState(START_TIME, screens.picture2.Width(), screens.picture2.Height(), view);

    // Data Load and its common tail.
    ApplyLoadedWaveform(record);
    ApplySettingsToState(START_TIME, screens.picture2.Width(), screens.picture2.Height(), view);
    NoWindow window;
    RefreshScreens(window);

    return PlaceScreens(ScreensShownFor(innerWidth, innerHeight));
}

}  // namespace vireo::vroconv
