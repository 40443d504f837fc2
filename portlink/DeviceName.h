// What VIREO_PORT_DEVICE names: a file or character device, a ppdev port, a driver module, or the
// simulated instrument.
#pragma once

#include <optional>
#include <string>

namespace vireo::portlink {

enum class DeviceKind {
    File,       // one pread/pwrite at 0x378 + offset per request (/dev/port, or a plain file)
    Ppdev,      // the kernel's parallel port driver, /dev/parportN
    Module,     // a driver module, PATH.so[:OPTIONS]
    Simulator,  // libvireosim.so from the folder of libportlink.so, sim[:OPTIONS]
};

struct DeviceName {
    DeviceKind kind = DeviceKind::File;
    std::string path;                    // the file, port or module; the module's file name for Simulator
    std::optional<std::string> options;  // the text after the colon; none without a colon
};

inline constexpr const char* DEFAULT_PORT_DEVICE = "/dev/port";
inline constexpr const char* SIMULATOR_MODULE = "libvireosim.so";

// `name` may be null or empty: both mean the default, /dev/port.
DeviceName ParseDeviceName(const char* name);

}  // namespace vireo::portlink
