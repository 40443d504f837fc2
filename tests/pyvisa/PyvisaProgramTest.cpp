// The real program's remote control against the real PyVISA client: the program, on the simulated
// instrument under Xvfb, is started with --remote on a free loopback port, and remote_check.py,
// run with Debian's Python and its pyvisa-py, talks to it as a user's script does. The steps run in
// order against one program; the client waits for captures at its settings with *OPC?, as a
// user's script does. Between the steps the test does what a client cannot: it exports the stopped
// capture through the File menu's "Export CSV..." so that the client's waveform is compared with
// the program's own file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Loopback.h"
#include "ProgramFixture.h"

namespace {

using namespace vireo::harness;
namespace fs = std::filesystem;

constexpr const char* PYTHON = "/usr/bin/python3";  // Debian's, with python3-pyvisa and -pyvisa-py
constexpr double START_SECONDS = 30.0;
constexpr double WINDOW_SECONDS = 15.0;
constexpr double FILE_SECONDS = 15.0;
constexpr double POLL_SECONDS = 0.05;
constexpr int64_t FIRST_BLOCKS = 3;
constexpr const char* MAIN_TITLE = "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO";
constexpr const char* PANEL_TITLE = "Control";
constexpr const char* EXPORT_CSV_TITLE = "Export CSV";

struct CommandResult {
    int status;
    std::string output;
};

CommandResult RunCommand(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "cannot run " + command};
    std::string output;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

class PyvisaProgramTest : public PrivateRuntimeProgramTest {
protected:
    // Starts the program with remote control on a free port and waits until it captures and
    // accepts a connection.
    void StartWithRemote(const std::string& simulatorOptions) {
        port = FreeLoopbackPort();
        ASSERT_NE(port, 0) << "no free loopback port";
        resource = "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET";
        program->AddArguments({"--remote=" + std::to_string(port)});
        ASSERT_TRUE(program->Start(simulatorOptions));
        ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
        LineClient probe;
        ASSERT_TRUE(probe.Connect(port, START_SECONDS)) << "nothing listens on port " << port;
    }

    // One step of remote_check.py; its output is the failure message.
    void Step(const std::string& step, const std::string& argument = "") {
        const std::string command = std::string(PYTHON) + " " + Quoted(CHECK_SCRIPT) + " " +
                                    Quoted(resource) + " " + step +
                                    (argument.empty() ? "" : " " + Quoted(argument));
        const CommandResult run = RunCommand(command);
        EXPECT_EQ(run.status, 0) << "step " << step << ":\n" << run.output;
        ASSERT_TRUE(program->Running()) << "the program ended during step " << step;
    }

    // The simulated signals remote_check.py's measurements expect.
    static std::string Signals() {
        const CommandResult run = RunCommand(std::string(PYTHON) + " " + Quoted(CHECK_SCRIPT) + " - signals");
        if (run.status != 0) return "";
        return run.output.substr(0, run.output.find('\n'));
    }

