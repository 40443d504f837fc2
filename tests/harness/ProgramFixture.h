// The set-up every test of the real program shares: a private X server, an X client on it and the
// program, ready to be started. A test program that reads the screen or the clipboard through its
// own Qt application runs all its tests on one server (StartSharedXvfb); the others get a server
// for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ScopeProgram.h"
#include "XDisplay.h"

namespace vireo::harness {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Xvfb* shared = SharedXvfb()) {
            display = shared->Display();
        } else {
            ASSERT_TRUE(xvfb.Start()) << "Xvfb could not be started";
            display = xvfb.Display();
        }
        x = std::make_unique<XClient>(display);
        ASSERT_TRUE(x->Connected());
        program = std::make_unique<ScopeProgram>(BuiltProgramFiles(), display);
    }
    void TearDown() override {
        if (HasFailure() && program) std::printf("--- program output\n%s\n", program->Output().c_str());
        program.reset();
        x.reset();
        xvfb.Stop();
    }

    Xvfb xvfb;  // this test's own server, unless the test program shares one
    std::string display;
    std::unique_ptr<XClient> x;
    std::unique_ptr<ScopeProgram> program;
};

// A test of the program on the simulated instrument whose control socket goes into a runtime folder
// of the test's own, so that the bench reaches this program and no other.
class PrivateRuntimeProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vireo-runtime-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        runtime = pattern;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ProgramTest::SetUp();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
        unsetenv("XDG_RUNTIME_DIR");
    }

    std::filesystem::path runtime;
};

}  // namespace vireo::harness
