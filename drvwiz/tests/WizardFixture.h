// A Windows system prepared the way the wizard meets it on a fresh machine: drvpath.txt names the
// folder of the driver files, and that folder holds genport.inf for the port I/O device.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "DrvwizResources.h"
#include "FakeSetup.h"
#include "WizardDialog.h"

namespace drvwiz::test {

using namespace std::string_literals;

inline const Guid PORT_CLASS_GUID{
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
inline const std::string DRIVER_FOLDER = "C:\\Program Files\\Vireo\\Driver";
inline const std::string DRIVER_INF = DRIVER_FOLDER + "\\genport.inf";

inline FakeInf PortIoInf() {
    return FakeInf{
        .className = "Ports",
        .classGuid = PORT_CLASS_GUID,
        .sections = {{"Manufacturer", {{"Vireo", "Vireo.Models"}}},
                     {"Vireo.Models", {{"Vireo Port I/O Driver", "PortIo_Inst", "root\\portio"}}}},
        .classError = SETUP_OK,
    };
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup.files[DrvPathFile()] = DRIVER_FOLDER + "\\\r\n";
        setup.AddInf(DRIVER_INF, PortIoInf());
        setup.systemTexts[ERROR_NO_MORE_ITEMS_CODE] = "No more data is available.\r\n";
    }

    std::string DrvPathFile() const { return setup.systemDirectory + "\\drvpath.txt"; }

    FakeSetup setup;
    FakeHost host;
    WizardDialog wizard{setup, host};
};

}  // namespace drvwiz::test
