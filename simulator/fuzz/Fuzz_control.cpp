// The control channel's requests from arbitrary bytes, one line each: every reply is one line that
// says "ok" or "error: WHY"; whatever the unit took formats into options that read back as the same
// unit; and the unit then runs the PC's handshake, blocks and roll reads on those settings without
// fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ControlChannel.h"
#include "Options.h"
#include "PortSequences.h"
#include "Protocol.h"
#include "SimulatedInstrument.h"

namespace {

using namespace vireo;
using namespace vireo::sim;

constexpr size_t MAX_REQUESTS = 8;
constexpr int HANDSHAKE_STEPS = 80;

// The unit behind the port sequences, as the driver module would reach it.
class UnitDevice {
public:
    explicit UnitDevice(SimulatedInstrument& unit) : unit_(unit) {}
    bool Write(uint32_t offset, uint8_t value) {
        PortWriteRequest request{offset, value};
        uint32_t returned = 0;
        return unit_.IoControl(IOCTL_PORT_WRITE_BYTE, &request, sizeof request, nullptr, 0, &returned) != 0;
    }
    bool Read(uint32_t offset, uint8_t& value) {
        PortReadRequest request{offset};
        uint32_t returned = 0;
        value = 0;
        return unit_.IoControl(IOCTL_PORT_READ_BYTE, &request, sizeof request, &value, sizeof value,
                               &returned) != 0;
    }

private:
    SimulatedInstrument& unit_;
};

// The PC's side of the handshake, its answers to the settings drawn from `answers`.
void RunUnit(SimulatedInstrument& unit, std::string_view answers) {
    UnitDevice device(unit);
    portlink::CommandInit(device);
    portlink::CommandConnect(device);
    int32_t block[portlink::SAMPLES_PER_BLOCK + 1] = {};
    size_t next = 0;
    auto answer = [&] {
        return answers.empty() ? 0 : static_cast<uint8_t>(answers[next++ % answers.size()]);
    };
    const bool roll = !answers.empty() && (answers.front() & 1) != 0;
    for (int step = 0; step < HANDSHAKE_STEPS; ++step) {
        int32_t status = portlink::CommandReceive(device);
        switch (status) {
            case STATUS_MODE: portlink::CommandSend(device, roll ? MODE_ROLL : MODE_RUNNING); break;
            case STATUS_RUN: portlink::CommandSend(device, step % 2 ? RUN_ARMED : RUN_FORCED); break;
            case STATUS_BLOCK_READY:
                portlink::DataLoadA(device, block);
                portlink::CommandSend(device, BLOCK_RECEIVED);
                break;
            case STATUS_IDLE:
                portlink::registers::ReadSample(device, portlink::registers::SAMPLE_A);
                if (step % 7 == 0) portlink::CommandSend(device, RUN_RESTART);
                break;
            default: portlink::CommandSend(device, answer()); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    SimulatedInstrument unit;
    size_t requests = 0;
    std::string_view answers;
    while (!input.empty() && requests < MAX_REQUESTS) {
        size_t newline = input.find('\n');
        std::string_view request = input.substr(0, newline);
        input = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
        ++requests;
        const std::string reply = ControlChannel::Answer(unit, 1, request);
        if (reply.find('\n') != std::string::npos) __builtin_trap();
        if (reply != "ok" && !reply.starts_with("ok ") && !reply.starts_with("error: ")) __builtin_trap();
        // A request the parser takes is a request the unit takes.
        std::string error;
        std::string_view trimmed = request;
        while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' '))
            trimmed.remove_suffix(1);
        if (trimmed.starts_with("set ") && reply != "ok" && ParseOptions(trimmed.substr(4), error))
            __builtin_trap();
        answers = input;
    }

    // What the unit took reads back as the same unit, whatever it started from.
    const UnitSnapshot snapshot = unit.Snapshot();
    const std::string formatted = FormatOptions(snapshot.config);
    std::string error;
    std::optional<OptionList> readBack = ParseOptions(formatted, error);
    if (!readBack) __builtin_trap();
    UnitConfig other = DefaultConfig();
    ApplyOptions(*ParseOptions("seed=5,a=noise,b=square,ext=dc,garbage=1,slow=9", error), other);
    ApplyOptions(*readBack, other);
    if (!(snapshot.config == other) || FormatOptions(other) != formatted) __builtin_trap();
    const std::string status = ControlChannel::Answer(unit, 1, "status");
    if (!status.starts_with("ok program=") || !status.ends_with(" options=" + formatted)) __builtin_trap();

    RunUnit(unit, answers);
    return 0;
}
