/*
 * Looks for a wanted hardware id by stepping through the system's devices, reading each id list
 * into one reused buffer and comparing its entries until one matches. The device set obtained at
 * the start stays open for the whole walk and is released at its single exit.
 */
#include "InstalledDevice.h"

#include <algorithm>
#include <array>

namespace drvwiz {

namespace {

// Hardware ids are ASCII; Windows compares them without regard to case.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

// An empty id is not found, since the first empty string ends the walk. An unterminated last entry
// still counts, ending with the span.
bool HardwareIdListContains(std::span<const char> list, std::string_view id) {
    std::size_t start = 0;
    while (start < list.size() && list[start] != '\0') {
        std::size_t end = start;
        while (end < list.size() && list[end] != '\0') ++end;
        if (EqualIgnoringCase(std::string_view(list.data() + start, end - start), id)) return true;
        start = end + 1;
    }
    return false;
}

bool FindInstalledDevice(SetupInterface& setup, std::string_view id) {
    const DeviceInfoSet devices = setup.GetAllClassDevices();
    if (devices == DeviceInfoSet::Invalid) return false;
    bool found = false;
    DeviceInfoData device;
    std::array<char, HARDWARE_ID_BUFFER_SIZE> buffer{};
    // A match ends the loop through its condition rather than a return, so the release below still
    // runs.
    for (std::uint32_t index = 0; !found && setup.EnumDeviceInfo(devices, index, device); ++index) {
        std::uint32_t returned = 0;
        // A device without hardware ids (or with more than the buffer holds) is not ours.
        if (!setup.GetHardwareIdProperty(devices, device, buffer, returned)) continue;
        const std::size_t length = std::min<std::size_t>(returned, buffer.size());
        found = HardwareIdListContains(std::span<const char>(buffer.data(), length), id);
    }
    setup.DestroyDeviceInfoList(devices);
    return found;
}

}  // namespace drvwiz
