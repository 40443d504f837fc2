#include "AutoSetup.h"

#include <algorithm>

#include "acquisition/InstrumentState.h"
#include "common/Messages.h"
#include "measure/Cursors.h"

namespace vireo {

AutoSetupState autoSetup;

namespace {

// A crossing runs from below the centre line minus this band to above the centre line plus it.
constexpr int32_t CROSSING_BAND = 20;
constexpr int32_t CROSSING_LOW = CENTRE_LEVEL - CROSSING_BAND;
constexpr int32_t CROSSING_HIGH = CENTRE_LEVEL + CROSSING_BAND;

// The coarse search measures 0.1 uS, 1 uS, 10 uS ... 0.1 S per division.
constexpr int32_t COARSE_FIRST_TIMEBASE = 4;
constexpr int32_t COARSE_STEP = 3;
// From 0.1 S/div on the instrument is re-armed with the new settings instead of waiting for a
// capture at the old ones to finish.
constexpr int32_t REARM_TIMEBASE = 22;
constexpr int32_t FASTEST_FINE_TIMEBASE = 1;
// Without a re-arm the instrument first delivers the capture it armed before the PC answered the
// new settings; the second capture is the first one taken with them. A search that measured the
// first would judge each timebase by the previous one's trace.
constexpr int32_t FRESH_CAPTURE = 2;
constexpr int32_t ONE_CAPTURE = 1;

constexpr int32_t COARSE_ENTRIES = 498;
constexpr int32_t FINE_ENTRIES = 100;  // two divisions
constexpr int32_t FINAL_ENTRIES = 500;

// A well-scaled trace spans more than 100 and at most 200 counts (about 3 to 6 divisions).
constexpr int32_t MAX_SPAN = 200;
constexpr int32_t MIN_SPAN = 100;
constexpr int32_t MOST_SENSITIVE = 0;                     // 10 mV/div
constexpr int32_t LEAST_SENSITIVE = VOLTS_DIV_COUNT - 1;  // 5 V/div

constexpr int32_t DIVISIONS_ACROSS = 10;
constexpr int32_t DIVISIONS_UP = 8;
constexpr int32_t FULL_SCALE = 256;

constexpr const char* REPORT_TIME = "   Time= ";
constexpr const char* REPORT_FREQUENCY = "    frequency= ";
constexpr const char* REPORT_VPP_A = "    CH.A Vpp= ";
constexpr const char* REPORT_VPP_B = "    CH.B Vpp= ";

// The fields one variant of the search works on.
struct Channel {
    int32_t InstrumentState::*coupling;
    int32_t InstrumentState::*ground;
    int32_t InstrumentState::*position;
    int32_t InstrumentState::*voltsDiv;
    DisplayBuffer InstrumentState::*display;
    int32_t triggerSource;
};

constexpr Channel CHANNEL_A{&InstrumentState::couplingA, &InstrumentState::groundA,
                            &InstrumentState::positionA, &InstrumentState::voltsDivA,
                            &InstrumentState::displayA,  SOURCE_CH1};
constexpr Channel CHANNEL_B{&InstrumentState::couplingB, &InstrumentState::groundB,
                            &InstrumentState::positionB, &InstrumentState::voltsDivB,
                            &InstrumentState::displayB,  SOURCE_CH2};

void FindExtremes(const DisplayBuffer& display) {
    int32_t largest = display[0], smallest = display[0];
    for (int i = 1; i < SAMPLES_PER_SCREEN; ++i) {
        largest = std::max(largest, display[i]);
        smallest = std::min(smallest, display[i]);
    }
    autoSetup.autoPair = {largest, smallest};
}

void FindPeriod(const DisplayBuffer& display, int32_t n) {
    AutoSetupState& a = autoSetup;
    a.crossingState = 0;
    a.autoPair = {0, 0};
    n = std::min(n, DISPLAY_BUFFER_SIZE);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t v = display[k - 1];
        if (v < CROSSING_LOW && a.crossingState == 0) a.crossingState = 1;
        if (v > CROSSING_HIGH && a.crossingState == 1) {
            a.crossingState = 2;
            a.autoPair = {k, k};
        }
        if (v < CROSSING_LOW && a.crossingState == 2) a.crossingState = 3;
        if (v > CROSSING_HIGH && a.crossingState == 3) {
            a.crossingState = 4;
            a.autoPair[1] = k;
        }
    }
}

int32_t Span() {
    return autoSetup.autoPair[0] - autoSetup.autoPair[1];
}

void SetHidden(int32_t hidden) {
    state.mainGraph.hidden = hidden;
    state.overviewGraph.hidden = hidden;
    state.secondGraph.hidden = hidden;
}

// Steps 3 to 8: the settings to start from, the timebase searches and the volts/div search. A wait
// that ends without its captures ends the search there, with the settings as far as it got.
WaitResult Search(AutoSetupHost& host, const Channel& channel) {
    InstrumentState& s = state;
    const DisplayBuffer& display = s.*channel.display;

    s.triggerMode = TRIGGER_AUTO;
    s.triggerSource = channel.triggerSource;
    s.triggerSlope = 0;
    s.triggerCouple = TRIGCOUPLE_AC;
    s.mathAdd = s.xyMode = s.mathSub = 0;
    s.*channel.coupling = COUPLING_AC;
    // The coupling controls' own handler keeps the ground flag in step with the coupling; the
    // settings are written here without it, and a stale flag would flatten the trace.
    s.*channel.ground = 0;
    s.windowPosition = 0;
    s.dualWindow = 1;
    s.scrollMode = s.fftView = s.dualShown = s.failSafeActive = 0;
    s.*channel.position = CENTRE_LEVEL;
    s.triggerLevel = CENTRE_LEVEL;
    s.*channel.voltsDiv = MOST_SENSITIVE;
    s.timebaseIndex = COARSE_FIRST_TIMEBASE;
    if (WaitResult r = WaitForCaptures(host, ONE_CAPTURE); r != WaitResult::Captured) return r;

    // Coarse: a decade at a time until two crossings fit into the screen.
    int32_t index = 0;
    double period = 0.0;
    do {
        host.ApplySettingsToControls();
        index = s.timebaseIndex;
        const bool rearmed = index >= REARM_TIMEBASE;
        if (!rearmed) s.settingsChanged = 0;
        if (WaitResult r = WaitForCaptureCount(host, rearmed ? ONE_CAPTURE : FRESH_CAPTURE);
            r != WaitResult::Captured)
            return r;
        FindPeriod(display, COARSE_ENTRIES);
        period = PeriodSeconds();
        s.timebaseIndex = index + COARSE_STEP;
    } while (period == 0.0 && index + COARSE_STEP < FIRST_ROLL_TIMEBASE);
    s.timebaseIndex = index - 1;

    // Fine: faster one step at a time until a whole period no longer fits into two divisions.
    do {
        if (WaitResult r = WaitForCaptures(host, FRESH_CAPTURE); r != WaitResult::Captured) return r;
        FindPeriod(display, FINE_ENTRIES);
        index = s.timebaseIndex;
        period = PeriodSeconds();
        s.timebaseIndex = index - 1;
    } while (period != 0.0 && index != FASTEST_FINE_TIMEBASE);
    s.timebaseIndex = index + 1;
    s.timebaseB = index + 1;

    // Volts/div: less sensitive until the trace spans at most MAX_SPAN counts.
    int32_t span = 0, range = 0;
    do {
        if (WaitResult r = WaitForCaptures(host, FRESH_CAPTURE); r != WaitResult::Captured) return r;
        FindExtremes(display);
        span = Span();
        range = s.*channel.voltsDiv;
        s.*channel.voltsDiv = range + 1;
    } while (span > MAX_SPAN && range + 1 <= LEAST_SENSITIVE);
    s.*channel.voltsDiv = std::max(span > MIN_SPAN ? range : range - 1, MOST_SENSITIVE);

    // Check: a trace that came out small gets one range more sensitive.
    if (WaitResult r = WaitForCaptures(host, FRESH_CAPTURE); r != WaitResult::Captured) return r;
    FindExtremes(display);
    if (Span() < MIN_SPAN) s.*channel.voltsDiv = std::max(s.*channel.voltsDiv - 1, MOST_SENSITIVE);
    return WaitResult::Captured;
}

// Steps 10 to 12: measures the final captures and writes the report.
WaitResult Report(AutoSetupHost& host, const Channel& channel) {
    InstrumentState& s = state;
    AutoSetupState& a = autoSetup;
    const DisplayBuffer& display = s.*channel.display;

    if (WaitResult r = WaitForCaptures(host, FRESH_CAPTURE); r != WaitResult::Captured) return r;
    FindPeriod(display, FINAL_ENTRIES);
    const double period = PeriodSeconds();
    a.autoTimeText = TimeText(period);
    a.autoFreqText = FrequencyText(period != 0.0 ? 1.0 / period : 0.0);

    FindExtremes(display);
    const double span = Span();
    auto peakToPeak = [&](int32_t voltsDiv) {
        const double voltsPerDiv =
            voltsDiv >= 0 && voltsDiv < VOLTS_DIV_COUNT ? s.voltsPerDivTable[voltsDiv] : 0.0;
        return s.probeFactor * voltsPerDiv * DIVISIONS_UP * span / FULL_SCALE;
    };
    a.autoVppAText = VoltageText(peakToPeak(s.voltsDivA));
    a.autoVppBText = VoltageText(peakToPeak(s.voltsDivB));

    a.autoReport =
        std::string(AUTO_SETUP_NAME) + REPORT_TIME + a.autoTimeText + REPORT_FREQUENCY + a.autoFreqText;
    a.autoReport += s.channelMode == MODE_B ? REPORT_VPP_B + a.autoVppBText : REPORT_VPP_A + a.autoVppAText;
    host.SetStatusText(a.autoReport);
    return WaitResult::Captured;
}

// A wait that ended early leaves the screens drawing again and the controls showing the settings
// the search had reached; the user is told why unless the program is ending anyway.
void Stop(AutoSetupHost& host, WaitResult result) {
    state.autoSetupBusy = 0;
    SetHidden(0);
    if (result == WaitResult::Ending) return;
    host.ApplySettingsToControls();
    const std::string message = NoCaptureMessage(AUTO_SETUP_NAME);
    host.SetStatusText(message);
    ShowMessage(message);
}

void AutoSetupChannel(AutoSetupHost& host, const Channel& channel) {
    host.SetStatusText(AUTO_SETUP_BUSY_STATUS);
    state.autoSetupBusy = 1;
    SetHidden(1);
    if (WaitResult r = Search(host, channel); r != WaitResult::Captured) return Stop(host, r);
    state.autoSetupBusy = 0;
    SetHidden(0);
    if (WaitResult r = Report(host, channel); r != WaitResult::Captured) return Stop(host, r);
    state.autoSetupBusy = 0;
}

}  // namespace

