/* A driver module without pio_close: portlink must refuse it rather than open half a driver. */
#include <stdint.h>

#include "vireo_api.h"

static int device;

VIREO_API void* pio_open(const char* options) {
    (void)options;
    return &device;
}

VIREO_API int32_t pio_device_io_control(void* handle, uint32_t code, const void* in, uint32_t inSize,
                                        void* out, uint32_t outSize, uint32_t* returned) {
    (void)handle, (void)code, (void)in, (void)inSize, (void)out, (void)outSize;
    if (returned) *returned = 0;
    return 1;
}
