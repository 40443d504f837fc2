// The capture cycle: the 10 ms heartbeat that runs a handshake pass (with the block loads) or, while
// the instrument is idle, the paced roll reads; every cycle ends with the connection probe.
#pragma once

#include <cstdint>

namespace vireo {

class ProgramHost;

// Uninterrupted idling at a block timebase after which the unit is started over once.
inline constexpr double IDLE_WATCHDOG_SECONDS = 1.0;

// The capture timer's tick. Never re-entered: a tick that comes while a cycle (or the modal message
// of a failed probe inside it) is still running returns at once.
void CaptureCycle(ProgramHost& host);

// One full handshake pass: mode, run command, block load, the settings statuses twice each.
void HandshakePass(ProgramHost& host);

// Polls for the block-ready status and loads channel A or B as channelMode asks.
void BlockLoadStep(ProgramHost& host);

// Reads every roll sample that has fallen due since the channel's roll clock; after a hold longer
// than the trace, only the trace's length of them, with the clock moved on past the others.
void RollStep(ProgramHost& host);

// Seconds between two roll samples at the current timebase (50 samples per division).
double RollStepSeconds();

}  // namespace vireo
