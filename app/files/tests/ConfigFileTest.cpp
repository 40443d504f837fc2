#include <sys/stat.h>

#include "FileTestSupport.h"
#include "StateFixture.h"
#include "common/Messages.h"
#include "files/ConfigFile.h"

namespace vireo::test {

class ConfigFileTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override { SetMessageHandler(nullptr); }

    std::string Path() const { return folder / CONFIG_FILE_NAME; }

    TempFolder folder;
    std::vector<std::string> messages;
};

TEST_F(ConfigFileTest, LoadReadsTheLinesInFileOrder) {
    // The reader cases of the format, one per line; the two position gains come last.
    WriteBytes(Path(), " 120 \r\n121\r\n  122.5\r\nabc\r\n1 2 7\r\n300\r\n\t-4\t\r\n2.5e1\r\n 1 \r\n");
    EXPECT_TRUE(LoadConfig(Path()));
    EXPECT_EQ(s.calOffsetA, 120);
    EXPECT_EQ(s.calGainA, 121);
    EXPECT_EQ(s.vposOffsetA, 122);
    EXPECT_EQ(s.calOffsetB, 0);
    EXPECT_EQ(s.calGainB, 127);
    EXPECT_EQ(s.vposOffsetB, 300);  // accepted here; the calibration window is what refuses it
    EXPECT_EQ(s.vposGainA, -4);
    EXPECT_EQ(s.vposGainB, 25);
    EXPECT_EQ(s.calibrationStored, 1);
}

TEST_F(ConfigFileTest, AnUnusableFileKeepsTheDefaults) {
    std::filesystem::create_directory(folder / "folder");
    WriteBytes(folder / "short.ini", " 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n 8 \r\n");
    WriteBytes(folder / "locked.ini", std::string(9, '\n'));
    chmod((folder / "locked.ini").c_str(), 0);
    ObeyFilePermissions obey;
    for (const char* name : {"missing.ini", "folder", "short.ini", "locked.ini"}) {
        s.calibrationStored = 1;
        EXPECT_FALSE(LoadConfig(folder / name)) << name;
        EXPECT_EQ(s.calibrationStored, 0) << name;
        EXPECT_EQ(s.calOffsetA, 127) << name;
        EXPECT_EQ(s.vposOffsetB, 127) << name;
        EXPECT_EQ(s.vposGainA, 0) << name;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigFileTest, SaveWritesTheValuesAndMarksTheCalibrationStored) {
    s.calOffsetA = 1, s.calGainA = 2, s.vposOffsetA = 3, s.calOffsetB = 4, s.calGainB = 5;
    s.vposOffsetB = 6, s.vposGainA = 7, s.vposGainB = -8;
    s.calibrationStored = 0;
    std::string error;
    ASSERT_TRUE(SaveConfig(error, Path())) << error;
    EXPECT_EQ(ReadBytes(Path()), " 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n-8 \r\n 1 \r\n");

    ResetState();
    InitTables();
    ASSERT_TRUE(LoadConfig(Path()));
    EXPECT_EQ(s.vposGainB, -8);
    EXPECT_EQ(s.calibrationStored, 1);
}

TEST_F(ConfigFileTest, AFailedSaveKeepsTheOldFile) {
    const std::string old = " 9 \r\n";
    WriteBytes(Path(), old);
    chmod(folder.path().c_str(), 0555);
    std::string error;
    {
        ObeyFilePermissions obey;
        EXPECT_FALSE(SaveConfig(error, Path()));
    }
    EXPECT_EQ(ReadBytes(Path()), old);
    EXPECT_EQ(error, "Permission denied");
}

}  // namespace vireo::test
