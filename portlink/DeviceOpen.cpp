/*
 * Turns a device name into an open device: the parsed kind selects the class to open, and a failed
 * open comes back as an empty optional.
 */
#include "DeviceOpen.h"

#include <dlfcn.h>

#include <filesystem>

#include "DeviceName.h"

namespace vireo::portlink {

static_assert(PortDevice<FileDevice> && PortDevice<PpdevDevice> && PortDevice<ModuleDevice>);

namespace {

template <typename Device>
std::optional<OpenDevice> Opened(std::unique_ptr<Device> device) {
    // Stopping null here keeps the variant free of null pointers.
    if (!device) return std::nullopt;
    return OpenDevice(std::move(device));
}

}  // namespace

std::string PortLinkFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PortLinkFolder), &info) == 0 || !info.dli_fname) return {};
    std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    // A bare file name has no parent path; "." keeps that case distinct from the empty result that
    // means failure.
    return folder.empty() ? std::string(".") : folder.string();
}

std::optional<OpenDevice> OpenPortDevice(const char* name) {
    DeviceName device = ParseDeviceName(name);
    switch (device.kind) {
        case DeviceKind::File: return Opened(FileDevice::Open(device.path));
        case DeviceKind::Ppdev: return Opened(PpdevDevice::Open(device.path));
        case DeviceKind::Module: return Opened(ModuleDevice::Open(device.path, device.options));
        case DeviceKind::Simulator: {
            // Only the copy installed with this library: never one found on the library path.
            std::string folder = PortLinkFolder();
            // Without a folder the path would be a bare file name, which dlopen looks up on the
            // library search path.
            if (folder.empty()) return std::nullopt;
            std::string path = (std::filesystem::path(folder) / device.path).string();
            return Opened(ModuleDevice::Open(path, device.options));
        }
    }
    return std::nullopt;
}

}  // namespace vireo::portlink
