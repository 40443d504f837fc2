// A new user's first minute, end to end: the real program started as ./run.sh starts it, in a
// working folder seeded with the installed configuration file (no calibration stored), on the
// simulated instrument under Xvfb. The first-start calibration asks for the probes on the CAL pin;
// the user connects them with `vireo-bench --set` and answers the messages, and the calibration ends
// with a stored Vireo.ini and a calibrated live trace. A user who presses EXIT halfway is told that
// nothing was stored, and the next start calibrates again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ScopeControls.h"

namespace {

using namespace vireo::harness;
namespace fs = std::filesystem;

constexpr double START_SECONDS = 30.0;
constexpr double MESSAGE_SECONDS = 30.0;
// An uncalibrated unit, also under the sanitizers.
constexpr double CALIBRATION_SECONDS = 300.0;
constexpr double SAVE_SECONDS = 15.0;
constexpr double POLL_SECONDS = 0.05;
constexpr int64_t SETTLE_BLOCKS = 4;
constexpr double BLOCK_SECONDS = 10.0;
constexpr double END_SECONDS = 15.0;

// The calibration window's EXIT button, in twips from the window's top left (15 twips = 1 pixel).
constexpr int TWIPS_PER_PIXEL = 15;
constexpr int EXIT_X_TWIPS = 3960 + 1695 / 2;
constexpr int EXIT_Y_TWIPS = 4080 + 615 / 2;

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs the bench's command line with `arguments` and returns its exit status and what it printed.
CommandResult RunBench(const std::string& arguments) {
    const std::string command = std::string(VIREO_BENCH_PROGRAM) + " " + arguments + " 2>&1";
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) result.output += buffer.data();
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<int> ReadConfig(const fs::path& path) {
    std::ifstream file(path);
    std::vector<int> values;
    int value = 0;
    while (file >> value) values.push_back(value);
    return values;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class FirstStartTest : public PrivateRuntimeProgramTest {
protected:
    // The mean of channel A's overview samples over a few fresh blocks.
    double ChannelALevel() {
        const int64_t from = program->Counters().blocksRead[0];
        const double end = MonotonicSeconds() + BLOCK_SECONDS;
        while (program->Counters().blocksRead[0] < from + SETTLE_BLOCKS && MonotonicSeconds() < end)
            SleepSeconds(POLL_SECONDS);
        EXPECT_GE(program->Counters().blocksRead[0], from + SETTLE_BLOCKS) << "no blocks of channel A";
        return program->Counters().blockMean[0];
    }

    // Waits for a top-level whose title starts with `prefix`; id 0 when none came.
    TopLevel WaitForWindow(const std::string& prefix, double seconds) {
        const double end = MonotonicSeconds() + seconds;
        while (MonotonicSeconds() < end && program->Running()) {
            if (const TopLevel window = x->FindViewable(prefix); window.id != 0) return window;
            SleepSeconds(POLL_SECONDS);
        }
        return TopLevel{};
    }
};

TEST_F(FirstStartTest, ANewUserConnectsTheProbesOnTheBenchAndEndsWithAStoredCalibration) {
    // A unit with hidden errors; neither input is on the CAL pin until the user moves its probe.
    ASSERT_TRUE(
        program->Start("seed=5,a=sine,a.freq=20k,a.amp=4,b=triangle,b.freq=3k,b.amp=1", StartAs::NewUser));
    const fs::path config = program->Folder() / "Vireo.ini";

    const uint32_t firstStart = NextMessageBox(*x, *program, 0, START_SECONDS);
    ASSERT_NE(firstStart, 0u) << "no first-start message";
    EXPECT_EQ(ReadConfig(config), (std::vector<int>{127, 127, 127, 127, 127, 127, 127, 127, 0}))
        << "the folder was not seeded with the installed configuration file";
    ASSERT_TRUE(x->PressKey(firstStart, KEYSYM_RETURN));

    // "CH1 Probe Connect CAL Pin", then "CH2 Probe Connect CAL Pin": the probe goes onto the pin on
    // the bench before OK.
    uint32_t previous = firstStart;
    for (const char* probe : {"a.probe=cal", "b.probe=cal"}) {
        SCOPED_TRACE(probe);
        const uint32_t box =
            NextMessageBox(*x, *program, previous, MESSAGE_SECONDS + CALIBRATION_SECONDS / 2);
        ASSERT_NE(box, 0u) << "the calibration did not ask for the probe";
        const CommandResult set = RunBench(std::string("--set '") + probe + "'");
        ASSERT_EQ(set.status, 0) << set.output;
        ASSERT_TRUE(x->PressKey(box, KEYSYM_RETURN));
        previous = box;
    }

    // "SUCCESS"; the first start then saves the calibration.
    const uint32_t success = NextMessageBox(*x, *program, previous, CALIBRATION_SECONDS);
    ASSERT_NE(success, 0u) << "the calibration did not end";
    ASSERT_TRUE(x->PressKey(success, KEYSYM_RETURN));
    const double end = MonotonicSeconds() + SAVE_SECONDS;
    while (ReadConfig(config).size() != 9 || ReadConfig(config)[8] != 1) {
        ASSERT_LT(MonotonicSeconds(), end) << "Vireo.ini was not saved";
        SleepSeconds(POLL_SECONDS);
    }
    const std::vector<int> stored = ReadConfig(config);
    for (size_t line = 0; line < 8; ++line) {
        EXPECT_GE(stored[line], 0) << "line " << line + 1;
        EXPECT_LE(stored[line], 254) << "line " << line + 1;
    }
    EXPECT_NE(stored, (std::vector<int>{127, 127, 127, 127, 127, 127, 127, 127, 1})) << "nothing was trimmed";

    // A live, calibrated trace: channel A's probe on ground reads the centre line (127), within the
    // position steps the calibration leaves behind it (its last V-OFFSET pass and the final trim,
    // about a count each).
    ASSERT_EQ(RunBench("--set 'a.probe=gnd'").status, 0);
    ChannelALevel();  // blocks captured before the probe moved
    EXPECT_NEAR(ChannelALevel(), 127.0, 2.0);
    EXPECT_TRUE(MessageBoxes(*x).empty());
    EXPECT_TRUE(program->Running());
    EXPECT_EQ(program->Terminate(15.0), 0);
}

TEST_F(FirstStartTest, ExitDuringTheCalibrationStoresNothingSaysSoAndTheNextStartAsksAgain) {
    // Channel A's pin sits far above its target, so the CH1 OFFSET step runs for many passes.
    ASSERT_TRUE(program->Start("seed=5,a.offseterr=-30", StartAs::NewUser));
    const fs::path config = program->Folder() / "Vireo.ini";

    const uint32_t firstStart = NextMessageBox(*x, *program, 0, START_SECONDS);
    ASSERT_NE(firstStart, 0u) << "no first-start message";
    const std::string installed = ReadBytes(config);
    ASSERT_EQ(ReadConfig(config), (std::vector<int>{127, 127, 127, 127, 127, 127, 127, 127, 0}));
    ASSERT_TRUE(x->PressKey(firstStart, KEYSYM_RETURN));
    const uint32_t probe = NextMessageBox(*x, *program, firstStart, MESSAGE_SECONDS);
    ASSERT_NE(probe, 0u) << "the calibration did not ask for the CH1 probe";
    const CommandResult set = RunBench("--set 'a.probe=cal'");
    ASSERT_EQ(set.status, 0) << set.output;
    ASSERT_TRUE(x->PressKey(probe, KEYSYM_RETURN));

    // EXIT while the step's caption is the window's title: the step is running.
    const TopLevel window = WaitForWindow(" CH1 OFFSET AUTO CAL", MESSAGE_SECONDS);
    ASSERT_NE(window.id, 0u) << "the CH1 OFFSET step did not run";
    ASSERT_TRUE(x->Click(window.id, EXIT_X_TWIPS / TWIPS_PER_PIXEL, EXIT_Y_TWIPS / TWIPS_PER_PIXEL));

    // The sequence takes its abort path and closes the window; only then does the first start say
    // that nothing was saved. (A box with the window still open would be the CH2 probe message.)
    uint32_t notSaved = 0;
    const double end = MonotonicSeconds() + CALIBRATION_SECONDS;
    while (notSaved == 0 && ReadBytes(config) == installed && MonotonicSeconds() < end &&
           program->Running()) {
        for (const TopLevel& box : MessageBoxes(*x))
            if (box.id != probe) notSaved = box.id;
        SleepSeconds(POLL_SECONDS);
    }
    EXPECT_EQ(ReadBytes(config), installed) << "Vireo.ini was written";
    ASSERT_NE(notSaved, 0u) << "no message after EXIT";
    EXPECT_EQ(x->FindViewable("AUTO CAL").id, 0u) << "the calibration window is still open";
    EXPECT_EQ(x->FindViewable(" CH").id, 0u) << "the calibration window is still open";
    ASSERT_TRUE(x->PressKey(notSaved, KEYSYM_RETURN));
    EXPECT_EQ(program->Terminate(END_SECONDS), 0);
    EXPECT_EQ(ReadBytes(config), installed);

    // The next start, with the same file, calibrates again.
    ScopeProgram next(BuiltProgramFiles(), display);
    fs::copy_file(config, next.Folder() / "Vireo.ini");
    ASSERT_TRUE(next.Start("seed=5", StartAs::NewUser));
    const uint32_t again = NextMessageBox(*x, next, 0, START_SECONDS);
    ASSERT_NE(again, 0u) << "the next start did not calibrate";
    EXPECT_NE(x->FindViewable("AUTO CAL MODE").id, 0u) << "the first start's message without its window";
    EXPECT_EQ(next.Terminate(END_SECONDS), 0);
}

}  // namespace
