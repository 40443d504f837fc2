// A driver module (include/piodriver.h): the simulated instrument, test recorders, other instruments.
// Every register access is one pio_device_io_control call with the driver's own request records.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PortDevice.h"
#include "piodriver.h"

namespace vireo::portlink {

class ModuleDevice final : public PortDevice {
public:
    // Loads the module and opens its device with `options` (null when there are none); nullptr when
    // the module cannot be loaded, lacks one of the three functions, or refuses to open.
    static std::unique_ptr<ModuleDevice> Open(const std::string& path,
                                              const std::optional<std::string>& options);
    // Closes the device and unloads the module.
    ~ModuleDevice() override;
    ModuleDevice(const ModuleDevice&) = delete;
    ModuleDevice& operator=(const ModuleDevice&) = delete;

    bool Write(uint32_t offset, uint8_t value) override;
    bool Read(uint32_t offset, uint8_t& value) override;

private:
    ModuleDevice(void* library, void* device, pio_device_io_control_fn ioControl, pio_close_fn close)
        : library_(library), device_(device), ioControl_(ioControl), close_(close) {}

    void* library_;
    void* device_;
    pio_device_io_control_fn ioControl_;
    pio_close_fn close_;
};

}  // namespace vireo::portlink
