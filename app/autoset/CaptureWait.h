// Waiting for captures. Automatic setup and calibration change the settings and then yield to the
// event loop until the capture cycle has delivered the captures they need; the capture timer's
// ticks (and the user's clicks) run inside those yields. A wait gives up once no capture has
// completed for NO_CAPTURE_LIMIT_SECONDS, so an instrument that has gone quiet cannot hold the
// program in a wait for ever.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vireo {

inline constexpr double NO_CAPTURE_LIMIT_SECONDS = 5.0;

// What a waiting procedure needs from the window program.
class CaptureWaitHost {
public:
    virtual ~CaptureWaitHost() = default;
    virtual void ApplySettingsToControls() = 0;
    // Processes pending window and timer events once. False once the program is ending: no more
    // captures will come and the procedure must unwind.
    virtual bool YieldToEventLoop() = 0;
};

enum class WaitResult {
    Captured,    // captureCount reached the number asked for
    NoCaptures,  // no capture completed for NO_CAPTURE_LIMIT_SECONDS
    Ending,      // the program is ending
};

// The clock of the no-capture limit, in seconds. An empty function restores the monotonic system
// clock.
void SetWaitClock(std::function<double()> clock);
double WaitClock();

// Yields until captureCount reaches n, without clearing it first.
WaitResult WaitUntilCaptures(CaptureWaitHost& host, int32_t n);

// captureCount <- 0, then yields until it reaches n.
WaitResult WaitForCaptureCount(CaptureWaitHost& host, int32_t n);

// The waiting step of automatic setup and calibration: applies the settings, clears
// settingsChanged (the next full handshake pass carries them, no re-arm is sent), clears
// captureCount and yields until it reaches n.
WaitResult WaitForCaptures(CaptureWaitHost& host, int32_t n);

// What the user is told when `procedure` ("AUTO SETUP", "AUTO CAL") stopped for want of captures.
std::string NoCaptureMessage(const std::string& procedure);

// Automatic setup and automatic calibration take turns: while one runs (inside its waits the
// buttons stay clickable) a second start is refused.
bool ProcedureRunning();

// Marks a procedure as running for its lifetime.
class RunningProcedure {
public:
    RunningProcedure();
    ~RunningProcedure();
    RunningProcedure(const RunningProcedure&) = delete;
    RunningProcedure& operator=(const RunningProcedure&) = delete;
};

}  // namespace vireo
