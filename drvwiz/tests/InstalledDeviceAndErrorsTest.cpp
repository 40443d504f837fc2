/*
 * Checks two independent helpers on the in-memory system. FindInstalledDevice looks for one id in
 * the zero-separated hardware id lists of the devices, ignoring letter case. ReportSetupError
 * turns the name of a failed call and its code into one message for the host; the wording depends
 * on whether the system has a text for the code and, failing that, whether the code has a known
 * name.
 */
#include <gtest/gtest.h>

#include "FakeSetup.h"
#include "InstalledDevice.h"
#include "SetupErrors.h"

namespace drvwiz::test {
namespace {

using namespace std::string_literals;

TEST(FindInstalledDeviceTest, HardwareIdLists) {
    struct Case {
        const char* name;
        FakeDevice device;
        bool found;
    };
    // The s suffix keeps the embedded zeros, which a plain C string would cut at the first one. An
    // empty string ends the list, so root\portio behind two zeros is not seen; without a
    // terminator the 11 returned bytes are the limit.
    const Case cases[] = {
        {"exact", {.hardwareIds = "root\\portio\0\0"s}, true},
        {"upper case", {.hardwareIds = "ROOT\\PORTIO\0\0"s}, true},
        {"mixed case after another id", {.hardwareIds = "ACPI\\PNP0401\0Root\\PortIo\0\0"s}, true},
        {"no terminator: the list ends at the returned length", {.hardwareIds = "root\\portio"s}, true},
        {"a prefix of the id", {.hardwareIds = "root\\port\0\0"s}, false},
        {"a longer id", {.hardwareIds = "root\\portio2\0\0"s}, false},
        {"after the empty string that ends the list",
         {.hardwareIds = "ACPI\\PNP0401\0\0root\\portio\0\0"s},
         false},
        {"device without hardware ids", {.hardwareIds = {}, .hasHardwareIds = false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSetup setup;
        // The other device comes first, so a match shows that the search goes on past a device
        // that does not fit.
        setup.devices = {{.hardwareIds = "PCI\\VEN_8086\0\0"s}, c.device};

        EXPECT_EQ(FindInstalledDevice(setup, "root\\portio"), c.found);
        EXPECT_TRUE(setup.AllReleased());
    }
}

TEST(FindInstalledDeviceTest, RefusedEnumerationFindsNothing) {
    FakeSetup setup;
    setup.devices = {{.hardwareIds = "root\\portio\0\0"s}};
    setup.refuseDeviceEnumeration = true;

    EXPECT_FALSE(FindInstalledDevice(setup, "root\\portio"));
}

TEST(ReportSetupErrorTest, ThreeMessageForms) {
    struct Case {
        const char* name;
        SetupError code;
        const char* systemText;  // nullptr: the system has none
        std::string message;
    };
    // With a system text the code is printed as a signed 32-bit number: 0xE000020B is 3758096907,
    // and less 4294967296 that is -536870389. Without one it is printed as eight hex digits, so
    // 0x1F becomes 0000001F.
    const Case cases[] = {
        {"system text, code as signed decimal", 0xE000020B, "The device instance does not exist.\r\n",
         "Error -536870389 in SetupOpenInfFile: The device instance does not exist.\r\n\n"},
        {"system text, small code", 5, "Access is denied.\r\n",
         "Error 5 in SetupOpenInfFile: Access is denied.\r\n\n"},
        {"no text, named code in hex", 0xE000020B, nullptr,
         "Error E000020B in SetupOpenInfFile: ERROR_NO_SUCH_DEVINST\n"},
        {"the first of two names wins", 0xE000021A, nullptr,
         "Error E000021A in SetupOpenInfFile: ERROR_NO_DEFAULT_DEVICE_INTERFACE\n"},
        {"the last entry", 0xE0001000, nullptr, "Error E0001000 in SetupOpenInfFile: ERROR_NOT_INSTALLED\n"},
        {"no text, no name", 0xE0000300, nullptr, "Error E0000300 in SetupOpenInfFile\n"},
        {"small code without text, eight digits", 0x1F, nullptr, "Error 0000001F in SetupOpenInfFile\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSetup setup;
        FakeHost host;
        if (c.systemText) setup.systemTexts[c.code] = c.systemText;

        ReportSetupError(setup, host, "SetupOpenInfFile", c.code);

        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace drvwiz::test
