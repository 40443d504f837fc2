/*
 * Runs the whole wizard against the in-memory system and dialog and checks what it asked for, what
 * it told the user and what it left behind. A run first looks for an existing device, then takes
 * the INF path from the edit field or from drvpath.txt, checks that the INF exists, opens and
 * searches it, creates and registers the device, and at last installs the driver. A failing step
 * ends the run with the wizard still open; success or an existing device closes it. Browsing only
 * fills in the path.
 */
#include <functional>

#include "InstalledDevice.h"
#include "WizardFixture.h"

namespace drvwiz::test {
namespace {

TEST_F(WizardTest, InstallsTheDriverFromTheFolderThatDrvPathNames) {
    wizard.InstallDriver();

    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(setup.openedInfs, std::vector<std::string>{DRIVER_INF});
    EXPECT_EQ(setup.createdListClasses, std::vector<Guid>{PORT_CLASS_GUID});
    // The device is named after the INF's class, not after its hardware id.
    EXPECT_EQ(setup.createdDeviceNames, std::vector<std::string>{"Ports"});
    // The id field was left empty, so root\portio comes from the INF. The property is a list: 11
    // characters, the zero that ends the id and the zero that ends the list, 13 bytes in all.
    EXPECT_EQ(setup.hardwareIdProperties, std::vector<std::string>{"root\\portio\0\0"s});
    using Update = std::pair<std::string, std::string>;
    EXPECT_EQ(setup.driverUpdates, (std::vector<Update>{{"root\\portio", DRIVER_INF}}));
    EXPECT_EQ(setup.removals, 0);
    EXPECT_TRUE(FindInstalledDevice(setup, PORT_HARDWARE_ID));
    EXPECT_TRUE(setup.AllReleased());
    // The path from drvpath.txt is not written back: the next run reads the file again.
    EXPECT_EQ(host.editTexts[IDC_INF_PATH], "");
}

TEST_F(WizardTest, ExistingDeviceInAnyLetterCaseClosesTheWizardAtOnce) {
    // Neither the second position nor the letter case may hide the device. After the match nothing
    // is opened, not even drvpath.txt.
    setup.devices = {{.hardwareIds = "ACPI\\PNP0401\0*PNP0401\0\0"s}, {.hardwareIds = "Root\\PortIO\0\0"s}};

    wizard.InstallDriver();

    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(setup.openedFiles.empty());
    EXPECT_TRUE(setup.openedInfs.empty());
    EXPECT_TRUE(setup.createdListClasses.empty());
    EXPECT_TRUE(setup.AllReleased());
}

TEST_F(WizardTest, DrvPathContentGivesTheInfPath) {
    struct Case {
        const char* name;
        std::string content;
        std::string infPath;  // empty: no path can be formed
    };
    // 97 letters, a backslash, CR and LF make exactly 100 bytes, the most that counts. The last
    // two bytes are dropped as the line end, which leaves 98 characters to put before genport.inf.
    const std::string longFolder(97, 'x');
    const Case cases[] = {
        {"folder, backslash, CR, LF", "D:\\Drv\\\r\n", "D:\\Drv\\genport.inf"},
        {"only the first 100 bytes count", longFolder + "\\\r\nD:\\ignored\\\r\n",
         longFolder + "\\genport.inf"},
        {"three bytes: the root folder", "\\\r\n", "\\genport.inf"},
        {"two bytes", "\r\n", ""},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own system and dialog, so messages and records do not add up over the
        // cases; the fixture only supplies the path of drvpath.txt.
        FakeSetup system;
        FakeHost dialog;
        WizardDialog run(system, dialog);
        system.files[DrvPathFile()] = c.content;

        run.InstallDriver();

        // Dropping two bytes from a three-byte file leaves a lone backslash and so a path; two
        // bytes or none leave nothing, and no lookup is tried.
        if (c.infPath.empty()) {
            EXPECT_EQ(dialog.messages, std::vector<std::string>{MSG_NO_INF_PATH});
            EXPECT_TRUE(system.existenceChecks.empty());
        } else {
            EXPECT_EQ(dialog.messages, std::vector<std::string>{MSG_INF_NOT_FOUND});
            EXPECT_EQ(system.existenceChecks, std::vector<std::string>{c.infPath});
        }
        EXPECT_EQ(system.openedFiles, std::vector<std::string>{DrvPathFile()});
        EXPECT_TRUE(system.openedInfs.empty());
        EXPECT_TRUE(system.AllReleased());
        EXPECT_FALSE(dialog.closed);
    }
}

TEST_F(WizardTest, MissingDrvPathIsCreatedEmptyAndAsksForTheInf) {
    setup.files.erase(DrvPathFile());

    wizard.InstallDriver();

    EXPECT_EQ(host.messages, std::vector<std::string>{"请输入INF文件！"});
    // Opening the missing file creates it empty, and an empty drvpath.txt gives no path, hence the
    // same request as for a file that is too short.
    EXPECT_EQ(setup.files.at(DrvPathFile()), "");
    EXPECT_TRUE(setup.AllReleased());
    EXPECT_FALSE(host.closed);
}

TEST_F(WizardTest, UnopenableDrvPathSaysSoAndAsksForTheInf) {
    setup.refuseFileOpen = true;

    wizard.InstallDriver();

    EXPECT_EQ(host.messages, (std::vector<std::string>{"Get Path Fails", "请输入INF文件！"}));
    EXPECT_TRUE(setup.existenceChecks.empty());
    EXPECT_FALSE(host.closed);
}

TEST_F(WizardTest, MissingInfIsNotFound) {
    // Only the file goes; the INF stays known to the setup functions, so an attempt to open it
    // would show up in openedInfs.
    setup.files.erase(DRIVER_INF);

    wizard.InstallDriver();

    EXPECT_EQ(host.messages, std::vector<std::string>{"INF File not found!"});
    EXPECT_TRUE(setup.openedInfs.empty());
    EXPECT_FALSE(host.closed);
}

TEST_F(WizardTest, TypedInfPathIsUsedWithoutDrvPath) {
    const std::string typed = "E:\\genport.inf";
    setup.AddInf(typed, PortIoInf());
    // A path in the edit field takes precedence: drvpath.txt still names a good folder here but is
    // never opened.
    host.editTexts[IDC_INF_PATH] = typed;

    wizard.InstallDriver();

    EXPECT_TRUE(setup.openedFiles.empty());
    EXPECT_EQ(setup.openedInfs, std::vector<std::string>{typed});
    ASSERT_EQ(setup.driverUpdates.size(), 1u);
    EXPECT_EQ(setup.driverUpdates[0].second, typed);
    EXPECT_TRUE(host.closed);
}

TEST_F(WizardTest, EveryRunReadsDrvPathAgain) {
    setup.files[DrvPathFile()] = "C:\\Old\\\r\n";
    wizard.InstallDriver();
    ASSERT_EQ(host.messages, std::vector<std::string>{MSG_INF_NOT_FOUND});

    setup.files[DrvPathFile()] = DRIVER_FOLDER + "\\\r\n";
    wizard.InstallDriver();

    // The count is still one, so the second run, which read the corrected file, added no message.
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(setup.openedInfs, std::vector<std::string>{DRIVER_INF});
    EXPECT_TRUE(host.closed);
}

TEST_F(WizardTest, EmptyHardwareIdInstallsTheFirstIdOfTheFirstModelLine) {
    FakeInf inf = PortIoInf();
    inf.sections["Vireo.Models"] = {
        {"Vireo Port I/O Driver", "PortIo_Inst", "root\\vireoport", "root\\portio"},
        {"Vireo Port I/O Driver (old)", "PortIo_Inst", "root\\portio"}};
    setup.AddInf(DRIVER_INF, inf);

    wizard.InstallDriver();

    EXPECT_EQ(setup.hardwareIdProperties, std::vector<std::string>{"root\\vireoport\0\0"s});
    ASSERT_EQ(setup.driverUpdates.size(), 1u);
    EXPECT_EQ(setup.driverUpdates[0].first, "root\\vireoport");
    EXPECT_TRUE(host.closed);
}

// Every failed step is reported under its own name and leaves no device, set or INF behind.
TEST_F(WizardTest, FailedStepIsReportedAndCleanedUp) {
    struct Case {
        const char* name;
        std::function<void(FakeSetup&)> fail;
        std::string message;
        // How often the device must be removed again: 1 only if it had been registered before the
        // step failed.
        int removals;
    };
    const Case cases[] = {
        {"INF does not open", [](FakeSetup& s) { s.openInfError = 0xE0000100; },
         "Error E0000100 in SetupOpenInfFile: ERROR_WRONG_INF_STYLE\n", 0},
        {"INF class unreadable", [](FakeSetup& s) { s.infs.at(DRIVER_INF).classError = 0xE0000204; },
         "Error E0000204 in SetupOpenInfFile: ERROR_KEY_DOES_NOT_EXIST\n", 0},
        {"first manufacturer lacks the device, a later one lists it",
         [](FakeSetup& s) {
             // Vireo still lists the device, but the search ends with the first manufacturer,
             // Acme. That gives 259, for which this system has a text, hence the decimal form of
             // the message.
             InfSections& sections = s.infs.at(DRIVER_INF).sections;
             sections["Manufacturer"] = {{"Acme", "Acme.Models"}, {"Vireo", "Vireo.Models"}};
             sections["Acme.Models"] = {{"Acme Printer Port", "Acme_Inst", "ACME\\LPT"}};
         },
         "Error 259 in search for specified device: No more data is available.\r\n\n", 0},
        {"device set refused", [](FakeSetup& s) { s.createListError = 0xE0000206; },
         "Error E0000206 in SetupDiCreateDeviceInfoList: ERROR_INVALID_CLASS\n", 0},
        {"device element refused", [](FakeSetup& s) { s.createInfoError = 0xE0000205; },
         "Error E0000205 in SetupDiCreateDeviceInfo or SetupDiSetDeviceRegistryProperty: "
         "ERROR_INVALID_DEVINST_NAME\n",
         0},
        {"hardware id refused", [](FakeSetup& s) { s.setPropertyError = 0xE0000209; },
         "Error E0000209 in SetupDiCreateDeviceInfo or SetupDiSetDeviceRegistryProperty: "
         "ERROR_INVALID_REG_PROPERTY\n",
         0},
        {"registration refused", [](FakeSetup& s) { s.registerError = 0xE0000207; },
         "Error E0000207 in SetupDiCallClassInstaller(DIF_REGISTERDEVICE): ERROR_DEVINST_ALREADY_EXISTS\n",
         0},
        {"driver installation fails after registration",
         [](FakeSetup& s) {
             // By now the device is registered, so the clean-up has to remove it again.
             s.updateDriverError = 5;
             s.systemTexts[5] = "Access is denied.\r\n";
         },
         "Error 5 in UpdateDriverForPlugAndPlayDevices: Access is denied.\r\n\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSetup system;
        FakeHost dialog;
        WizardDialog run(system, dialog);
        system.files[DrvPathFile()] = DRIVER_FOLDER + "\\\r\n";
        system.AddInf(DRIVER_INF, PortIoInf());
        system.systemTexts[ERROR_NO_MORE_ITEMS_CODE] = "No more data is available.\r\n";
        // Named, so that the search cannot settle for the first id it meets.
        dialog.editTexts[IDC_HARDWARE_ID] = PORT_HARDWARE_ID;
        // Runs last, because some failures edit the INF or the texts prepared above, and infs.at
        // needs the INF to be there.
        c.fail(system);

        run.InstallDriver();

        EXPECT_EQ(dialog.messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(dialog.closed);
        EXPECT_EQ(system.removals, c.removals);
        // A device left behind could make the next run close as if the driver were installed.
        EXPECT_TRUE(system.devices.empty());
        EXPECT_TRUE(system.AllReleased());
    }
}

TEST_F(WizardTest, BrowseSetsTheInfPathOnlyOnOk) {
    wizard.BrowseInfFile();
    ASSERT_EQ(host.fileRequests.size(), 1u);
    EXPECT_EQ(host.fileRequests[0].defaultExtension, "INF");
    EXPECT_EQ(host.fileRequests[0].initialFileName, "*.INF");
    EXPECT_EQ(host.fileRequests[0].filter, "INF文件(*.INF)|*.INF|");
    EXPECT_TRUE(host.fileRequests[0].hideReadOnly);
    EXPECT_EQ(wizard.infPath, "");
    // Cancel must leave both the member and the edit field alone. The check uses contains because
    // reading with operator[] would create the entry.
    EXPECT_FALSE(host.editTexts.contains(IDC_INF_PATH));

    host.fileChoice = "F:\\drivers\\genport.inf";
    wizard.BrowseInfFile();
    EXPECT_EQ(wizard.infPath, "F:\\drivers\\genport.inf");
    EXPECT_EQ(host.editTexts[IDC_INF_PATH], "F:\\drivers\\genport.inf");
}

}  // namespace
}  // namespace drvwiz::test
