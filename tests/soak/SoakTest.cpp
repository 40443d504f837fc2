// The soak run: the real program under Xvfb on the simulated instrument, first in block mode with
// both channels, then in roll mode at 1 s/div, sampled every few seconds, recording all the while
// (--record, from the first capture on). It fails when resident memory grows by more than 5 MiB
// after the warm-up of a phase, when a channel's roll reads drift from the samples that fell due by
// more than one sample, when a message box appears, when the recording's rows are not the captures
// and roll samples the program read (or any were dropped), or (in a plain build) when the capture
// timer's 100 cycles per second are not held or the recording's writer thread takes more than a
// tenth of a core.
//
// VIREO_SOAK_MINUTES sets the whole run's length (the long run is 30); without it the short run
// takes about a minute and a half.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ScopeControls.h"
#include "files/RecordingCsv.h"
#include "record/RecordWriter.h"

namespace {

using namespace vireo::harness;
namespace fs = std::filesystem;

// While it records: the recorder makes its queue's chunks the first time a slow disk needs them,
// and keeps them.
constexpr double MAX_GROWTH_MIB = 5.0;
constexpr double MAX_ROLL_DRIFT_SAMPLES = 1.0;
// The tap and the program read the same clock, microseconds apart.
constexpr double CLOCK_TOLERANCE_SAMPLES = 0.01;
constexpr double MIN_CYCLES_PER_SECOND = 95.0;
constexpr double MAX_RESIDENT_MIB = 80.0;
constexpr int ROLL_ONE_SECOND_ROW = 25;
constexpr double ROLL_STEP_SECONDS = 1.0 / 50.0;  // 1 s/div, 50 samples per division
constexpr double BOX_POLL_SECONDS = 0.25;
constexpr double START_SECONDS = 30.0;
constexpr double END_SECONDS = 15.0;
constexpr const char* RECORDING_FILE = "soak.csv";
constexpr int64_t ROWS_PER_CAPTURE = 500;  // a block's sweep
constexpr double MAX_WRITER_SHARE = 0.10;  // of one core

struct Plan {
    double warmUp = 10.0;    // per phase, before the baseline
    double measured = 32.0;  // per phase, after the baseline
    double interval = 4.0;   // between samples
};

Plan PlanFromEnvironment() {
    Plan plan;
    if (const char* minutes = std::getenv("VIREO_SOAK_MINUTES")) {
        const double phase = std::max(1.0, std::atof(minutes)) * 60.0 / 2.0;
        plan.warmUp = 60.0;
        plan.measured = std::max(phase - plan.warmUp, 30.0);
        plan.interval = 10.0;
    }
    return plan;
}

struct Sample {
    double at = 0.0;
    TapCounters tap{};
    ProcessFigures process;
    double writerSeconds = -1.0;  // the recording's writer thread's CPU time; -1: no such thread
};

// The CPU time (user + system) of the thread of `pid` named `name` (as /proc/PID/task/TID/comm
// shows it), in seconds; -1 when the process has no such thread.
double ThreadCpuSeconds(pid_t pid, const std::string& name) {
    std::error_code error;
    fs::directory_iterator task(fs::path("/proc") / std::to_string(pid) / "task", error);
    for (; !error && task != fs::directory_iterator(); task.increment(error)) {
        std::ifstream commFile(task->path() / "comm");
        std::string comm;
        if (!std::getline(commFile, comm) || comm != name) continue;
        std::ifstream statFile(task->path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // Fields after the name, which may hold blanks: utime is field 14, stime 15.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) return -1.0;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int number = 3; number <= 15 && fields >> field; ++number) {
            if (number == 14) user = std::stoull(field);
            if (number == 15) system = std::stoull(field);
        }
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return -1.0;
}

// The values of `column` that are there (an empty field reads as NaN) in rows [from, to).
int64_t ValuesIn(const vireo::RecordingCsv& recording, size_t column, size_t from, size_t to) {
    const size_t columns = recording.layout.columns.size();
    int64_t count = 0;
    for (size_t row = from; row < to; ++row)
        if (!std::isnan(recording.rows.values[row * columns + column])) ++count;
    return count;
}

struct Phase {
    std::vector<Sample> samples;  // the baseline first
    int messageBoxes = 0;
};

class SoakTest : public ProgramTest {
protected:
    // Waits `seconds`, answering (and counting) any message box meanwhile.
    void Watch(double seconds, Phase& phase) {
        const double end = MonotonicSeconds() + seconds;
        while (MonotonicSeconds() < end) {
            for (const TopLevel& box : MessageBoxes(*x)) {
                phase.messageBoxes += 1;
                x->PressKey(box.id, KEYSYM_RETURN);
            }
            SleepSeconds(BOX_POLL_SECONDS);
        }
    }

    Sample Take() {
        Sample sample;
        sample.tap = program->Counters();
        sample.at = MonotonicSeconds();
        program->ReadProcess(sample.process);
        sample.writerSeconds = ThreadCpuSeconds(program->Pid(), vireo::RECORD_THREAD_NAME);
        return sample;
    }

    Phase Run(const char* name, const Plan& plan) {
        Phase phase;
        Watch(plan.warmUp, phase);
        phase.samples.push_back(Take());
        std::printf("%s: baseline %.1f MiB resident\n", name, phase.samples.front().process.residentMiB);
        for (double elapsed = 0.0; elapsed + plan.interval <= plan.measured + 1e-9;
             elapsed += plan.interval) {
            Watch(plan.interval, phase);
            phase.samples.push_back(Take());
            const Sample& a = phase.samples[phase.samples.size() - 2];
            const Sample& b = phase.samples.back();
            const double span = b.tap.lastProbe - a.tap.lastProbe;
            const double wall = b.at - a.at;
            std::printf(
                "%s %6.0f s: %6.1f cycles/s  %5.1f blocks/s  %5.1f MiB  %4.1f %% CPU (writer %4.1f %%)  roll "
                "reads A %lld B %lld\n",
                name, b.at - phase.samples.front().at, span > 0 ? (b.tap.cycles - a.tap.cycles) / span : 0.0,
                span > 0 ? (b.tap.blocksAcknowledged - a.tap.blocksAcknowledged) / span : 0.0,
                b.process.residentMiB,
                wall > 0 ? 100.0 * (b.process.cpuSeconds - a.process.cpuSeconds) / wall : 0.0,
                wall > 0 ? 100.0 * (b.writerSeconds - a.writerSeconds) / wall : 0.0,
                static_cast<long long>(b.tap.rollReads[0] - a.tap.rollReads[0]),
                static_cast<long long>(b.tap.rollReads[1] - a.tap.rollReads[1]));
            std::fflush(stdout);
        }
        return phase;
    }

    // Checks every phase shares: no message box, no growth, the timer's rate held, the recording's
    // writer running and within its share of a core.
    void CheckCommon(const char* name, const Phase& phase) {
        ASSERT_GE(phase.samples.size(), 2u);
        EXPECT_EQ(phase.messageBoxes, 0) << name << ": a message box appeared";
        const Sample& first = phase.samples.front();
        const Sample& last = phase.samples.back();
        double largest = first.process.residentMiB;
        for (const Sample& sample : phase.samples) largest = std::max(largest, sample.process.residentMiB);
        std::printf("%s: resident %.2f MiB after warm-up, at most %.2f MiB later\n", name,
                    first.process.residentMiB, largest);
#ifndef VIREO_SANITIZED
        EXPECT_LE(largest - first.process.residentMiB, MAX_GROWTH_MIB) << name << ": resident memory grew";
        EXPECT_LT(largest, MAX_RESIDENT_MIB) << name;
        const double rate = (last.tap.cycles - first.tap.cycles) / (last.tap.lastProbe - first.tap.lastProbe);
        std::printf("%s: %.1f capture cycles per second over %.0f s\n", name, rate, last.at - first.at);
        EXPECT_GE(rate, MIN_CYCLES_PER_SECOND) << name << ": the capture timer's rate was not held";
#endif
        for (const Sample& sample : phase.samples)
            ASSERT_GE(sample.writerSeconds, 0.0) << name << ": no thread " << vireo::RECORD_THREAD_NAME;
        const double share = (last.writerSeconds - first.writerSeconds) / (last.at - first.at);
        std::printf("%s: the recording's writer took %.2f %% of a core\n", name, 100.0 * share);
#ifndef VIREO_SANITIZED
        EXPECT_LE(share, MAX_WRITER_SHARE) << name << ": the recording's writer took too much CPU";
#endif
        EXPECT_EQ(last.tap.failedProbes, first.tap.failedProbes) << name;
    }

    // The recording against what the tap counted, read once the program has ended: SIGTERM
    // completes the recording, and no capture cycle runs after it.
    //
    // The recorder starts before the event loop runs its first capture cycle, so every block the
    // tap counts was read while it recorded. A capture cycle first answers the instrument's mode
    // request and only then may get a block, so every block was read in a cycle the program ran at
    // a block timebase. With channel A alone a capture is one block; with both, a channel A block
    // and the channel B block after it, which completes it. The soak turns channel B on after the
    // first capture, and the first block after that is channel A's. So the captures are exactly the
    // channel A blocks read, less one when the block phase ended between a channel A block and its
    // channel B block (the timebase changed, or SIGTERM came): then channel A's latest block is
    // newer than channel B's. Each capture is 500 rows, but for a capture the program could not tell
    // was taken under the settings in force (one completing right after a change), which it leaves
    // out and notes in the file as left out: a change leaves out at most the capture completing
    // before it reached the unit and, with both channels, the next. Those rows come first in the
    // file; every row after them is a roll row, and each roll sample read of a recorded channel is
    // in exactly one of them. (A recording's columns are the channels shown when it began: here
    // channel A's alone, so channel B's roll samples are not in the file.)
    void CheckRecording(const fs::path& path, const TapCounters& end) {
        vireo::RecordingCsv recording;
        vireo::FileProblem problem;
        ASSERT_TRUE(vireo::ReadRecordingCsv(path.string(), recording, problem))
            << vireo::DescribeProblem(problem);
        EXPECT_EQ(recording.droppedRows, 0) << "the recording dropped rows";
        ASSERT_GT(end.blocksRead[1], 0) << "channel B was never read";
        const bool halfCapture = end.blockLastRead[0] > end.blockLastRead[1];
        const int64_t captures = end.blocksRead[0] - (halfCapture ? 1 : 0);
        const int64_t leftOut = recording.leftOutCaptures;
        const int64_t rows = static_cast<int64_t>(recording.rows.Rows());
        const int64_t blockRows = (captures - leftOut) * ROWS_PER_CAPTURE;
        std::error_code ignored;
        std::printf(
            "recording: %.1f MB, %lld rows: %lld of %lld captures (%lld + %lld blocks read, %lld left out), "
            "%lld after\n",
            static_cast<double>(fs::file_size(path, ignored)) / 1e6, static_cast<long long>(rows),
            static_cast<long long>(blockRows), static_cast<long long>(captures),
            static_cast<long long>(end.blocksRead[0]), static_cast<long long>(end.blocksRead[1]),
            static_cast<long long>(leftOut), static_cast<long long>(rows - blockRows));
        EXPECT_GE(leftOut, 0);
        EXPECT_LE(leftOut, 2 * static_cast<int64_t>(recording.settingsChanges.size()))
            << "more captures left out than the settings changes account for";
        ASSERT_GE(rows, blockRows) << "fewer rows than the block captures";
        // The timebase change is noted after the last block capture began.
        ASSERT_GT(blockRows, 0);
        const double lastCapture = recording.rows.times[static_cast<size_t>(blockRows - ROWS_PER_CAPTURE)];
        EXPECT_TRUE(std::any_of(recording.settingsChanges.begin(), recording.settingsChanges.end(),
                                [lastCapture](double note) { return note > lastCapture; }))
            << "no settings note after the block rows";

        const size_t columns = recording.layout.columns.size();
        std::string names;
        for (const vireo::StreamColumn& column : recording.layout.columns) names += " " + column.name;
        std::printf("recording: columns%s, %zu settings notes\n", names.c_str(),
                    recording.settingsChanges.size());
        int64_t emptyRows = 0;
        for (size_t row = static_cast<size_t>(blockRows); row < static_cast<size_t>(rows); ++row) {
            bool any = false;
            for (size_t column = 0; column < columns; ++column)
                any = any || !std::isnan(recording.rows.values[row * columns + column]);
            if (!any) ++emptyRows;
        }
        EXPECT_EQ(emptyRows, 0) << "roll rows without a value";
        for (size_t column = 0; column < columns; ++column) {
            const std::string& name = recording.layout.columns[column].name;
            const int channel = name == "CH.A" ? 0 : name == "CH.B" ? 1 : -1;
            ASSERT_GE(channel, 0) << "a column \"" << name << "\" in a recording of samples";
            const int64_t values =
                ValuesIn(recording, column, static_cast<size_t>(blockRows), static_cast<size_t>(rows));
            std::printf("recording: %s: %lld roll samples, %lld read\n", name.c_str(),
                        static_cast<long long>(values), static_cast<long long>(end.rollReads[channel]));
            EXPECT_EQ(values, end.rollReads[channel])
                << name << ": the roll samples recorded are not those read";
        }
    }
};

TEST_F(SoakTest, BlockModeWithBothChannelsThenRollModeAtOneSecondPerDivision) {
    const Plan plan = PlanFromEnvironment();
    // In the program's working folder, which goes with the program.
    const fs::path recorded = program->Folder() / RECORDING_FILE;
    program->AddArguments({"--record", recorded.string()});
    ASSERT_TRUE(program->Start(""));
    ASSERT_TRUE(program->WaitForBlocks(1, START_SECONDS)) << "no capture arrived";

    ASSERT_TRUE(SwitchChannelBOn(*x));
    const Phase block = Run("block", plan);
    CheckCommon("block", block);
    // Both channels: block loads of A and B, and the screens redrawn from both.
    const TapCounters& blockStart = block.samples.front().tap;
    const TapCounters& blockEnd = block.samples.back().tap;
    EXPECT_GT(blockEnd.blocksAcknowledged - blockStart.blocksAcknowledged, 0);
    EXPECT_EQ(blockEnd.rollReads[0] + blockEnd.rollReads[1], 0);

    ASSERT_TRUE(ChooseTimeA(*x, ROLL_ONE_SECOND_ROW));
    const Phase roll = Run("roll", plan);
    CheckCommon("roll", roll);
    // Right after a channel's reads, every sample due by then has been read and none more: its
    // lag behind the clock, in samples, stays within one. A lost or doubled sample moves it by one.
    const Sample& first = roll.samples.front();
    const Sample& last = roll.samples.back();
    for (int channel = 0; channel < TAP_CHANNELS; ++channel) {
        double lowest = 1e9, highest = -1e9;
        for (const Sample& sample : roll.samples) {
            const double lag =
                (sample.tap.rollLastRead[channel] - first.tap.rollLastRead[channel]) / ROLL_STEP_SECONDS -
                static_cast<double>(sample.tap.rollReads[channel] - first.tap.rollReads[channel]);
            lowest = std::min(lowest, lag);
            highest = std::max(highest, lag);
        }
        const int64_t read = last.tap.rollReads[channel] - first.tap.rollReads[channel];
        const double due = (last.at - first.at) / ROLL_STEP_SECONDS;
        std::printf("roll: channel %c read %lld samples, %.1f fell due; drift %.3f samples\n", "AB"[channel],
                    static_cast<long long>(read), due, highest - lowest);
        EXPECT_GT(read, 0) << "channel "
                           << "AB"[channel] << " was not read";
        EXPECT_LE(highest - lowest, MAX_ROLL_DRIFT_SAMPLES + CLOCK_TOLERANCE_SAMPLES)
            << "channel "
            << "AB"[channel] << " drifted from the samples that fell due";
    }

    EXPECT_EQ(program->Terminate(END_SECONDS), 0);
    const TapCounters end = program->Counters();
    EXPECT_EQ(end.closed, 1) << "the device was not closed";
    CheckRecording(recorded, end);
}

}  // namespace
