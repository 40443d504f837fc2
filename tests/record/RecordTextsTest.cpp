// What the windows say of a recording, and the command line's checks before any window opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ui/RecordTexts.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

TEST(RecordTextsTest, ElapsedAndBytes) {
    const std::pair<double, const char*> elapsed[] = {{0.0, "0:00"},    {7.9, "0:07"},
                                                      {754.0, "12:34"}, {3723.0, "1:02:03"},
                                                      {-1.0, "0:00"},   {360000.0, "100:00:00"}};
    for (const auto& [seconds, text] : elapsed) EXPECT_EQ(ElapsedText(seconds), text) << seconds;
    const std::pair<int64_t, const char*> bytes[] = {
        {0, "0 B"},         {812, "812 B"},      {1000, "1.00 kB"},       {56200, "56.2 kB"},
        {999499, "999 kB"}, {999500, "1.00 MB"}, {3210000000, "3.21 GB"}, {-5, "0 B"}};
    for (const auto& [count, text] : bytes) EXPECT_EQ(ByteText(count), text) << count;
}

TEST(RecordTextsTest, IndicatorShortAndFull) {
    RecorderStatus status;
    status.phase = RecorderStatus::Phase::Recording;
    status.elapsedSeconds = 83.5;
    status.rowsWritten = 1234;
    status.bytesWritten = 56200;
    status.freeBytes = 3210000000;
    EXPECT_EQ(IndicatorText(status, false), "REC 1:23");
    EXPECT_EQ(IndicatorText(status, true), "REC 1:23 \u00b7 1234 rows \u00b7 56.2 kB \u00b7 3.21 GB free");
    status.freeBytes = -1;  // unknown: not shown
    status.rowsWritten = 1;
    EXPECT_EQ(IndicatorText(status, true), "REC 1:23 \u00b7 1 row \u00b7 56.2 kB");
    status.droppedRows = 120;
    const std::string details = IndicatorDetails(status, "/data/run.csv", RecordWhat::Measurements);
    EXPECT_NE(details.find("/data/run.csv"), std::string::npos);
    EXPECT_NE(details.find("measurements of each capture"), std::string::npos);
    EXPECT_NE(details.find("120 rows lost"), std::string::npos);
    EXPECT_EQ(RecordMarkHtml("a<b & c"), "<span style=\"color:#E00000\">\u25cf</span>&nbsp;a&lt;b &amp; c");
}

TEST(RecordTextsTest, CommandLineRefusesAnExistingFileOrAMissingFolder) {
    const fs::path folder = fs::temp_directory_path() / ("vireo-record-texts-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path existing = folder / "old.csv";
    std::ofstream(existing) << "kept\n";
    std::string problem;
    EXPECT_TRUE(CheckCommandLineRecording((folder / "new.csv").string(), problem)) << problem;
    EXPECT_FALSE(CheckCommandLineRecording(existing.string(), problem));
    EXPECT_NE(problem.find("exists already"), std::string::npos) << problem;
    EXPECT_FALSE(CheckCommandLineRecording((folder / "no-such-folder" / "new.csv").string(), problem));
    EXPECT_NE(problem.find("does not exist"), std::string::npos) << problem;
    EXPECT_FALSE(CheckCommandLineRecording("", problem));
    // A dangling link is a name taken too: recording through it would create a file elsewhere.
    fs::create_symlink(folder / "nowhere.csv", folder / "link.csv");
    EXPECT_FALSE(CheckCommandLineRecording((folder / "link.csv").string(), problem));
    std::ifstream kept(existing);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "kept");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vireo
