// The recorder on disks that fail under it: one that fills up, one that turns read-only as a failing
// USB stick does, and one that stops taking writes for a while (frozen) so the queue overflows. Each
// mounts a small file system of its own (root only, as CI runs).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

#include "RecordTestSupport.h"
#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "files/RecordingCsv.h"
#include "measure/Sweep.h"
#include "record/Recorder.h"

namespace vireo::test {
namespace {

constexpr int BLOCK_TIMEBASE = 16;
constexpr double CAPTURE_SPACING = 0.01;
constexpr auto DEADLINE = std::chrono::seconds(60);

void FillBlock(InstrumentState& s, int n) {
    for (int i = 0; i < RAW_BUFFER_SIZE; ++i) {
        s.rawSamplesA[static_cast<size_t>(i)] = (i * 5 + n) % 256;
        s.rawSamplesB[static_cast<size_t>(i)] = (n * 7) % 256;
    }
}

// The rows saved, as the message tells them: "...: 1234 rows, ...".
int64_t SavedRows(const std::string& message) {
    std::smatch match;
    if (!std::regex_search(message, match, std::regex(": ([0-9]+) rows, ([0-9]+) bytes"))) return -1;
    return std::stoll(match[1]);
}

class RecorderDiskTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        s.timebaseIndex = BLOCK_TIMEBASE;
        s.showB = 1;
        DeriveSettings();
    }
    // Hands capture `n` over, as the capture cycle does at its time.
    void Capture(Recorder& recorder, int n) {
        FillBlock(s, n);
        recorder.CaptureCompleted(s, n * CAPTURE_SPACING);
        recorder.Tick(s, n * CAPTURE_SPACING);
    }
    // Every block in the file is whole and is the capture its time says.
    void ExpectCapturesIntact(const RecordingCsv& read) {
        ASSERT_EQ(read.rows.Rows() % SAMPLES_PER_SCREEN, 0u);
        for (size_t first = 0; first < read.rows.Rows(); first += SAMPLES_PER_SCREEN) {
            const int n = static_cast<int>(std::lround(read.rows.times[first] / CAPTURE_SPACING));
            FillBlock(s, n);
            const Sweep sweep = SweepOf(s);
            for (size_t i = 0; i < SAMPLES_PER_SCREEN; i += 61) {
                const size_t row = first + i;
                ASSERT_NEAR(read.rows.times[row],
                            n * CAPTURE_SPACING + static_cast<double>(i) * sweep.sampleTime, 1e-9);
                ASSERT_EQ(read.rows.values[2 * row], ExportedVolts(sweep.a.Volts(sweep.a.levels[i])));
                ASSERT_EQ(read.rows.values[2 * row + 1], ExportedVolts(sweep.b.Volts(sweep.b.levels[i])));
            }
        }
    }
};

// Thaws a frozen disk before the recorder is destroyed (which waits for its writer).
struct ThawOnExit {
    MountedDisk& disk;
    ~ThawOnExit() { disk.Thaw(); }
};

