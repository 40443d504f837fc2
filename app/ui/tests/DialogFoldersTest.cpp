#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ui/DialogFolders.h"

namespace vireo::test {

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed with everything in it.
struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vireo-folders-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

}  // namespace

TEST(DialogFoldersTest, KindOfFileAndWhereTheFoldersAreKept) {
    EXPECT_EQ(DialogFileKind("vro file(*.vro);;all(*.*)"), "vro");
    EXPECT_EQ(DialogFileKind("PNG picture(*.png);;all(*.*)"), "png");
    EXPECT_EQ(DialogFileKind("Bitmap (*.BMP)"), "bmp");
    EXPECT_EQ(DialogFileKind("all(*.*)"), "");
    EXPECT_EQ(DialogFileKind(""), "");

    struct Case {
        const char* name;
        const char* stateHome;
        const char* home;
        const char* file;
    };
    const Case cases[] = {
        {"state home", "/s", "/home/u", "/s/vireo/dialog-folders"},
        {"no state home", nullptr, "/home/u", "/home/u/.local/state/vireo/dialog-folders"},
        {"relative state home is ignored", "state", "/home/u", "/home/u/.local/state/vireo/dialog-folders"},
        {"empty state home is ignored", "", "/home/u", "/home/u/.local/state/vireo/dialog-folders"},
        {"nowhere", nullptr, nullptr, ""},
        {"relative home", nullptr, "u", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DialogFoldersFile(c.stateHome, c.home), fs::path(c.file)) << c.name;
}

// Each kind keeps its own folder; a kind never used starts in the folder of the last dialog of any
// kind; a folder that has gone gives way to its nearest parent still there.
TEST(DialogFoldersTest, StartFolderPerKindWithFallbacks) {
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const fs::path runs = temp.path / "runs", run1 = runs / "run1", pictures = temp.path / "pictures";
    fs::create_directories(run1);
    fs::create_directories(pictures);
    const std::string fallback = "/working/folder";

    DialogFolders folders;
    EXPECT_EQ(DialogStartFolder(folders, "vro", fallback), fallback);
    KeepDialogFolder(folders, "vro", (run1 / "a.vro").string());
    EXPECT_EQ(DialogStartFolder(folders, "vro", fallback), run1.string());
    EXPECT_EQ(DialogStartFolder(folders, "bmp", fallback), run1.string()) << "a kind never used";
    KeepDialogFolder(folders, "bmp", (pictures / "screen.bmp").string());
    EXPECT_EQ(DialogStartFolder(folders, "vro", fallback), run1.string()) << "each kind its own folder";
    EXPECT_EQ(DialogStartFolder(folders, "bmp", fallback), pictures.string());
    EXPECT_EQ(DialogStartFolder(folders, "", fallback), pictures.string()) << "a filter without a kind";

    // Names the dialog cannot have given change nothing.
    const DialogFolders before = folders;
    KeepDialogFolder(folders, "vro", "relative/b.vro");
    KeepDialogFolder(folders, "vro", (temp.path / "line\nbreak" / "b.vro").string());
    EXPECT_EQ(folders, before);

    fs::remove_all(run1);
    EXPECT_EQ(DialogStartFolder(folders, "vro", fallback), runs.string()) << "deleted run folder";
    fs::remove_all(temp.path);
    EXPECT_EQ(DialogStartFolder(folders, "vro", fallback), temp.path.parent_path().string());
    EXPECT_EQ(DialogStartFolder({{"vro", "/"}}, "vro", fallback), fallback) << "the root leads nowhere";
    EXPECT_EQ(
        DialogStartFolder({{"vro", "/nonexistent-vireo/a"}, {"*", "/nonexistent-vireo/b"}}, "vro", fallback),
        fallback)
        << "nothing left of either folder but the root";
}

// Written and read back through the file, as the next run finds it; a damaged file loses only its
// damaged lines, and a file that cannot be written says why.
TEST(DialogFoldersTest, KeptInTheirFileFromOneRunToTheNext) {
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const fs::path file = DialogFoldersFile(temp.path.c_str(), nullptr);
    EXPECT_TRUE(ReadDialogFolders(file).empty()) << "no file yet";

    const DialogFolders folders{{"vro", "/data/runs"}, {"png", "/home/u/with\ttab"}, {"*", "/data/runs"}};
    std::string error;
    ASSERT_TRUE(WriteDialogFolders(file, folders, error)) << error;
    EXPECT_EQ(ReadDialogFolders(file), folders);

    std::ofstream(file, std::ios::app)
        << "no separator\n\t/no/kind\nbmp\trelative/folder\ncsv\t/data/csv\r\n";
    DialogFolders expected = folders;
    expected["csv"] = "/data/csv";
    EXPECT_EQ(ReadDialogFolders(file), expected);

    // A state folder that is a file: nothing written, and the reason told.
    const fs::path blocked = temp.path / "blocked";
    std::ofstream(blocked) << "a file";
    error.clear();
    EXPECT_FALSE(WriteDialogFolders(DialogFoldersFile(blocked.c_str(), nullptr), folders, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace vireo::test
