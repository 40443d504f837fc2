// A driver module that stands between the port link and the simulated instrument and writes a
// marker file when the program closes the device: the end-to-end test's proof that ending the
// program closes the device. Environment: VIREO_CLOSEPROBE_TARGET (the module to forward to) and
// VIREO_CLOSEPROBE_MARKER (the file written on close).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "piodriver.h"

namespace {

struct Forward {
    void* library = nullptr;
    pio_open_fn open = nullptr;
    pio_device_io_control_fn control = nullptr;
    pio_close_fn close = nullptr;
} target;

bool Load() {
    if (target.library) return true;
    const char* path = std::getenv("VIREO_CLOSEPROBE_TARGET");
    if (!path) return false;
    target.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!target.library) return false;
    target.open = reinterpret_cast<pio_open_fn>(dlsym(target.library, "pio_open"));
    target.control = reinterpret_cast<pio_device_io_control_fn>(dlsym(target.library, "pio_device_io_control"));
    target.close = reinterpret_cast<pio_close_fn>(dlsym(target.library, "pio_close"));
    return target.open && target.control && target.close;
}

}  // namespace

extern "C" {

VIREO_API void* pio_open(const char* options) { return Load() ? target.open(options) : nullptr; }

VIREO_API int32_t pio_device_io_control(void* device, uint32_t code, const void* in, uint32_t inSize, void* out,
                                        uint32_t outSize, uint32_t* returned) {
    return target.control(device, code, in, inSize, out, outSize, returned);
}

VIREO_API void pio_close(void* device) {
    target.close(device);
    if (const char* marker = std::getenv("VIREO_CLOSEPROBE_MARKER")) {
        if (std::FILE* file = std::fopen(marker, "w")) {
            std::fputs("closed\n", file);
            std::fclose(file);
        }
    }
}

}  // extern "C"
