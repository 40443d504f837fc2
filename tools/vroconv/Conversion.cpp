#include "Conversion.h"

#include <algorithm>
#include <charconv>

#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"
#include "display/SampleConversion.h"
#include "display/ScreenRefresh.h"
#include "ui/SettingsSync.h"
#include "ui/WindowLayout.h"

namespace vireo::vroconv {

namespace {

constexpr int TIME_DIGITS = 9;
constexpr int VOLT_DIGITS = 6;
constexpr double DIVISIONS_PER_SCREEN = 10.0;
constexpr double INTERPOLATION_UNIT = 10.0;  // interpolationTable counts display points x 10

// The start-up clock value; the roll clocks it sets have no effect on a picture.
constexpr double START_TIME = 0.0;

std::string Number(double value, int digits) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

class NoWindow : public DisplayHost {
public:
    void RefreshPicture(Picture) override {}
    void FftViewSwitchedOff() override {}
};

int32_t Pixels(double value) {
    return std::max(RoundToInt(value), 1);
}

}  // namespace

std::string RecordCsv(const WaveformRecord& record) {
    ResetState();
    InitTables();
    ApplyWaveformSettings(record);
    DeriveSettings();
    const InstrumentState& s = state;
    const bool showA = s.channelMode != MODE_B;
    const bool showB = s.channelMode != MODE_A;
    const bool roll = IsRollTimebase(s.timebaseIndex);
    const double secondsPerDiv = s.secondsPerDivTable[static_cast<size_t>(s.timebaseIndex)];
    // Stored samples per division: 50, fewer on the fastest timebases where one sample spans
    // several display points.
    const double interpolation =
        roll ? INTERPOLATION_UNIT : s.interpolationTable[static_cast<size_t>(s.timebaseIndex)];
    const double samplesPerDivision =
        SAMPLES_PER_SCREEN * INTERPOLATION_UNIT / interpolation / DIVISIONS_PER_SCREEN;
    const double sampleTime = secondsPerDiv / samplesPerDivision;

    auto level = [&](const auto& raw, const auto& rollSamples, int32_t position, int32_t ground, int i) {
        return roll ? rollSamples[static_cast<size_t>(i)]
                    : CorrectSample(raw[static_cast<size_t>(i)], position, ground);
    };
    auto volts = [&](int32_t sample, int32_t position, int32_t voltsDiv) {
        return static_cast<double>(sample - position) * s.voltsPerDivTable[static_cast<size_t>(voltsDiv)] *
               s.probeFactor / COUNTS_PER_DIVISION;
    };

    std::string csv = "time (s)";
    if (showA) csv += ",CH.A (V)";
    if (showB) csv += ",CH.B (V)";
    csv += "\n";
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i) {
        csv += Number(i * sampleTime, TIME_DIGITS);
        if (showA)
            csv += "," + Number(volts(level(record.rawA, record.rollA, s.positionA, s.groundA, i),
                                      s.positionA, s.voltsDivA),
                                VOLT_DIGITS);
        if (showB)
            csv += "," + Number(volts(level(record.rawB, record.rollB, s.positionB, s.groundB, i),
                                      s.positionB, s.voltsDivB),
                                VOLT_DIGITS);
        csv += "\n";
    }
    return csv;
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
    ApplyWaveformSettings(record);
    ApplyWaveformBuffers(record);
    state.stopped = 1;
    ApplySettingsToState(START_TIME, screens.picture2.Width(), screens.picture2.Height(), view);
    NoWindow window;
    RefreshScreens(window);

    ScreenPictures result;
    if (view.picture1Visible) {
        result.pictures.push_back({&screens.picture1, 0});
        result.width = screens.picture1.Width();
        result.height = screens.picture1.Height();
    }
    if (view.picture2Visible) {
        result.stripTop = RoundToInt(layout.picture2Top) - SCREEN_TOP;
        result.pictures.push_back({&screens.picture2, result.stripTop});
        result.width = std::max(result.width, screens.picture2.Width());
        result.height = std::max(result.height, result.stripTop + screens.picture2.Height());
        result.zoomFrameVisible = view.zoomFrameVisible;
        result.zoomFrame = view.zoomFrame;
    }
    if (view.picture3Visible) {
        result.pictures.push_back({&screens.picture3, 0});
        result.width = std::max(result.width, screens.picture3.Width());
        result.height = std::max(result.height, screens.picture3.Height());
    }
    return result;
}

}  // namespace vireo::vroconv
