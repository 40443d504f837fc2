// Opens the device that stands in for the port I/O driver, chosen by its name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "FileDevice.h"
#include "ModuleDevice.h"
#include "PpdevDevice.h"

namespace vireo::portlink {

inline constexpr const char* PORT_DEVICE_VARIABLE = "VIREO_PORT_DEVICE";

// One open stand-in; never holds a null pointer.
using OpenDevice =
    std::variant<std::unique_ptr<FileDevice>, std::unique_ptr<PpdevDevice>, std::unique_ptr<ModuleDevice>>;

// `name` as VIREO_PORT_DEVICE gives it (null or empty: /dev/port). Empty when the device cannot be
// opened.
std::optional<OpenDevice> OpenPortDevice(const char* name);

// The folder of the binary that holds this code (libportlink.so), where the simulated instrument
// is installed beside it; empty when the system cannot say.
std::string PortLinkFolder();

}  // namespace vireo::portlink
