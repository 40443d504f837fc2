#include "Cursors.h"

#include <cmath>
#include <cstdio>

#include "acquisition/InstrumentState.h"
#include "ZeroLevel.h"
#include "acquisition/Rounding.h"

namespace vireo {

CursorState cursors;

namespace {

constexpr int MAIN_ANCHOR = 0;    // cursorAnchor[0..1]
constexpr int SECOND_ANCHOR = 2;  // cursorAnchor[2..3]
constexpr int DIVISIONS_PER_SCREEN = 10;
constexpr int VERTICAL_DIVISIONS = 8;
// The spectrum's right edge is half the stored sample rate; 50 stored samples per division.
constexpr double SAMPLES_PER_DIV = SAMPLES_PER_DIVISION;

constexpr const char* SPAN_LABEL = "Block of frequency = ";
constexpr const char* SPECTRUM_POINT_LABEL = " FFT Point of frequency = ";

// Table entries read outside the table give 0, as the tables' unused entries do.
template <typename Table>
double Entry(const Table& table, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return 0.0;
    return table[static_cast<size_t>(index)];
}

std::string Format(double value, int decimals) {
    // A zero that came out of a negative product prints without its sign.
    if (value == 0.0) value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool Inside(float x, float y, double width, double height) {
    return x > 0 && x < width && y > 0 && y < height;
}

double PlotWidth(double width, const GraphRecord& record) {
    return width - record.marginLeft - record.marginRight;
}
double PlotHeight(double height, const GraphRecord& record) {
    return height - record.marginTop - record.marginBottom;
}

// The frequency at the spectrum's right edge for the TIME A timebase; 0 where the table has none.
double NyquistFrequency() {
    const double divisor = 2 * Entry(state.secondsPerDivTable, state.timebaseIndex) / SAMPLES_PER_DIV;
    return divisor != 0 ? 1 / divisor : 0;
}

int32_t PixelDistance(float to, float from) {
    return std::abs(RoundToInt(static_cast<double>(to) - from));
}

// Places the cursors on a press, moves the pointer pair while dragging; returns the distances.
void PlaceLines(CursorLines& lines, int anchor, float x, float y, int32_t& dxp, int32_t& dyp) {
    lines.visible = true;
    if (cursors.cursorDragging == 0) {
        lines.x = {x, x};
        lines.y = {y, y};
        cursors.cursorAnchor[anchor] = x;
        cursors.cursorAnchor[anchor + 1] = y;
    }
    dxp = dyp = 0;
    if (cursors.cursorDragging == 1) {
        lines.x[1] = x;
        lines.y[1] = y;
        dxp = PixelDistance(x, cursors.cursorAnchor[anchor]);
        dyp = PixelDistance(y, cursors.cursorAnchor[anchor + 1]);
    }
}

// Time, frequency and the channels' voltages between anchor and pointer; the screen spans ten
// divisions of `secondsPerDiv` and eight of each channel's volts/div.
std::string TimeDomainText(double secondsPerDiv, int32_t dxp, int32_t dyp, double plotWidth,
                           double plotHeight) {
    const InstrumentState& s = state;
    const double t = secondsPerDiv * DIVISIONS_PER_SCREEN * dxp / plotWidth;
    const double f = t != 0 ? 1 / t : 0;
    // A division of the screen is a division of the channel's trace scaled as its levels are.
    auto volts = [&](int channel, int32_t voltsDiv) {
        return s.probeFactor * Entry(s.voltsPerDivTable, voltsDiv) * VERTICAL_DIVISIONS * dyp / plotHeight /
               ChannelLevelScale(s, channel).levelsPerCount;
    };
    std::string text = TIME_LABEL + TimeText(t) + FREQUENCY_LABEL + FrequencyText(f);
    if (s.channelMode != MODE_B) text += VOLT_A_LABEL + VoltageText(volts(0, s.voltsDivA));
    if (s.channelMode != MODE_A) text += VOLT_B_LABEL + VoltageText(volts(1, s.voltsDivB));
    return text;
}

}  // namespace

std::string FormatF2(double value) {
    return Format(value, 2);
}
std::string FormatF1(double value) {
    return Format(value, 1);
}

std::string TimeText(double seconds) {
    if (seconds < 1e-6) return FormatF1(seconds * 1e9) + " nS";
    if (seconds < 1e-3) return FormatF2(seconds * 1e6) + " uS";
    if (seconds < 1) return FormatF2(seconds * 1e3) + " mS";
    return FormatF2(seconds) + " S";
}

std::string FrequencyText(double hertz) {
    if (hertz < 1e3) return FormatF2(hertz) + " Hz";
    if (hertz < 1e6) return FormatF2(hertz / 1e3) + " KHz";
    return FormatF2(hertz / 1e6) + " MHz";
}

std::string VoltageText(double volts) {
    if (volts < 1) return FormatF1(volts * 1000) + " mV";
    return FormatF2(volts) + " V";
}

bool MoveMainCursors(float x, float y, double width, double height, std::string& status) {
    const InstrumentState& s = state;
    if (!Inside(x, y, width, height)) return false;
    // X-Y plots have no time axis to measure along.
    if (s.xyMode != 0) return false;

    int32_t dxp = 0, dyp = 0;
    PlaceLines(cursors.mainLines, MAIN_ANCHOR, x, y, dxp, dyp);
    const double plotWidth = PlotWidth(width, s.mainGraph);

    if (s.fftView != 0) {
        // A press only drops the cursors; the span needs a drag.
        if (cursors.cursorDragging != 1) return false;
        const double span = NyquistFrequency() * dxp / plotWidth;
        status = SPAN_LABEL + FrequencyText(span);
        return true;
    }
    // The magnified screen spans ten divisions of TIME B.
    status = TimeDomainText(Entry(s.secondsPerDivTable, s.timebaseB), dxp, dyp, plotWidth,
                            PlotHeight(height, s.mainGraph));
    return true;
}

bool MoveSecondCursors(float x, float y, double width, double height, std::string& status) {
    const InstrumentState& s = state;
    if (s.xyMode != 0 || s.fftView != 0) return false;
    if (!Inside(x, y, width, height)) return false;

    int32_t dxp = 0, dyp = 0;
    PlaceLines(cursors.secondLines, SECOND_ANCHOR, x, y, dxp, dyp);
    // The single screen spans ten divisions of TIME A.
    status = TimeDomainText(Entry(s.secondsPerDivTable, s.timebaseIndex), dxp, dyp,
                            PlotWidth(width, s.secondGraph), PlotHeight(height, s.secondGraph));
    return true;
}

bool ShowSpectrumPoint(float x, float y, double width, double height, std::string& status) {
    const InstrumentState& s = state;
    if (!Inside(x, y, width, height)) return false;
    const int32_t dxp = RoundToInt(static_cast<double>(x) - s.mainGraph.marginLeft);
    double f = NyquistFrequency() * dxp / PlotWidth(width, s.mainGraph);
    if (f < 0) f = 0;
    status = SPECTRUM_POINT_LABEL + FrequencyText(f);
    return true;
}

void HideCursorLines() {
    cursors.mainLines.visible = false;
    cursors.secondLines.visible = false;
}

}  // namespace vireo
