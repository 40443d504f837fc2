// A runtime folder of the test program's own, as a desktop session makes one, so that the sockets
// of the units it opens never meet the user's real units. Register it once per test program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vireo::sim::test {

class PrivateRuntimeFolder : public testing::Environment {
public:
    void SetUp() override {
        char folder[] = "/tmp/vireosim-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        path_ = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

}  // namespace vireo::sim::test
