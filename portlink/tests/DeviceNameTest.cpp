/*
 * Feeds ParseDeviceName a table of device names and checks the three parts of each result: the
 * kind of device, the path to open and the options, if any. Near misses sit beside the matches, so
 * /dev/parport0 is a Ppdev device while /dev/parport and /dev/parportx are plain files.
 */
#include <gtest/gtest.h>

#include "DeviceName.h"

namespace vireo::portlink::test {

TEST(DeviceName, ChoosesTheStandInAndSplitsOffTheOptions) {
    using K = DeviceKind;
    struct Case {
        const char* name;
        K kind;
        const char* path;
        // Absent and empty differ: "sim" gives no options, "sim:" gives an empty string.
        std::optional<std::string> options;
    };
    // A .so ends the path only before a colon or at the end of the name: /opt/a.so.d/x.so:o=1
    // passes over the folder's .so, and /opt/x.so:a.so:b splits at the first colon.
    const Case cases[] = {
        {nullptr, K::File, "/dev/port", std::nullopt},
        {"", K::File, "/dev/port", std::nullopt},
        {"/dev/port", K::File, "/dev/port", std::nullopt},
        {"/tmp/port.img", K::File, "/tmp/port.img", std::nullopt},
        {"/dev/parport0", K::Ppdev, "/dev/parport0", std::nullopt},
        {"/dev/parport12", K::Ppdev, "/dev/parport12", std::nullopt},
        {"/dev/parport", K::File, "/dev/parport", std::nullopt},
        {"/dev/parportx", K::File, "/dev/parportx", std::nullopt},
        {"/home/parport0/port", K::File, "/home/parport0/port", std::nullopt},
        {"sim", K::Simulator, "libvireosim.so", std::nullopt},
        {"sim:", K::Simulator, "libvireosim.so", ""},
        {"sim:seed=1,a=sine:1000", K::Simulator, "libvireosim.so", "seed=1,a=sine:1000"},
        {"simulator", K::File, "simulator", std::nullopt},
        {"/opt/x.so", K::Module, "/opt/x.so", std::nullopt},
        {"rel.so:fault=absent", K::Module, "rel.so", "fault=absent"},
        {"/opt/x.so:", K::Module, "/opt/x.so", ""},
        {"/opt/a.so.d/x.so:o=1", K::Module, "/opt/a.so.d/x.so", "o=1"},
        {"/opt/x.so:a.so:b", K::Module, "/opt/x.so", "a.so:b"},
        {"/opt/x.sox", K::File, "/opt/x.sox", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        DeviceName device = ParseDeviceName(c.name);
        EXPECT_EQ(device.kind, c.kind);
        EXPECT_EQ(device.path, c.path);
        EXPECT_EQ(device.options, c.options);
    }
}

}  // namespace vireo::portlink::test