    TopLevel WaitForWindow(const std::string& title) {
        const double end = MonotonicSeconds() + WINDOW_SECONDS;
        while (MonotonicSeconds() < end && program->Running()) {
            if (const TopLevel window = x->FindViewable(title); window.id != 0) return window;
            SleepSeconds(POLL_SECONDS);
        }
        return TopLevel{};
    }
    // The viewable top-levels that are neither dialogs nor one of the program's two windows.
    std::vector<uint32_t> OtherWindows() {
        std::vector<uint32_t> ids;
        for (const TopLevel& window : x->TopLevels())
            if (window.viewable && !window.dialog && window.title != MAIN_TITLE &&
                window.title != PANEL_TITLE)
                ids.push_back(window.id);
        return ids;
    }
    // File > Export CSV... (Alt+F, V) of the panel into `path`, as a user types it.
    void ExportCsv(const fs::path& path) {
        const TopLevel panel = WaitForWindow(PANEL_TITLE);
        ASSERT_NE(panel.id, 0u);
        const std::vector<uint32_t> before = OtherWindows();
        ASSERT_TRUE(x->Focus(panel.id));
        ASSERT_TRUE(x->PressKey(panel.id, 'f', MODIFIER_ALT));
        uint32_t menu = 0;
        for (const double end = MonotonicSeconds() + WINDOW_SECONDS; menu == 0 && MonotonicSeconds() < end;) {
            for (uint32_t id : OtherWindows())
                if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
            if (menu == 0) SleepSeconds(POLL_SECONDS);
        }
        ASSERT_NE(menu, 0u) << "the File menu did not open";
        ASSERT_TRUE(x->PressKey(menu, 'v'));
        const TopLevel dialog = WaitForWindow(EXPORT_CSV_TITLE);
        ASSERT_NE(dialog.id, 0u) << "no dialog \"" << EXPORT_CSV_TITLE << "\"";
        ASSERT_TRUE(x->Focus(dialog.id));
        ASSERT_TRUE(x->Type(dialog.id, path.string()));
        ASSERT_TRUE(x->PressKey(dialog.id, KEYSYM_RETURN));
        for (const double end = MonotonicSeconds() + FILE_SECONDS;
             !fs::exists(path) && MonotonicSeconds() < end;)
            SleepSeconds(POLL_SECONDS);
        ASSERT_TRUE(fs::exists(path)) << "nothing exported";
    }

    int port = 0;
    std::string resource;
};

TEST_F(PyvisaProgramTest, APyvisaClientSetsMeasuresAndReadsTheCaptureTheProgramExports) {
    const std::string signals = Signals();
    ASSERT_FALSE(signals.empty()) << PYTHON << " cannot run " << CHECK_SCRIPT;
    ASSERT_NO_FATAL_FAILURE(StartWithRemote(signals));

    ASSERT_NO_FATAL_FAILURE(Step("identity"));
    ASSERT_NO_FATAL_FAILURE(Step("settings"));
    ASSERT_NO_FATAL_FAILURE(Step("measure-setup"));
    ASSERT_NO_FATAL_FAILURE(Step("measure"));

    ASSERT_NO_FATAL_FAILURE(Step("stop"));
    const TapCounters stopped = program->Counters();
    const fs::path csv = program->Folder() / "capture.csv";
    ASSERT_NO_FATAL_FAILURE(ExportCsv(csv));
    ASSERT_NO_FATAL_FAILURE(Step("waveform", csv.string()));
    const TapCounters after = program->Counters();
    EXPECT_EQ(after.blocksRead[0] + after.blocksRead[1], stopped.blocksRead[0] + stopped.blocksRead[1])
        << "blocks were read while the program stood stopped";

    ASSERT_NO_FATAL_FAILURE(Step("errors"));
    EXPECT_EQ(program->Terminate(WINDOW_SECONDS), 0);
}

// A desktop whose locale writes numbers with a decimal comma, as a German one does: the replies
// are SCPI's numbers, with a point, whatever the locale the program runs in. The locale is made for
// the test from the system's locale sources (package locales), in the program's own folder.
TEST_F(PyvisaProgramTest, NumbersKeepTheDecimalPointUnderACommaLocale) {
    const fs::path locales = program->Folder() / "locales";
    fs::create_directories(locales);
    const CommandResult made =
        RunCommand("localedef -i de_DE -f UTF-8 " + Quoted((locales / "de_DE.UTF-8").string()));
    ASSERT_TRUE(fs::exists(locales / "de_DE.UTF-8" / "LC_NUMERIC"))
        << "localedef could not make de_DE.UTF-8 (package locales): " << made.output;
    program->SetEnvironment("LOCPATH", locales.string());
    program->SetEnvironment("LC_ALL", "de_DE.UTF-8");
    ASSERT_NO_FATAL_FAILURE(StartWithRemote(""));
    ASSERT_NO_FATAL_FAILURE(Step("identity"));
    ASSERT_NO_FATAL_FAILURE(Step("numbers"));
    EXPECT_EQ(program->Terminate(WINDOW_SECONDS), 0);
}

}  // namespace
