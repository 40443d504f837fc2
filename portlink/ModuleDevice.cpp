/*
 * Loads a driver module and opens its device, with the resulting object owning both until it is
 * destroyed.
 */
#include "ModuleDevice.h"

#include <dlfcn.h>

namespace vireo::portlink {

std::unique_ptr<ModuleDevice> ModuleDevice::Open(const std::string& path,
                                                 const std::optional<std::string>& options) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto open = reinterpret_cast<pio_open_fn>(dlsym(library, "pio_open"));
    auto ioControl = reinterpret_cast<pio_device_io_control_fn>(dlsym(library, "pio_device_io_control"));
    auto close = reinterpret_cast<pio_close_fn>(dlsym(library, "pio_close"));
    // The device is opened only once all three functions are found, so an open device can also be
    // closed.
    void* device = open && ioControl && close ? open(options ? options->c_str() : nullptr) : nullptr;
    if (!device) {
        dlclose(library);
        return nullptr;
    }
    return std::unique_ptr<ModuleDevice>(new ModuleDevice(library, device, ioControl, close));
}

ModuleDevice::~ModuleDevice() {
    // close_ points into the library, so it must run before the unload.
    close_(device_);
    dlclose(library_);
}

}  // namespace vireo::portlink
