#include "DeviceOpen.h"

#include <dlfcn.h>

#include <filesystem>

#include "DeviceName.h"
#include "FileDevice.h"
#include "ModuleDevice.h"
#include "PpdevDevice.h"

namespace vireo::portlink {

std::string PortLinkFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PortLinkFolder), &info) == 0 || !info.dli_fname) return {};
    std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::unique_ptr<PortDevice> OpenPortDevice(const char* name) {
    DeviceName device = ParseDeviceName(name);
    switch (device.kind) {
        case DeviceKind::File: return FileDevice::Open(device.path);
        case DeviceKind::Ppdev: return PpdevDevice::Open(device.path);
        case DeviceKind::Module: return ModuleDevice::Open(device.path, device.options);
        case DeviceKind::Simulator: {
            // Only the copy installed with this library: never one found on the library path.
            std::string folder = PortLinkFolder();
            if (folder.empty()) return nullptr;
            return ModuleDevice::Open((std::filesystem::path(folder) / device.path).string(), device.options);
        }
    }
    return nullptr;
}

}  // namespace vireo::portlink
