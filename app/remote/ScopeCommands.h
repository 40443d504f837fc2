// The program's SCPI commands: the common commands, acquisition, timebases, channels, trigger,
// measurements, waveform transfer and the error queue, as one table of patterns and handlers. The
// handlers read the program's state and act through the RemoteHost, as the panel does.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "Session.h"
#include "measure/Averaging.h"
#include "measure/CaptureFreshness.h"

namespace vireo::scpi {

inline constexpr const char* MAKER = "Vireo";
inline constexpr const char* MODEL = "Vireo DSO";
inline constexpr const char* SERIAL = "0";

// The table, built once.
const CommandTable& ScopeCommandTable();

// The settings a start of the program gives (InitTables' settings and display options, acquisition
// running, averaging off), written into the state; the calibration, the fail-safe check, the screen
// sizes and the buffers stay. The caller re-applies the settings to the controls.
void WriteDefaultSettings();

// How long a reply that reads the capture waits for a current one at the present timebase: the
// automatic procedures' limit without captures, and the time of the three records that a change
// may take (a block on its way, the capture after it, and the one that confirms a dual capture).
double CaptureWaitSeconds();

// The text of the reason a measurement reading has no value, in plain ASCII (the window's em
// dash reads "no edge").
std::string ReasonText(const char* reason);

}  // namespace vireo::scpi
