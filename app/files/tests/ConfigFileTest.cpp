#include <sys/stat.h>

#include "FileTestSupport.h"
#include "StateFixture.h"
#include "common/Messages.h"
#include "files/ConfigFile.h"
#include "files/TextFiles.h"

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
    // The reader's forms, one per line; the two position gains come last.
    WriteBytes(Path(), " 120 \r\n121\r\n  122.5\r\n0\r\n1 2 7\r\n254\r\n\t-0.4\t\r\n2.5e1xyz\r\n 1 \r\n");
    std::string problem;
    EXPECT_TRUE(LoadConfig(Path(), &problem));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(s.calOffsetA, 120);
    EXPECT_EQ(s.calGainA, 121);
    EXPECT_EQ(s.vposOffsetA, 122);  // 122.5: ties to even
    EXPECT_EQ(s.calOffsetB, 0);
    EXPECT_EQ(s.calGainB, 127);
    EXPECT_EQ(s.vposOffsetB, 254);
    EXPECT_EQ(s.vposGainA, 0);
    EXPECT_EQ(s.vposGainB, 25);
    EXPECT_EQ(s.calibrationStored, 1);
}

TEST_F(ConfigFileTest, AFileWhoseValuesTheInstrumentCannotTakeIsReportedAndNotUsed) {
    const std::string good = " 120 \r\n 121 \r\n 122 \r\n 123 \r\n 124 \r\n 125 \r\n 126 \r\n 3 \r\n 1 \r\n";
    auto withLine = [&](int line, const std::string& text) {
        std::vector<std::string> lines = SplitTextLines(good);
        lines[static_cast<size_t>(line - 1)] = text;
        std::string content;
        for (const std::string& l : lines) content += l + "\r\n";
        return content;
    };
    struct Case {
        const char* what;
        std::string content;
        std::string says;  // the end of the message after the file's path
    };
    const std::vector<Case> cases = {
        {"300 on an offset line", withLine(1, " 300 "), " line 1 holds 300, outside 0..254."},
        {"300 on a gain line", withLine(2, " 300 "), " line 2 holds 300, outside 0..254."},
        {"300 on a position-offset line", withLine(6, " 300 "), " line 6 holds 300, outside 0..254."},
        {"300 on a position-gain line", withLine(8, " 300 "), " line 8 holds 300, outside 0..254."},
        {"a negative value", withLine(7, "-4 "), " line 7 holds -4, outside 0..254."},
        {"254.6 rounds to 255, which does not fit", withLine(3, "254.6"), " line 3 holds 255, outside 0..254."},
        {"letters written by hand", withLine(4, "one hundred"), " line 4 holds no number."},
        {"an empty line", withLine(5, ""), " line 5 holds no number."},
        {"a short file", " 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n 8 \r\n",
         " holds 8 lines where 9 are needed."},
        {"an empty file", "", " holds 0 lines where 9 are needed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetState();
        InitTables();
        s.calibrationStored = 1;
        WriteBytes(Path(), c.content);
        std::string problem;
        EXPECT_FALSE(LoadConfig(Path(), &problem));
        EXPECT_EQ(problem, Path() + c.says + " The stored calibration is not used: the program starts uncalibrated.");
        // The defaults, and the first start calibrates.
        EXPECT_EQ(s.calibrationStored, 0);
        EXPECT_EQ(s.calOffsetA, 127);
        EXPECT_EQ(s.vposOffsetB, 127);
        EXPECT_EQ(s.vposGainA, 0);
    }
    // The file itself is left as it was for the user to look at.
    EXPECT_EQ(ReadBytes(Path()), "");
}

TEST_F(ConfigFileTest, AnUnusableFileKeepsTheDefaults) {
    std::filesystem::create_directory(folder / "folder");
    WriteBytes(folder / "locked.ini", std::string(9, '\n'));
    chmod((folder / "locked.ini").c_str(), 0);
    ObeyFilePermissions obey;
    struct Case {
        const char* name;
        std::string says;  // empty: nothing to tell
    };
    for (const Case& c : std::vector<Case>{{"missing.ini", ""},
                                           {"folder", " could not be read: Is a directory."},
                                           {"locked.ini", " could not be read: Permission denied."}}) {
        SCOPED_TRACE(c.name);
        s.calibrationStored = 1;
        std::string problem;
        EXPECT_FALSE(LoadConfig(folder / c.name, &problem));
        EXPECT_EQ(problem, c.says.empty() ? "" : std::string(folder / c.name) + c.says + " The stored calibration is not used: the program starts uncalibrated.");
        EXPECT_EQ(s.calibrationStored, 0);
        EXPECT_EQ(s.calOffsetA, 127);
        EXPECT_EQ(s.vposOffsetB, 127);
        EXPECT_EQ(s.vposGainA, 0);
    }
    EXPECT_TRUE(messages.empty());  // the reader tells nothing itself; start-up shows the problem
}

TEST_F(ConfigFileTest, SaveWritesTheValuesAndMarksTheCalibrationStored) {
    s.calOffsetA = 1, s.calGainA = 2, s.vposOffsetA = 3, s.calOffsetB = 4, s.calGainB = 5;
    s.vposOffsetB = 6, s.vposGainA = 7, s.vposGainB = 254;
    s.calibrationStored = 0;
    std::string error;
    ASSERT_TRUE(SaveConfig(error, Path())) << error;
    EXPECT_EQ(ReadBytes(Path()), " 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n 254 \r\n 1 \r\n");

    ResetState();
    InitTables();
    ASSERT_TRUE(LoadConfig(Path()));
    EXPECT_EQ(s.vposGainB, 254);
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
