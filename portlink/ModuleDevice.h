// A driver module (include/piodriver.h): the simulated instrument, test recorders, other instruments.
// Every register access is one pio_device_io_control call with the driver's own request records.
#pragma once

#include <bit>
#include <memory>
#include <optional>
#include <string>

#include "PortDevice.h"
#include "piodriver.h"

namespace vireo::portlink {

// The request records are little-endian on the wire; the packed structs are used as they are.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(PortWriteRequest) == 5 && sizeof(PortReadRequest) == 4);

class ModuleDevice {
public:
    // Loads the module and opens its device with `options` (null when there are none); nullptr when
    // the module cannot be loaded, lacks one of the three functions, or refuses to open.
    static std::unique_ptr<ModuleDevice> Open(const std::string& path,
                                              const std::optional<std::string>& options);
    // Closes the device and unloads the module.
    ~ModuleDevice();
    ModuleDevice(const ModuleDevice&) = delete;
    ModuleDevice& operator=(const ModuleDevice&) = delete;

    // Inline: a block load is 4420 of these, and they should cost no more than the driver calls.
    bool Write(uint32_t offset, uint8_t value) {
        PortWriteRequest request{offset, value};
        uint32_t returned = 0;
        return ioControl_(device_, IOCTL_PORT_WRITE_BYTE, &request, sizeof request, nullptr, 0, &returned) !=
               0;
    }

    bool Read(uint32_t offset, uint8_t& value) {
        PortReadRequest request{offset};
        uint8_t reply = 0;
        uint32_t returned = 0;
        bool read = ioControl_(device_, IOCTL_PORT_READ_BYTE, &request, sizeof request, &reply, sizeof reply,
                               &returned) != 0;
        value = read ? reply : 0;
        return read;
    }

private:
    ModuleDevice(void* library, void* device, pio_device_io_control_fn ioControl, pio_close_fn close)
        : library_(library), device_(device), ioControl_(ioControl), close_(close) {}

    void* library_;
    void* device_;
    pio_device_io_control_fn ioControl_;
    pio_close_fn close_;
};

}  // namespace vireo::portlink
