// Bringing the program up and down: opening the port, the start-up order, the connection probe after
// every capture cycle, the first-start calibration decision, and closing the device.
#pragma once

namespace vireo {

class ProgramHost;
class FirstStartCalibration;

inline constexpr const char* NOT_CONNECTED_MESSAGE = "SCOPE CARD NOT CONNECT OR NO POWER";
inline constexpr const char* FIRST_START_MESSAGE = "You are first time start  wait a few minute";
inline constexpr int CONNECT_FAILURES_TO_END = 3;

// Runs the start-up sequence from the main window's load event.
void StartUp(ProgramHost& host);

// Puts the port into byte mode.
void InitPort();

// The identification probe: 85 resets the failure count; anything else shows the message and, at
// the third failure in a row, ends the program.
void CheckConnection(ProgramHost& host);

// Closes the device handle.
void CloseDevice();

// The first tick of the first-start timer: switches the timer off and calibrates an answering,
// uncalibrated instrument through `calibration`.
void FirstStartCheck(ProgramHost& host, FirstStartCalibration& calibration);

}  // namespace vireo
