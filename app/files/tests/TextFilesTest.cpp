#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "FileTestSupport.h"
#include "files/TextFiles.h"

namespace vireo::test {

TEST(TextFilesTest, LineReader) {
    struct Case {
        const char* line;
        int32_t value;                // what every reader takes
        std::optional<double> whole;  // the line as one number and nothing else
    };
    const Case cases[] = {
        {" 120 ", 120, 120},
        {"121", 121, 121},
        {"  122.5", 122, 122.5},  // ties to even
        {"123.5", 124, 123.5},
        {"abc", 0, std::nullopt},
        {"1 2 7", 127, 127},  // blanks anywhere are ignored
        {"\t-4\t", -4, -4},
        {"+7", 7, 7},
        {"2.5e1", 25, 25},
        {"1e", 1, std::nullopt},  // an exponent without digits is not part of the number
        {".5", 0, 0.5},
        {"-0.5", 0, -0.5},
        {"12abc", 12, std::nullopt},
        {"", 0, std::nullopt},
        {"-", 0, std::nullopt},
        {"1e300", INT32_MAX, 1e300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineValue(c.line), c.value) << '"' << c.line << '"';
        EXPECT_EQ(WholeNumber(c.line), c.whole) << '"' << c.line << '"';
    }
}

TEST(TextFilesTest, FormatLine) {
    EXPECT_EQ(FormatLine(127), " 127 \r\n");
    EXPECT_EQ(FormatLine(0), " 0 \r\n");
    EXPECT_EQ(FormatLine(-128), "-128 \r\n");
}

TEST(TextFilesTest, ReadTextLinesSplitsEveryLineEnding) {
    TempFolder folder;
    struct Case {
        const char* content;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"x\r\n", {"x"}},
        {"x\r\n\r\n", {"x", ""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        WriteBytes(folder / "lines.txt", c.content);
        std::string error;
        EXPECT_EQ(ReadTextLines(folder / "lines.txt", error), c.lines) << c.content;
    }
}

TEST(TextFilesTest, ReadTextLinesRefusesWhatIsNotAReadableFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);  // must not hang waiting for a writer
    WriteBytes(folder / "large.txt", std::string(100, '1'));
    WriteBytes(folder / "locked.txt", " 1 \r\n");
    chmod((folder / "locked.txt").c_str(), 0);
    struct Case {
        std::string path;
        const char* error;
    };
    const Case cases[] = {
        {folder / "missing.txt", "No such file or directory"},
        {folder / "folder", "Is a directory"},
        {folder / "fifo", "not a regular file"},
        {folder / "large.txt", "larger"},
        {folder / "locked.txt", "Permission denied"},
    };
    ObeyFilePermissions obey;
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadTextLines(c.path, error, 99)) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    }
}

TEST(TextFilesTest, ReplacingKeepsLinksAndPermissions) {
    TempFolder folder;
    WriteBytes(folder / "real.txt", "old");
    chmod((folder / "real.txt").c_str(), 0640);
    std::filesystem::create_symlink(folder / "real.txt", folder / "link.txt");
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(folder / "link.txt", "new", error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
    EXPECT_EQ(ReadBytes(folder / "real.txt"), "new");
    struct stat info {};
    stat((folder / "real.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);  // no temporary left
}

}  // namespace vireo::test
