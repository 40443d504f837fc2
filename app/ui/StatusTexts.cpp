#include "StatusTexts.h"

#include <algorithm>
#include <set>

#include "acquisition/InstrumentState.h"
#include "measure/Cursors.h"

namespace vireo {

namespace {

constexpr int SCREEN_MARGINS = 10 + 10;  // the records' margins on either side
constexpr int DIVISIONS_ACROSS = 10;
constexpr int DIVISIONS_DOWN = 8;
constexpr int PROBE_FACTORS[] = {1, 10};

std::string Shape(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }, '0');
    return text;
}

}  // namespace

std::vector<std::string> CursorReadoutShapes(int screenWidth, int screenHeight) {
    const InstrumentState& s = state;
    const double plotWidth = screenWidth - SCREEN_MARGINS;
    const double plotHeight = screenHeight - SCREEN_MARGINS;
    if (plotWidth <= 0 || plotHeight <= 0) return {};

    // A drag spans 0 .. W - 1 pixels across and 0 .. H - 1 down, anchor and pointer inside.
    std::set<std::string> timeAndFrequency;
    for (int timebase = 0; timebase < TIMEBASE_COUNT; ++timebase)
        for (int dxp = 0; dxp < screenWidth; ++dxp) {
            const double t =
                s.secondsPerDivTable[static_cast<size_t>(timebase)] * DIVISIONS_ACROSS * dxp / plotWidth;
            const double f = t != 0 ? 1 / t : 0;
            timeAndFrequency.insert(Shape(TIME_LABEL + TimeText(t) + FREQUENCY_LABEL + FrequencyText(f)));
        }
    std::set<std::string> volts;
    for (const double perDiv : s.voltsPerDivTable)
        for (const int probe : PROBE_FACTORS)
            for (int dyp = 0; dyp < screenHeight; ++dyp)
                volts.insert(Shape(VoltageText(probe * perDiv * DIVISIONS_DOWN * dyp / plotHeight)));

    // Both channels may show the same shape: the widest readout pairs the widest voltage with itself.
    std::vector<std::string> readouts;
    for (const std::string& head : timeAndFrequency)
        for (const std::string& voltage : volts)
            readouts.push_back(head + VOLT_A_LABEL + voltage + VOLT_B_LABEL + voltage);
    return readouts;
}

}  // namespace vireo
