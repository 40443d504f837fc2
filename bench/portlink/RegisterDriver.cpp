// The cheapest honest driver module: a register file whose data register changes on every read, as
// the adapter's does. Against it the overhead of portlink itself shows at its largest.
#include <array>
#include <cstring>

#include "piodriver.h"

namespace {

constexpr size_t REGISTER_COUNT = PIO_ECR_REG + 1;

struct RegisterFile {
    std::array<uint8_t, REGISTER_COUNT> registers{};
    uint8_t nextSample = 0;
};

}  // namespace

extern "C" {

VIREO_API void* pio_open(const char*) {
    return new RegisterFile;
}

VIREO_API int32_t pio_device_io_control(void* device, uint32_t code, const void* in, uint32_t inSize,
                                        void* out, uint32_t outSize, uint32_t* returned) {
    auto* file = static_cast<RegisterFile*>(device);
    if (code == IOCTL_PORT_WRITE_BYTE && inSize == sizeof(PortWriteRequest)) {
        PortWriteRequest request;
        std::memcpy(&request, in, sizeof request);
        if (request.offset >= REGISTER_COUNT) return 0;
        file->registers[request.offset] = request.value;
        *returned = 0;
        return 1;
    }
    if (code == IOCTL_PORT_READ_BYTE && inSize == sizeof(PortReadRequest) && outSize >= 1) {
        PortReadRequest request;
        std::memcpy(&request, in, sizeof request);
        if (request.offset >= REGISTER_COUNT) return 0;
        if (request.offset == PIO_DATA_REG) file->registers[PIO_DATA_REG] = file->nextSample++;
        *static_cast<uint8_t*>(out) = file->registers[request.offset];
        *returned = 1;
        return 1;
    }
    return 0;
}

VIREO_API void pio_close(void* device) {
    delete static_cast<RegisterFile*>(device);
}

}  // extern "C"
