// Automatic setup: finds a timebase and a volts/div range for a periodic signal on one channel the
// way a user at the front panel would (change a setting, let fresh captures arrive, look at the
// overview segment of the display buffer) and reports period, frequency and peak-to-peak voltage
// in the status bar. It never talks to the instrument itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "CaptureWait.h"

namespace vireo {

inline constexpr const char* AUTO_SETUP_BUSY_STATUS = " AUTO SETUP  BUSY !!!";
inline constexpr const char* AUTO_SETUP_NAME = "AUTO SETUP";

// The search's own variables.
struct AutoSetupState {
    int32_t crossingState = 0;          // 0..4, state of the crossing search
    std::array<int32_t, 2> autoPair{};  // extremes (largest, smallest) or crossings (first, second)
    std::string autoTimeText, autoFreqText, autoVppAText, autoVppBText, autoReport;
};
extern AutoSetupState autoSetup;

// What automatic setup needs from the windows besides the waits.
class AutoSetupHost : public CaptureWaitHost {
public:
    // The modeless busy window, shown for the whole run.
    virtual void ShowBusyWindow() = 0;
    virtual void CloseBusyWindow() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
};

// Shows the busy window, runs the channel B variant when channelMode is 2 at this moment and the
// channel A variant otherwise, and closes the busy window. Refused while another automatic setup
// or a calibration runs. A search that gets no captures for NO_CAPTURE_LIMIT_SECONDS stops with a
// message and leaves the screens and controls usable.
void AutoSetup(AutoSetupHost& host);
void AutoSetupChannelA(AutoSetupHost& host);
void AutoSetupChannelB(AutoSetupHost& host);

// autoPair <- (largest, smallest) of entries 0..499 of displayA / displayB.
void FindExtremesA();
void FindExtremesB();

// Two successive passages from below 107 to above 147 among entries 0..n-1 of displayA /
// displayB; autoPair <- (first, second) as 1-based positions, (0, 0) without any.
void FindPeriodA(int32_t n);
void FindPeriodB(int32_t n);

// The period in seconds that autoPair spans at the current timebase.
double PeriodSeconds();

}  // namespace vireo
