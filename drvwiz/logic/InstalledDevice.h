// Whether the system already has a device with a given hardware id.
#pragma once

#include <span>
#include <string_view>

#include "SetupInterface.h"

namespace drvwiz {

// Size of the buffer a device's hardware-id list is read into.
inline constexpr std::uint32_t HARDWARE_ID_BUFFER_SIZE = 1024;

// True when the list (zero-terminated strings, ending at an empty string or at the end of the span)
// holds id, ignoring letter case.
bool HardwareIdListContains(std::span<const char> list, std::string_view id);

// True when a device of any class, present or not, lists id among its hardware ids. A system that
// refuses to enumerate its devices has none. The device set is always released.
bool FindInstalledDevice(SetupInterface& setup, std::string_view id);

}  // namespace drvwiz
