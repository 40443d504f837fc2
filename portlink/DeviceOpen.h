// Opens the device that stands in for the port I/O driver, chosen by its name.
#pragma once

#include <memory>
#include <string>

#include "PortDevice.h"

namespace vireo::portlink {

inline constexpr const char* PORT_DEVICE_VARIABLE = "VIREO_PORT_DEVICE";

// `name` as VIREO_PORT_DEVICE gives it (null or empty: /dev/port). nullptr when the device cannot
// be opened.
std::unique_ptr<PortDevice> OpenPortDevice(const char* name);

// The folder of the binary that holds this code (libportlink.so), where the simulated instrument
// is installed beside it; empty when the system cannot say.
std::string PortLinkFolder();

}  // namespace vireo::portlink
