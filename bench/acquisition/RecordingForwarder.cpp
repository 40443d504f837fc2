// A driver module that forwards every request to another module (VIREO_FORWARD_TARGET) and records
// it while recording is on: the capture-cycle benchmark learns the exact driver calls of one cycle.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "piodriver.h"

namespace {

struct Request {
    uint32_t code;
    uint32_t offset;
    uint8_t value;
};

struct Forward {
    void* library = nullptr;
    pio_open_fn open = nullptr;
    pio_device_io_control_fn control = nullptr;
    pio_close_fn close = nullptr;
} target;

std::vector<Request> recorded;
bool recording = false;

}  // namespace

extern "C" {

VIREO_API void* pio_open(const char* options) {
    if (!target.library) {
        const char* path = std::getenv("VIREO_FORWARD_TARGET");
        target.library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!target.library) return nullptr;
        target.open = reinterpret_cast<pio_open_fn>(dlsym(target.library, "pio_open"));
        target.control =
            reinterpret_cast<pio_device_io_control_fn>(dlsym(target.library, "pio_device_io_control"));
        target.close = reinterpret_cast<pio_close_fn>(dlsym(target.library, "pio_close"));
    }
    return target.open && target.control && target.close ? target.open(options) : nullptr;
}

VIREO_API int32_t pio_device_io_control(void* device, uint32_t code, const void* in, uint32_t inSize,
                                        void* out, uint32_t outSize, uint32_t* returned) {
    if (recording) {
        Request request{code, 0, 0};
        std::memcpy(&request.offset, in, sizeof request.offset);
        if (code == IOCTL_PORT_WRITE_BYTE)
            std::memcpy(&request.value, static_cast<const uint8_t*>(in) + 4, 1);
        recorded.push_back(request);
    }
    return target.control(device, code, in, inSize, out, outSize, returned);
}

VIREO_API void pio_close(void* device) {
    target.close(device);
}

VIREO_API void forwarder_record(int32_t on) {
    if (on) recorded.clear();
    recording = on != 0;
}

// Copies up to `capacity` requests as (code, offset, value) triples; returns how many were recorded.
VIREO_API int32_t forwarder_requests(uint32_t* triples, int32_t capacity) {
    for (size_t i = 0; i < recorded.size() && static_cast<int32_t>(i) < capacity; ++i) {
        triples[3 * i] = recorded[i].code;
        triples[3 * i + 1] = recorded[i].offset;
        triples[3 * i + 2] = recorded[i].value;
    }
    return static_cast<int32_t>(recorded.size());
}

}  // extern "C"