TEST_F(RecorderDiskTest, AFullDiskEndsTheRecordingWithWholeLinesAndSaysWhatWasSaved) {
    MountedDisk disk = MountedDisk::Tmpfs("256k");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small disk: " << disk.WhyNot();
    Recorder recorder;
    RecordOptions options;
    options.path = disk / "full.csv";
    std::string error;
    ASSERT_TRUE(recorder.Start(options, s, 0.0, error)) << error;
    int n = 0;
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (recorder.Status().phase == RecorderStatus::Phase::Recording &&
           std::chrono::steady_clock::now() < deadline) {
        Capture(recorder, n++);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The capture cycle goes on as before: the recorder takes its calls and ignores them.
    for (int more = 0; more < 100; ++more) Capture(recorder, n++);
    EXPECT_FALSE(recorder.Recording());
    recorder.Stop();
    const RecorderStatus status = recorder.Status();
    ASSERT_EQ(status.phase, RecorderStatus::Phase::Failed);
    EXPECT_EQ(status.message.rfind("Disk full: ", 0), 0u) << status.message;
    EXPECT_NE(status.message.find(options.path), std::string::npos) << status.message;
    EXPECT_EQ(SavedRows(status.message), status.rowsWritten) << status.message;

    const std::string text = ReadBytes(options.path);
    EXPECT_EQ(static_cast<int64_t>(text.size()), status.bytesWritten);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    RecordingCsv read;
    FileProblem problem;
    ASSERT_TRUE(ParseRecordingCsv(text, read, problem)) << DescribeProblem(problem);
    EXPECT_EQ(static_cast<int64_t>(read.rows.Rows()), status.rowsWritten);
    EXPECT_GT(read.rows.Rows(), 0u);
    // A row is whole even where the disk ran out: the last block may be cut, its rows are not.
    const size_t whole = read.rows.Rows() / SAMPLES_PER_SCREEN * SAMPLES_PER_SCREEN;
    RecordingCsv blocks = read;
    blocks.rows.times.resize(whole);
    blocks.rows.values.resize(2 * whole);
    ExpectCapturesIntact(blocks);
}

TEST_F(RecorderDiskTest, ADiskTurningReadOnlyEndsTheRecordingWithAValidFile) {
    MountedDisk disk = MountedDisk::Ext4("8M");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small disk: " << disk.WhyNot();
    RecordOptions options;
    options.path = disk / "stick.csv";
    RecorderStatus status;
    {
        Recorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Start(options, s, 0.0, error)) << error;
        int n = 0;
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        // Until some rows are durable: a sync came between the writes.
        while (recorder.Status().rowsDurable < 20 * SAMPLES_PER_SCREEN &&
               std::chrono::steady_clock::now() < deadline) {
            Capture(recorder, n++);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(disk.FailDisk());
        while (recorder.Status().phase == RecorderStatus::Phase::Recording &&
               std::chrono::steady_clock::now() < deadline) {
            Capture(recorder, n++);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        recorder.Stop();
        status = recorder.Status();
    }
    ASSERT_EQ(status.phase, RecorderStatus::Phase::Failed);
    EXPECT_EQ(status.message.rfind("Disk became read-only: ", 0), 0u) << status.message;
    EXPECT_NE(status.message.find(options.path), std::string::npos) << status.message;
    const int64_t saved = SavedRows(status.message);
    EXPECT_GE(saved, 20 * SAMPLES_PER_SCREEN) << status.message;
    EXPECT_EQ(saved, status.rowsDurable);

    // What the disk kept, once mended by its journal.
    ASSERT_TRUE(disk.Remount()) << disk.WhyNot();
    RecordingCsv read;
    FileProblem problem;
    ASSERT_TRUE(ReadRecordingCsv(options.path, read, problem)) << DescribeProblem(problem);
    EXPECT_GE(static_cast<int64_t>(read.rows.Rows()), saved);
    EXPECT_LE(static_cast<int64_t>(read.rows.Rows()), status.rowsWritten);
    const size_t whole = read.rows.Rows() / SAMPLES_PER_SCREEN * SAMPLES_PER_SCREEN;
    read.rows.times.resize(whole);
    read.rows.values.resize(2 * whole);
    ExpectCapturesIntact(read);
}

TEST_F(RecorderDiskTest, AnOverflowingQueueMarksWhereAndHowManyRowsWereDropped) {
    MountedDisk disk = MountedDisk::Ext4("64M");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small disk: " << disk.WhyNot();
    Recorder recorder;
    ThawOnExit thaw{disk};
    RecordOptions options;
    options.path = disk / "slow.csv";
    options.queueChunks = 8;
    std::string error;
    ASSERT_TRUE(recorder.Start(options, s, 0.0, error)) << error;
    int n = 0;
    for (; n < 20; ++n) {
        Capture(recorder, n);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (recorder.Status().rowsWritten < 20 * SAMPLES_PER_SCREEN &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(recorder.Status().droppedRows, 0);
    // The disk takes nothing for a while; the captures go on.
    ASSERT_TRUE(disk.Freeze());
    const int frozenFrom = n;
    while (recorder.Status().droppedRows < 10 * SAMPLES_PER_SCREEN &&
           std::chrono::steady_clock::now() < deadline) {
        Capture(recorder, n++);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int frozenTo = n;
    ASSERT_TRUE(disk.Thaw());
    for (int more = 0; more < 20; ++more) {
        Capture(recorder, n++);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    recorder.Stop();
    const RecorderStatus status = recorder.Status();
    ASSERT_EQ(status.phase, RecorderStatus::Phase::Finished) << status.message;
    EXPECT_EQ(status.rowsWritten + status.droppedRows, static_cast<int64_t>(n) * SAMPLES_PER_SCREEN);

    const std::string text = ReadBytes(options.path);
    std::smatch marker;
    ASSERT_TRUE(std::regex_search(text, marker, std::regex("\n# dropped ([0-9]+) rows at ([0-9.]+) s\n")));
    const double droppedAt = std::stod(marker[2]);
    EXPECT_GE(droppedAt, frozenFrom * CAPTURE_SPACING - 1e-9);
    EXPECT_LT(droppedAt, frozenTo * CAPTURE_SPACING);
    RecordingCsv read;
    FileProblem problem;
    ASSERT_TRUE(ParseRecordingCsv(text, read, problem)) << DescribeProblem(problem);
    EXPECT_EQ(read.droppedRows, status.droppedRows);
    EXPECT_EQ(static_cast<int64_t>(read.rows.Rows()), status.rowsWritten);
    ExpectCapturesIntact(read);
    // The rows before the marker go on up to where the drop began, those after it start later.
    const size_t before =
        static_cast<size_t>(std::count(text.begin(), text.begin() + marker.position(0) + 1, '\n')) - 4;
    ASSERT_GT(before, 0u);
    ASSERT_LT(before, read.rows.Rows());
    EXPECT_LT(read.rows.times[before - 1], droppedAt);
    EXPECT_GT(read.rows.times[before], droppedAt);
    // Each capture either is in the file whole or is counted as dropped.
    const int64_t capturesInFile = static_cast<int64_t>(read.rows.Rows()) / SAMPLES_PER_SCREEN;
    EXPECT_EQ(capturesInFile * SAMPLES_PER_SCREEN + read.droppedRows,
              static_cast<int64_t>(n) * SAMPLES_PER_SCREEN);
}

}  // namespace
}  // namespace vireo::test
