/*
 * Waits for captures by polling captureCount, which changes while the host's event loop runs, and
 * gives up by a clock. WaitForCaptures hands over the settings, WaitForCaptureCount clears the
 * count and WaitUntilCaptures does the looping. A separate counter tells whether a procedure is
 * running.
 */
#include "CaptureWait.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "acquisition/InstrumentState.h"

namespace vireo {

namespace {

std::function<double()>& Clock() {
    static std::function<double()> clock;
    return clock;
}

int runningProcedures = 0;

}  // namespace

void SetWaitClock(std::function<double()> clock) {
    Clock() = std::move(clock);
}

double WaitClock() {
    // An empty function tests false and falls through to the steady clock, which changes of the
    // system time do not move.
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

WaitResult WaitUntilCaptures(CaptureWaitHost& host, int32_t n) {
    InstrumentState& s = state;
    // The limit counts from the last completed capture, not from the start of the wait: a slow
    // timebase may take long for several captures, but never 5 s for one.
    int32_t seen = s.captureCount;
    double lastCapture = WaitClock();
    while (s.captureCount < n) {
        if (!host.YieldToEventLoop()) return WaitResult::Ending;
        const double now = WaitClock();
        // Tested before the limit, so a capture that arrived during a long yield still restarts
        // it. With n = 2, captures at 4 s and 8 s succeed although the whole wait exceeds 5 s.
        if (s.captureCount != seen) {
            seen = s.captureCount;
            lastCapture = now;
        } else if (now - lastCapture >= NO_CAPTURE_LIMIT_SECONDS) {
            return WaitResult::NoCaptures;
        }
    }
    return WaitResult::Captured;
}

WaitResult WaitForCaptureCount(CaptureWaitHost& host, int32_t n) {
    state.captureCount = 0;
    return WaitUntilCaptures(host, n);
}

WaitResult WaitForCaptures(CaptureWaitHost& host, int32_t n) {
    host.ApplySettingsToControls();
    state.settingsChanged = 0;
    return WaitForCaptureCount(host, n);
}

std::string NoCaptureMessage(const std::string& procedure) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%g", NO_CAPTURE_LIMIT_SECONDS);
    return "No capture came from the instrument for " + std::string(seconds) + " seconds: " + procedure +
           " stopped.";
}

bool ProcedureRunning() {
    return runningProcedures > 0;
}

// Only counts and refuses nothing: callers ask ProcedureRunning first.
RunningProcedure::RunningProcedure() {
    ++runningProcedures;
}
RunningProcedure::~RunningProcedure() {
    --runningProcedures;
}

}  // namespace vireo
