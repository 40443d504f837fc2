// `vireo --version` and `vireo --help` answer from the command line alone: no display is needed,
// and neither a window nor the device is opened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ProgramRun {
    int status;
    std::string output;
};

// Runs the program with `arguments` where no display can be reached: the X platform without an X
// server, so that opening any window would end it with an error.
ProgramRun Vireo(const std::string& device, const std::string& arguments) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb VIREO_PORT_DEVICE='" +
                                device + "' " + VIREO_PATH + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace

TEST(VersionTest, PrintsNameAndVersionWithoutWindowOrDevice) {
    // A plain file stands in for the port device: any port access would write into it.
    const std::filesystem::path device =
        std::filesystem::temp_directory_path() / ("vireo-version-port-" + std::to_string(getpid()));
    std::ofstream(device).close();
    for (const char* arguments : {"--version", "-v", "--device sim --version", "FILE.vro --version"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = Vireo(device.string(), arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, std::string("vireo ") + VIREO_VERSION + "\n");
    }
    EXPECT_EQ(std::filesystem::file_size(device), 0u);
    // Without --version the same command line needs the display, and fails for want of one.
    EXPECT_NE(Vireo(device.string(), "").status, 0);
    std::filesystem::remove(device);
}

TEST(VersionTest, HelpNeedsNoDisplayAndPointsToTheManual) {
    const std::filesystem::path device =
        std::filesystem::temp_directory_path() / ("vireo-help-port-" + std::to_string(getpid()));
    std::ofstream(device).close();
    for (const char* arguments : {"--help", "-h", "--device sim --help"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = Vireo(device.string(), arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find("vireo [options] [FILE.vro]"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("--device <DEVICE>"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("man vireo"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("README"), std::string::npos) << run.output;
    }
    EXPECT_EQ(std::filesystem::file_size(device), 0u);
    std::filesystem::remove(device);
}
