// A scripted instrument behind the driver-module interface, for the acquisition tests. It decodes the
// port link's register sequences like the adapter does (a command is latched on the strobe edge, a
// data read answers by the read lines selected in the control register) and presents a scripted
// list of statuses, each until the PC answers it. Every command byte is recorded.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "piodriver.h"

namespace {

constexpr uint8_t CONTROL_COMMAND_STROBE = 0x07;
constexpr uint8_t CONTROL_STATUS_STROBE = 0x23;
constexpr uint8_t CONTROL_ID_STROBE = 0x21;
constexpr uint8_t CONTROL_SAMPLE_A_STROBE = 0x2B;
constexpr uint8_t CONTROL_SAMPLE_B_STROBE = 0x29;

struct Script {
    std::deque<int32_t> statuses;  // the head is presented until a command answers it
    int32_t idleStatus = 0;        // presented when the script is empty
    std::deque<int32_t> ids;
    int32_t defaultId = 85;
    std::vector<int32_t> commands;
    int32_t sampleA = 0, sampleB = 0;  // next sample value of each channel (counts up, wraps)
    int32_t statusReads = 0, sampleReadsA = 0, sampleReadsB = 0, idReads = 0;
    bool failOpen = false;
    uint8_t data = 0, control = 0;
    int open = 0;
} script;

}  // namespace

extern "C" {

VIREO_API void* pio_open(const char*) {
    if (script.failOpen) return nullptr;
    script.open += 1;
    return &script;
}

VIREO_API void pio_close(void*) { script.open -= 1; }

VIREO_API int32_t pio_device_io_control(void*, uint32_t code, const void* in, uint32_t inSize, void* out,
                                        uint32_t outSize, uint32_t* returned) {
    if (returned) *returned = 0;
    if (code == IOCTL_PORT_WRITE_BYTE && inSize == sizeof(PortWriteRequest)) {
        PortWriteRequest request;
        std::memcpy(&request, in, sizeof request);
        if (request.offset == PIO_DATA_REG) {
            script.data = request.value;
        } else if (request.offset == PIO_CONTROL_REG) {
            if (request.value == CONTROL_COMMAND_STROBE && script.control != CONTROL_COMMAND_STROBE) {
                script.commands.push_back(script.data);
                if (!script.statuses.empty()) script.statuses.pop_front();
            }
            script.control = request.value;
        }
        return 1;
    }
    if (code == IOCTL_PORT_READ_BYTE && inSize == sizeof(PortReadRequest) && outSize == 1) {
        int32_t value = 0;
        switch (script.control) {
            case CONTROL_STATUS_STROBE:
                script.statusReads += 1;
                value = script.statuses.empty() ? script.idleStatus : script.statuses.front();
                break;
            case CONTROL_ID_STROBE:
                script.idReads += 1;
                if (script.ids.empty()) {
                    value = script.defaultId;
                } else {
                    value = script.ids.front();
                    script.ids.pop_front();
                }
                break;
            case CONTROL_SAMPLE_A_STROBE:
                script.sampleReadsA += 1;
                value = script.sampleA;
                script.sampleA = (script.sampleA + 1) & 0xFF;
                break;
            case CONTROL_SAMPLE_B_STROBE:
                script.sampleReadsB += 1;
                value = script.sampleB;
                script.sampleB = (script.sampleB + 1) & 0xFF;
                break;
            default: break;
        }
        *static_cast<uint8_t*>(out) = static_cast<uint8_t>(value);
        if (returned) *returned = 1;
        return 1;
    }
    return 0;
}

// The script's controls, reached by the tests through the same loaded module.
VIREO_API void scripted_reset(void) {
    int open = script.open;
    script = Script{};
    script.open = open;
}
VIREO_API void scripted_push_statuses(const int32_t* statuses, int32_t count) {
    script.statuses.insert(script.statuses.end(), statuses, statuses + count);
}
VIREO_API void scripted_set_idle_status(int32_t status) { script.idleStatus = status; }
VIREO_API void scripted_push_ids(const int32_t* ids, int32_t count) {
    script.ids.insert(script.ids.end(), ids, ids + count);
}
VIREO_API void scripted_set_samples(int32_t firstA, int32_t firstB) {
    script.sampleA = firstA & 0xFF;
    script.sampleB = firstB & 0xFF;
}
VIREO_API void scripted_set_fail_open(int32_t fail) { script.failOpen = fail != 0; }
// Copies up to `capacity` recorded commands and returns how many were recorded.
VIREO_API int32_t scripted_commands(int32_t* out, int32_t capacity) {
    int32_t count = static_cast<int32_t>(script.commands.size());
    for (int32_t i = 0; i < count && i < capacity; ++i) out[i] = script.commands[i];
    return count;
}
VIREO_API int32_t scripted_counter(const char* name) {
    if (std::strcmp(name, "status") == 0) return script.statusReads;
    if (std::strcmp(name, "sampleA") == 0) return script.sampleReadsA;
    if (std::strcmp(name, "sampleB") == 0) return script.sampleReadsB;
    if (std::strcmp(name, "id") == 0) return script.idReads;
    if (std::strcmp(name, "open") == 0) return script.open;
    if (std::strcmp(name, "pending") == 0) return static_cast<int32_t>(script.statuses.size());
    return -1;
}

}  // extern "C"
