#include "CaptureCycle.h"

#include <algorithm>
#include <cmath>

#include "Handshake.h"
#include "InstrumentState.h"
#include "PortLink.h"
#include "ProgramHost.h"
#include "StartUp.h"
#include "measure/Averaging.h"

namespace vireo {

namespace {

bool cycleRunning = false;

void Send(int32_t value) {
    state.lastResult = portlink::B_command_send(state.deviceHandle, PORT_BASE, value);
}

void CompleteCapture(ProgramHost& host) {
    InstrumentState& s = state;
    // With "Average N captures" on, the screens show the running average this block joins.
    averaging.Add(s);
    host.RefreshScreens();
    s.captureCount += 1;
    host.CaptureCompleted();
    s.cyclesWithoutData = 0;
    if (s.triggerMode == TRIGGER_SINGLE && s.singleShotState == 2) {
        s.stopped = 1;
        host.ShowRunState();
        s.singleShotState = 1;
    }
}

// Reads every sample due since `clock` into `buffer`, advancing the clock one step per sample;
// `empty` counts down the trace's entries no read has reached yet. The host hears of the reads of
// `channel` (0 A, 1 B) once they are in the buffer.
void CatchUp(ProgramHost& host, int channel, double& clock, DisplayBuffer& buffer, int32_t& empty) {
    double step = RollStepSeconds();
    if (step <= 0.0) return;
    // After a long hold (a message inside a cycle, a stalled machine) more samples can be due than
    // the trace shows. A read gives the unit's present value, so the reads beyond the trace's length
    // would only push each other out: the clock passes over them, and a tick's reads stay bounded.
    // One read more than the trace shows leaves nothing from before the hold on it, however the
    // clock's arithmetic rounds.
    constexpr double MOST_READS = ROLL_LENGTH + 1;
    const double due = std::floor((host.Now() - clock) / step);
    if (due > MOST_READS) clock += (due - MOST_READS) * step;
    int reads = 0;
    while (clock + step < host.Now()) {
        clock += step;
        state.lastResult = portlink::B_scroll_data_load(state.deviceHandle, PORT_BASE, buffer.data());
        if (empty > 0) --empty;
        ++reads;
    }
    if (reads > 0) host.RollSamplesRead(channel, std::min(reads, ROLL_LENGTH));
}

// Only roll mode idles. A unit that idles at a block timebase may have taken a garbled answer for
// the roll mode (4 acknowledges a block too) and would idle for good; a unit may also idle there for
// a while on its own. After IDLE_WATCHDOG_SECONDS of uninterrupted idling it is started over once,
// which makes it ask for every setting, the mode included; the watchdog then starts counting again.
void IdleWatchdog(ProgramHost& host) {
    InstrumentState& s = state;
    if (IsRollTimebase(s.timebaseIndex)) {
        s.blockIdling = 0;
        return;
    }
    const double now = host.Now();
    if (s.blockIdling == 0) {
        s.blockIdling = 1;
        s.blockIdleSince = now;
    } else if (now - s.blockIdleSince >= IDLE_WATCHDOG_SECONDS) {
        Send(RUN_RESTART);
        s.blockIdleSince = now;
    }
}

}  // namespace

double RollStepSeconds() {
    int32_t index = state.timebaseIndex;
    if (index < 0 || index >= TABLE_SIZE) return 0.0;
    return state.secondsPerDivTable[index] / SAMPLES_PER_DIVISION;
}

void BlockLoadStep(ProgramHost& host) {
    InstrumentState& s = state;
    if (!PollForStatus(STATUS_BLOCK_READY)) return;
    // Loads one channel's block and acknowledges it; `complete` ends a capture; the channel asked
    // for next and the alternation follow.
    auto load = [&](bool channelB, bool complete, int32_t nextChannel, int32_t nextAlternate) {
        s.lastResult = channelB ? portlink::B_data_load_1(s.deviceHandle, PORT_BASE, s.rawSamplesB.data())
                                : portlink::B_data_load(s.deviceHandle, PORT_BASE, s.rawSamplesA.data());
        Send(BLOCK_RECEIVED);
        if (complete) CompleteCapture(host);
        s.channelSelect = nextChannel;
        s.alternateToB = nextAlternate;
    };
    switch (s.channelMode) {
        case MODE_A: load(false, true, 0, 0); break;
        case MODE_B: load(true, true, 1, 0); break;
        case MODE_AB:
        case MODE_ADD:
        case MODE_XY:
        case MODE_SUB:
            // Both channels: A first (no redraw yet), then B completes the capture.
            if (s.alternateToB == 0) {
                s.cyclesWithoutData = 0;
                load(false, false, 1, 1);
            } else {
                load(true, true, 0, 0);
            }
            break;
        default:
            // No channel mode yet (before the first recomputation): the block is not fetched.
            break;
    }
}

void RollStep(ProgramHost& host) {
    InstrumentState& s = state;
    if (!IsRollTimebase(s.timebaseIndex)) return;
    switch (s.channelMode) {
        case MODE_A:
            CatchUp(host, 0, s.rollClockA, s.rollSamplesA, s.rollEmptyA);
            host.RefreshScreens();
            s.channelSelect = 0;
            s.alternateToB = 0;
            break;
        case MODE_B:
            CatchUp(host, 1, s.rollClockA, s.rollSamplesB, s.rollEmptyB);
            host.RefreshScreens();
            s.channelSelect = 1;
            s.alternateToB = 1;
            break;
        case MODE_AB:
            if (s.alternateToB == 0) {
                CatchUp(host, 0, s.rollClockA, s.rollSamplesA, s.rollEmptyA);
                s.channelSelect = 1;
                s.alternateToB = 1;
                s.settingsChanged = 1;
            } else {
                CatchUp(host, 1, s.rollClockB, s.rollSamplesB, s.rollEmptyB);
                s.channelSelect = 0;
                s.alternateToB = 0;
                host.RefreshScreens();
                s.settingsChanged = 1;
            }
            break;
        default: break;
    }
}

void HandshakePass(ProgramHost& host) {
    HandshakeStep(STATUS_MODE);
    HandshakeStep(STATUS_RUN);
    BlockLoadStep(host);
    for (int32_t status : SETTINGS_STATUS_ORDER) {
        HandshakeStep(status);
        HandshakeStep(status);
    }
    state.cyclesWithoutData = std::min(state.cyclesWithoutData + 1, MAX_CYCLES_WITHOUT_DATA);
}

void CaptureCycle(ProgramHost& host) {
    if (cycleRunning) return;
    cycleRunning = true;
    InstrumentState& s = state;
    int32_t first = portlink::B_command_rcv(s.deviceHandle, PORT_BASE);
    int32_t second = portlink::B_command_rcv(s.deviceHandle, PORT_BASE);
    s.lastResult = second;
    if (first == STATUS_IDLE && second == STATUS_IDLE) {
        if (s.stopped == 0) {
            RollStep(host);
            if (s.settingsChanged == 1) {
                Send(RUN_RESTART);
                s.settingsChanged = 0;
                s.blockIdling = 0;
            } else {
                IdleWatchdog(host);
            }
        } else {
            s.blockIdling = 0;
        }
    } else {
        s.blockIdling = 0;
        HandshakePass(host);
    }
    CheckConnection(host);
    cycleRunning = false;
}

}  // namespace vireo
