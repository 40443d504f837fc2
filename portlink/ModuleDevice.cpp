#include "ModuleDevice.h"

#include <dlfcn.h>

#include <bit>

namespace vireo::portlink {

// The request records are little-endian on the wire; the packed structs are used as they are.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(PortWriteRequest) == 5 && sizeof(PortReadRequest) == 4);

std::unique_ptr<ModuleDevice> ModuleDevice::Open(const std::string& path,
                                                 const std::optional<std::string>& options) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto open = reinterpret_cast<pio_open_fn>(dlsym(library, "pio_open"));
    auto ioControl = reinterpret_cast<pio_device_io_control_fn>(dlsym(library, "pio_device_io_control"));
    auto close = reinterpret_cast<pio_close_fn>(dlsym(library, "pio_close"));
    void* device = open && ioControl && close ? open(options ? options->c_str() : nullptr) : nullptr;
    if (!device) {
        dlclose(library);
        return nullptr;
    }
    return std::unique_ptr<ModuleDevice>(new ModuleDevice(library, device, ioControl, close));
}

ModuleDevice::~ModuleDevice() {
    close_(device_);
    dlclose(library_);
}

bool ModuleDevice::Write(uint32_t offset, uint8_t value) {
    PortWriteRequest request{offset, value};
    uint32_t returned = 0;
    return ioControl_(device_, IOCTL_PORT_WRITE_BYTE, &request, sizeof request, nullptr, 0, &returned) != 0;
}

bool ModuleDevice::Read(uint32_t offset, uint8_t& value) {
    PortReadRequest request{offset};
    uint8_t reply = 0;
    uint32_t returned = 0;
    bool read = ioControl_(device_, IOCTL_PORT_READ_BYTE, &request, sizeof request, &reply, sizeof reply,
                           &returned) != 0;
    value = read ? reply : 0;
    return read;
}

}  // namespace vireo::portlink