void FindExtremesA() {
    FindExtremes(state.displayA);
}
void FindExtremesB() {
    FindExtremes(state.displayB);
}
void FindPeriodA(int32_t n) {
    FindPeriod(state.displayA, n);
}
void FindPeriodB(int32_t n) {
    FindPeriod(state.displayB, n);
}

double PeriodSeconds() {
    const InstrumentState& s = state;
    if (s.timebaseIndex < 0 || s.timebaseIndex >= TABLE_SIZE) return 0.0;
    const int32_t entries = autoSetup.autoPair[1] - autoSetup.autoPair[0];
    return s.secondsPerDivTable[s.timebaseIndex] * DIVISIONS_ACROSS * entries / SAMPLES_PER_SCREEN;
}

void AutoSetupChannelA(AutoSetupHost& host) {
    AutoSetupChannel(host, CHANNEL_A);
}
void AutoSetupChannelB(AutoSetupHost& host) {
    AutoSetupChannel(host, CHANNEL_B);
}

void AutoSetup(AutoSetupHost& host) {
    if (ProcedureRunning()) return;
    RunningProcedure running;
    host.ShowBusyWindow();
    if (state.channelMode == MODE_B)
        AutoSetupChannelB(host);
    else
        AutoSetupChannelA(host);
    host.CloseBusyWindow();
}

}  // namespace vireo
