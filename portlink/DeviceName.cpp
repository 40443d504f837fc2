#include "DeviceName.h"

#include <string_view>

namespace vireo::portlink {

namespace {

constexpr std::string_view SIMULATOR_NAME = "sim";
constexpr std::string_view MODULE_SUFFIX = ".so";
constexpr std::string_view PPDEV_STEM = "parport";
constexpr char OPTIONS_SEPARATOR = ':';

// The end of the first ".so" that ends the name or is followed by the options, or npos. Earlier
// ".so" inside a folder name ("/opt/a.so.d/x.so") does not count.
size_t ModulePathEnd(std::string_view name) {
    for (size_t at = name.find(MODULE_SUFFIX); at != std::string_view::npos;
         at = name.find(MODULE_SUFFIX, at + 1)) {
        size_t end = at + MODULE_SUFFIX.size();
        if (end == name.size() || name[end] == OPTIONS_SEPARATOR) return end;
    }
    return std::string_view::npos;
}

// A path whose last component is "parport" followed by the port number.
bool IsPpdevPath(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.starts_with(PPDEV_STEM) || last.size() == PPDEV_STEM.size()) return false;
    for (char c : last.substr(PPDEV_STEM.size())) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<std::string> OptionsAfter(std::string_view name, size_t end) {
    if (end >= name.size()) return std::nullopt;
    return std::string(name.substr(end + 1));
}

}  // namespace

DeviceName ParseDeviceName(const char* text) {
    std::string_view name = text && *text ? text : DEFAULT_PORT_DEVICE;
    DeviceName device;
    if (name == SIMULATOR_NAME ||
        (name.starts_with(SIMULATOR_NAME) && name[SIMULATOR_NAME.size()] == OPTIONS_SEPARATOR)) {
        device.kind = DeviceKind::Simulator;
        device.path = SIMULATOR_MODULE;
        device.options = OptionsAfter(name, SIMULATOR_NAME.size());
    } else if (size_t end = ModulePathEnd(name); end != std::string_view::npos) {
        device.kind = DeviceKind::Module;
        device.path = std::string(name.substr(0, end));
        device.options = OptionsAfter(name, end);
    } else {
        device.kind = IsPpdevPath(name) ? DeviceKind::Ppdev : DeviceKind::File;
        device.path = std::string(name);
    }
    return device;
}

}  // namespace vireo::portlink
