// A remote client's bytes through the same session and command table as the program's server, on
// the program's real state and settings path (no windows): nothing a client sends may crash, hang
// or leave the settings outside what the panel can show, and every reply stays within its room.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "acquisition/InstrumentState.h"
#include "remote/ScopeCommands.h"
#include "remote/Session.h"
#include "remote/StateHost.h"

namespace {

using namespace vireo;

constexpr size_t UNITS_PER_TURN = 64;
constexpr size_t OUTPUT_ROOM = 1 << 20;
constexpr int MAX_TURNS = 100000;

bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetState();
    InitTables();
    StateHost host;
    host.ResetSettings();
    scpi::Session session(host, scpi::ScopeCommandTable());
    // The bytes arrive in two pieces, as a socket may deliver them.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t half = size / 2;
    session.Receive(bytes.substr(0, half));
    session.Receive(bytes.substr(half));
    session.Receive("\n");
    for (int turn = 0; turn < MAX_TURNS; ++turn) {
        const bool more = session.Run(UNITS_PER_TURN, OUTPUT_ROOM);
        session.Output().clear();
        if (host.RunQueued()) continue;
        if (session.AwaitingCapture()) {
            // A reading waits for a capture at the present settings: time passes, and now and then
            // the capture cycle delivers one (a block on its way, or one taken after the change).
            host.now += 1.0;
            if (turn % 3 != 0) host.RunStep();
            if (turn % 2 == 0) {
                host.CompleteCapture();
                session.CaptureCompleted();
            }
            continue;
        }
        if (!more && !session.Held()) break;
        if (session.Overflowed() || session.Closing()) break;
    }
    if (session.Held() && !session.Closing() && !session.Overflowed()) __builtin_trap();
    const InstrumentState& s = state;
    if (!InRange(s.timebaseIndex, 0, TIMEBASE_COUNT - 1) || !InRange(s.timebaseB, 0, TIMEBASE_COUNT - 1) ||
        !InRange(s.voltsDivA, 0, VOLTS_DIV_COUNT - 1) || !InRange(s.voltsDivB, 0, VOLTS_DIV_COUNT - 1) ||
        !InRange(s.couplingA, COUPLING_DC, COUPLING_GND) ||
        !InRange(s.couplingB, COUPLING_DC, COUPLING_GND) || !InRange(s.triggerMode, 0, 2) ||
        !InRange(s.triggerSource, 0, 2) || !InRange(s.triggerSlope, 0, 1) ||
        !InRange(s.triggerCouple, 0, 2) || (s.probeFactor != 1 && s.probeFactor != 10) ||
        s.mathAdd + s.xyMode + s.mathSub > 1)
        __builtin_trap();
    return 0;
}
