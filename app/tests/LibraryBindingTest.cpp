#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/LibraryBinding.h"
#include "common/Messages.h"

namespace vireo::test {

class LibraryBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override { SetMessageHandler(nullptr); }
    std::vector<std::string> messages;
};

TEST_F(LibraryBindingTest, FindsLibraryBesideTheExecutableAndBindsByName) {
    BoundLibrary library("libvireo_bindprobe.so");
    BoundFunction<int32_t(int32_t, int32_t)> add(library, "probe_add");
    EXPECT_EQ(add.Call(-1, 2, 3), 5);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(library.LoadedPath(), LibrarySearchFolders().at(1) + "/libvireo_bindprobe.so");
}

TEST_F(LibraryBindingTest, LibraryIsNotTouchedBeforeTheFirstCall) {
    BoundLibrary library("libvireo_bindprobe.so");
    BoundFunction<int32_t(int32_t, int32_t)> add(library, "probe_add");
    EXPECT_TRUE(library.LoadedPath().empty());
}

TEST_F(LibraryBindingTest, MissingSymbolIsReportedOnceNamingLibraryAndFunction) {
    BoundLibrary library("libvireo_bindprobe.so");
    BoundFunction<int32_t()> hidden(library, "probe_hidden");
    EXPECT_EQ(hidden.Call(-7), -7);
    EXPECT_EQ(hidden.Call(-7), -7);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("libvireo_bindprobe.so"), std::string::npos);
    EXPECT_NE(messages[0].find("probe_hidden"), std::string::npos);
    // The library itself stays usable.
    BoundFunction<int32_t(int32_t, int32_t)> add(library, "probe_add");
    EXPECT_EQ(add.Call(-1, 1, 1), 2);
}

TEST_F(LibraryBindingTest, MissingLibraryIsReportedOnceAndCallsFallBack) {
    BoundLibrary library("libvireo_not_there.so");
    BoundFunction<int32_t(int32_t, int32_t)> first(library, "first_function");
    BoundFunction<int32_t()> second(library, "second_function");
    EXPECT_EQ(first.Call(0, 1, 2), 0);
    EXPECT_EQ(second.Call(1), 1);
    EXPECT_EQ(first.Call(0, 1, 2), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("libvireo_not_there.so"), std::string::npos);
    EXPECT_NE(messages[0].find("first_function"), std::string::npos);
    EXPECT_FALSE(library.Available());
}

TEST(LibrarySearchTest, LibFolderBesideTheExecutableComesFirstThenTheInstalledFolder) {
    std::vector<std::string> folders = LibrarySearchFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].substr(folders[0].size() - 4), "/lib");
    EXPECT_EQ(folders[0].substr(0, folders[0].size() - 4) + "/tests", folders[1]);
    EXPECT_TRUE(folders[2].ends_with("/lib/vireo") || folders[2].ends_with("-linux-gnu/vireo")) << folders[2];
}

}  // namespace vireo::test
