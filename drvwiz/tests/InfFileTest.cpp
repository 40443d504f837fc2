/*
 * Checks how an INF path becomes an open INF and how a device is then looked up in it, against an
 * in-memory system. OpenInf fills an InfFile with handle, path, class name and class GUID;
 * SearchInf reads that InfFile and a wanted hardware id and writes its result back into the
 * DeviceSearch. An InfFile must therefore be opened before it is searched, and the tests close its
 * handle themselves.
 */
#include <gtest/gtest.h>

#include "FakeSetup.h"
#include "InfFile.h"
#include "WizardFixture.h"

namespace drvwiz::test {
namespace {

TEST(OpenInfTest, QuotesAndBareNames) {
    struct Case {
        const char* name;
        std::string given;
        std::string opened;
    };
    const Case cases[] = {
        {"full path", "C:\\Drv\\genport.inf", "C:\\Drv\\genport.inf"},
        {"quoted path", "\"C:\\Drv\\genport.inf\"", "C:\\Drv\\genport.inf"},
        {"bare name opens in the current folder", "genport.inf", ".\\genport.inf"},
        {"quoted bare name", "\"genport.inf\"", ".\\genport.inf"},
        {"lone quote", "\"", ".\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSetup setup;
        // The INF is registered only under the path OpenInf should arrive at, so a wrong rewrite
        // of the given text would not open.
        setup.AddInf(c.opened, PortIoInf());
        InfFile inf;

        EXPECT_EQ(OpenInf(setup, c.given, inf), SETUP_OK);

        EXPECT_EQ(setup.openedInfs, std::vector<std::string>{c.opened});
        EXPECT_EQ(inf.path, c.opened);
        EXPECT_EQ(inf.className, "Ports");
        EXPECT_EQ(inf.classGuid, PORT_CLASS_GUID);
        EXPECT_NE(inf.handle, InfHandle::Invalid);
        setup.CloseInfFile(inf.handle);
    }
}

TEST(OpenInfTest, ZeroClassGuidIsLookedUpByClassName) {
    FakeSetup setup;
    FakeInf declared = PortIoInf();
    // An INF may name its class without giving a GUID, which shows as an all-zero GUID; the lookup
    // by name, here Ports, then has to supply it.
    declared.classGuid = Guid{};
    setup.AddInf(DRIVER_INF, declared);
    setup.classGuidsByName["Ports"] = PORT_CLASS_GUID;
    InfFile inf;

    ASSERT_EQ(OpenInf(setup, DRIVER_INF, inf), SETUP_OK);
    EXPECT_EQ(inf.classGuid, PORT_CLASS_GUID);
    setup.CloseInfFile(inf.handle);
}

TEST(OpenInfTest, FailuresReturnTheSystemsCode) {
    FakeSetup setup;
    InfFile missing;
    // No INF is registered yet, so the open itself fails and there is no handle to close.
    EXPECT_EQ(OpenInf(setup, DRIVER_INF, missing), ERROR_FILE_NOT_FOUND_CODE);
    EXPECT_EQ(missing.handle, InfHandle::Invalid);

    // The second failure comes one step later: the INF opens but its class cannot be read, so an
    // error code is returned along with a valid handle.
    FakeInf classless = PortIoInf();
    classless.classError = 0xE0000204;
    setup.AddInf(DRIVER_INF, classless);
    InfFile open;
    EXPECT_EQ(OpenInf(setup, DRIVER_INF, open), 0xE0000204u);
    // Still open: closing it is the caller's clean-up.
    EXPECT_NE(open.handle, InfHandle::Invalid);
    setup.CloseInfFile(open.handle);
}

TEST(SearchInfTest, FirstManufacturersModels) {
    // Only Acme's models are reachable, so root\portio under Vireo ends in the no-more-items code.
    // In a model line the key is the description, field 1 the install section, and the ids start
    // at field 2: *PNP0400 is field 3 of the first line.
    const InfSections twoMakers{
        {"Manufacturer", {{"Acme", "Acme.Models"}, {"Vireo", "Vireo.Models"}}},
        {"Acme.Models",
         {{"Acme Printer Port", "Acme_Inst", "ACME\\LPT", "*PNP0400"},
          {"Acme Spare", "Acme_Spare", "ACME\\SPARE"}}},
        {"Vireo.Models", {{"Vireo Port I/O Driver", "PortIo_Inst", "root\\portio"}}},
    };
    // The first model line stops at field 1, before any id. An empty wanted id settles for it,
    // while root\portio goes on to the second line.
    const InfSections idless{
        {"Manufacturer", {{"Vireo", "Vireo.Models"}}},
        {"Vireo.Models",
         {{"Vireo Placeholder", "Placeholder_Inst"}, {"Vireo Port", "PortIo_Inst", "root\\portio"}}},
    };
    struct Case {
        const char* name;
        InfSections sections;
        std::string wanted;
        SetupError error;
        std::string foundId;
        std::string description;
    };
    const Case cases[] = {
        {"a later manufacturer is never searched", twoMakers, "root\\portio", ERROR_NO_MORE_ITEMS_CODE, "",
         ""},
        {"empty id takes the first id of the first line", twoMakers, "", SETUP_OK, "ACME\\LPT",
         "Acme Printer Port"},
        {"compatible id matches", twoMakers, "*PNP0400", SETUP_OK, "*PNP0400", "Acme Printer Port"},
        {"id on a later line", twoMakers, "ACME\\SPARE", SETUP_OK, "ACME\\SPARE", "Acme Spare"},
        {"ids compare with letter case", twoMakers, "acme\\lpt", ERROR_NO_MORE_ITEMS_CODE, "", ""},
        {"a line without ids has one empty id", idless, "", SETUP_OK, "", "Vireo Placeholder"},
        {"a line without ids is passed over", idless, "root\\portio", SETUP_OK, "root\\portio", "Vireo Port"},
        {"no manufacturer section",
         {{"Vireo.Models", {{"Vireo Port", "PortIo_Inst", "root\\portio"}}}},
         "root\\portio",
         ERROR_SECTION_NOT_FOUND_CODE,
         "",
         ""},
        {"manufacturer line names no models section",
         {{"Manufacturer", {{"Vireo"}}}},
         "root\\portio",
         ERROR_INVALID_PARAMETER_CODE,
         "",
         ""},
        {"models section missing",
         {{"Manufacturer", {{"Vireo", "Vireo.Models"}}}},
         "root\\portio",
         ERROR_SECTION_NOT_FOUND_CODE,
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSetup setup;
        FakeInf declared = PortIoInf();
        declared.sections = c.sections;
        setup.AddInf(DRIVER_INF, declared);
        InfFile inf;
        ASSERT_EQ(OpenInf(setup, DRIVER_INF, inf), SETUP_OK);
        DeviceSearch search;
        // hardwareId is both input and output: an empty request is replaced by the id that was
        // found, such as ACME\LPT in the second case.
        search.hardwareId = c.wanted;

        EXPECT_EQ(SearchInf(setup, inf, search), c.error);

        EXPECT_EQ(search.found, c.error == SETUP_OK);
        if (c.error == SETUP_OK) {
            EXPECT_EQ(search.hardwareId, c.foundId);
            EXPECT_EQ(search.description, c.description);
        }
        setup.CloseInfFile(inf.handle);
    }
}

}  // namespace
}  // namespace drvwiz::test
