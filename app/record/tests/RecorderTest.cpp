// The recorder's rows against what the program shows: blocks and roll samples in the volts of the
// sweep, measurements as the measurement window has them, settings notes, limits, the trend, and a
// recording killed with SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "RecordTestSupport.h"
#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "files/RecordingCsv.h"
#include "measure/MeasureStatistics.h"
#include "measure/Sweep.h"
#include "record/RecordRows.h"
#include "record/Recorder.h"

namespace vireo::test {
namespace {

constexpr int BLOCK_TIMEBASE = 16;  // 1mS/div
constexpr int ROLL_TIMEBASE = 25;   // 1S/div

// A known block for capture `n`: a sine on A, a ramp on B, different for every capture.
void FillBlock(InstrumentState& s, int n) {
    for (int i = 0; i < RAW_BUFFER_SIZE; ++i) {
        s.rawSamplesA[static_cast<size_t>(i)] =
            128 + static_cast<int>(std::lround(90 * std::sin((i + 3 * n) * 2 * M_PI / 100.0)));
        s.rawSamplesB[static_cast<size_t>(i)] = (i + n) % 200 + 20;
    }
}

RecordingCsv ReadBack(const std::string& path) {
    RecordingCsv read;
    FileProblem problem;
    EXPECT_TRUE(ReadRecordingCsv(path, read, problem)) << DescribeProblem(problem);
    return read;
}

class RecorderTest : public StateTest {
protected:
    void ShowBoth(int timebase) {
        s.timebaseIndex = timebase;
        s.showB = 1;
        DeriveSettings();
    }
    RecordOptions Options(RecordWhat what = RecordWhat::Samples) {
        RecordOptions options;
        options.path = folder / "rec.csv";
        options.what = what;
        return options;
    }
    void StartRecording(Recorder& recorder, const RecordOptions& options, double now) {
        std::string error;
        ASSERT_TRUE(recorder.Start(options, s, now, error)) << error;
    }

    // One roll read of `channel` as the capture cycle makes it: the sample shifts in at entry
    // 499, the clock steps on.
    void RollRead(int channel, int value, double& clock) {
        DisplayBuffer& buffer = channel == 0 ? s.rollSamplesA : s.rollSamplesB;
        std::copy(buffer.begin() + 1, buffer.begin() + ROLL_LENGTH, buffer.begin());
        buffer[ROLL_LENGTH - 1] = value;
        int32_t& empty = channel == 0 ? s.rollEmptyA : s.rollEmptyB;
        if (empty > 0) --empty;
        clock += RollStep();
    }
    std::string Path() const { return folder / "rec.csv"; }
    double RollStep() const {
        return s.secondsPerDivTable[static_cast<size_t>(s.timebaseIndex)] / SAMPLES_PER_DIVISION;
    }

    TempFolder folder;
};

TEST_F(RecorderTest, BlockRowsAreTheSweepsVoltsWithTheCapturesTime) {
    ShowBoth(BLOCK_TIMEBASE);
    Recorder recorder;
    StartRecording(recorder, Options(), 100.0);
    std::vector<Sweep> sweeps;
    const double times[] = {100.5, 100.51, 101.75};
    for (int n = 0; n < 3; ++n) {
        FillBlock(s, n);
        sweeps.push_back(SweepOf(s));
        recorder.CaptureCompleted(s, times[n]);
    }
    recorder.Stop();
    EXPECT_EQ(recorder.Status().phase, RecorderStatus::Phase::Finished);
    EXPECT_EQ(recorder.Status().rowsWritten, 3 * SAMPLES_PER_SCREEN);

    const RecordingCsv read = ReadBack(Path());
    ASSERT_EQ(read.layout.columns.size(), 2u);
    EXPECT_EQ(read.layout.columns[0].name, "CH.A");
    EXPECT_EQ(read.layout.columns[1].unit, "V");
    EXPECT_EQ(read.layout.settings, SettingsDescription(s));
    ASSERT_EQ(read.rows.Rows(), static_cast<size_t>(3 * SAMPLES_PER_SCREEN));
    for (size_t n = 0; n < 3; ++n) {
        const Sweep& sweep = sweeps[n];
        for (size_t i = 0; i < SAMPLES_PER_SCREEN; ++i) {
            const size_t row = n * SAMPLES_PER_SCREEN + i;
            ASSERT_NEAR(read.rows.times[row], times[n] - 100.0 + static_cast<double>(i) * sweep.sampleTime,
                        1e-9);
            ASSERT_EQ(read.rows.values[2 * row], ExportedVolts(sweep.a.Volts(sweep.a.levels[i]))) << row;
            ASSERT_EQ(read.rows.values[2 * row + 1], ExportedVolts(sweep.b.Volts(sweep.b.levels[i]))) << row;
        }
    }
}

TEST_F(RecorderTest, RollRowsOfOneChannelAreEverySampleAtItsClock) {
    s.timebaseIndex = ROLL_TIMEBASE;
    DeriveSettings();
    ASSERT_EQ(s.channelMode, MODE_A);
    s.rollEmptyA = ROLL_LENGTH;
    s.rollClockA = 50.0;
    Recorder recorder;
    StartRecording(recorder, Options(), 50.0);
    std::vector<std::pair<double, double>> expected;  // time since start, volts
    int value = 40;
    auto read = [&](int count) {
        for (int i = 0; i < count; ++i) {
            RollRead(0, value, s.rollClockA);
            expected.push_back({s.rollClockA - 50.0, SweepOf(s).a.Volts(value)});
            value = (value + 37) % 256;
        }
        recorder.RollSamplesRead(s, 0, count, s.rollClockA + 0.001);
    };
    read(1);
    read(3);
    // A hold: the clock passes over the samples nobody read.
    s.rollClockA += 40 * RollStep();
    read(2);
    read(1);
    recorder.Stop();
    const RecordingCsv rows = ReadBack(Path());
    ASSERT_EQ(rows.layout.columns.size(), 1u);
    ASSERT_EQ(rows.rows.Rows(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(rows.rows.times[i], expected[i].first, 1e-9);
        EXPECT_EQ(rows.rows.values[i], ExportedVolts(expected[i].second));
    }
    EXPECT_EQ(rows.layout.sampleInterval, 0.0);  // the hold is a gap
}

TEST_F(RecorderTest, RollRowsPairTheAlternatingChannelsWithoutLosingOrRepeatingASample) {
    ShowBoth(ROLL_TIMEBASE);
    ASSERT_EQ(s.channelMode, MODE_AB);
    s.rollEmptyA = s.rollEmptyB = ROLL_LENGTH;
    s.rollClockA = s.rollClockB = 10.0;
    Recorder recorder;
    StartRecording(recorder, Options(), 10.0);
    // Per grid step: the volts each channel read there.
    std::map<long, std::array<double, 2>> samples;
    int value = 3;
    auto read = [&](int channel, int count) {
        double& clock = channel == 0 ? s.rollClockA : s.rollClockB;
        for (int i = 0; i < count; ++i) {
            RollRead(channel, value, clock);
            const Sweep sweep = SweepOf(s);
            const long step = std::lround((clock - 10.0) / RollStep());
            auto [entry, added] = samples.try_emplace(step, std::array<double, 2>{NAN, NAN});
            entry->second[static_cast<size_t>(channel)] =
                ExportedVolts((channel == 0 ? sweep.a : sweep.b).Volts(value));
            value = (value + 11) % 256;
        }
        recorder.RollSamplesRead(s, channel, count, clock + 0.005);
    };
    read(0, 2);
    read(1, 3);  // one ahead of A
    read(0, 2);
    read(1, 1);
    // A hold inside channel A's cycle: A's clock passes 30 steps, B's 31 on its next read.
    s.rollClockA += 30 * RollStep();
    read(0, 2);
    s.rollClockB += 31 * RollStep();
    read(1, 2);
    read(0, 3);
    read(1, 1);
    recorder.Stop();

    const RecordingCsv rows = ReadBack(Path());
    ASSERT_EQ(rows.layout.columns.size(), 2u);
    ASSERT_EQ(rows.rows.Rows(), samples.size());
    size_t row = 0;
    for (const auto& [step, volts] : samples) {
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_NEAR(rows.rows.times[row], static_cast<double>(step) * RollStep(), 1e-9);
        for (size_t channel = 0; channel < 2; ++channel) {
            const double written = rows.rows.values[2 * row + channel];
            if (std::isnan(volts[channel]))
                EXPECT_TRUE(std::isnan(written));
            else
                EXPECT_EQ(written, volts[channel]);
        }
        ++row;
    }
}

TEST_F(RecorderTest, MeasurementRowsAreTheMeasurementWindowsRows) {
    ShowBoth(BLOCK_TIMEBASE);
    Recorder recorder;
    StartRecording(recorder, Options(RecordWhat::Measurements), 0.0);
    MeasurementStatistics window;
    std::vector<std::vector<double>> expected;
    for (int n = 0; n < 4; ++n) {
        FillBlock(s, n);
        window.Add(s);
        std::vector<double> row;
        for (const StatisticsRow& statistic : window.Rows())
            row.push_back(statistic.current.HasValue() ? ExportedVolts(statistic.current.value) : NAN);
        expected.push_back(row);
        recorder.CaptureCompleted(s, 0.25 * (n + 1));
    }
    recorder.Stop();
    const RecordingCsv read = ReadBack(Path());
    ASSERT_EQ(read.layout.columns.size(), window.Rows().size());
    for (size_t c = 0; c < window.Rows().size(); ++c) {
        EXPECT_EQ(read.layout.columns[c].name, window.Rows()[c].caption);
        EXPECT_EQ(read.layout.columns[c].unit, UnitSymbol(window.Rows()[c].unit));
    }
    EXPECT_EQ(read.layout.columns[0].name, "CH.A Frequency");
    EXPECT_EQ(read.layout.columns[0].unit, "Hz");
    ASSERT_EQ(read.rows.Rows(), expected.size());
    const size_t columns = read.layout.columns.size();
    bool someValue = false;
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_NEAR(read.rows.times[n], 0.25 * static_cast<double>(n + 1), 1e-9);
        for (size_t c = 0; c < columns; ++c) {
            const double written = read.rows.values[n * columns + c];
            if (std::isnan(expected[n][c])) {
                EXPECT_TRUE(std::isnan(written)) << read.layout.columns[c].name;
            } else {
                EXPECT_EQ(written, expected[n][c]) << read.layout.columns[c].name;
                someValue = true;
            }
        }
    }
    EXPECT_TRUE(someValue);
}

TEST_F(RecorderTest, MeasurementsEveryNSecondsTakeTheCaptureWhenDue) {
    s.timebaseIndex = BLOCK_TIMEBASE;
    DeriveSettings();
    RecordOptions options = Options(RecordWhat::MeasurementsEvery);
    options.everySeconds = 1.0;
    Recorder recorder;
    StartRecording(recorder, options, 0.0);
    for (int n = 0; n <= 12; ++n) {
        FillBlock(s, n);
        recorder.CaptureCompleted(s, 0.25 * n);
    }
    recorder.Stop();
    EXPECT_EQ(ReadBack(Path()).rows.times, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
}

TEST_F(RecorderTest, ASettingsChangeIsNotedBeforeTheRowsMeasuredWithIt) {
    ShowBoth(BLOCK_TIMEBASE);
    Recorder recorder;
    StartRecording(recorder, Options(), 0.0);
    FillBlock(s, 0);
    recorder.CaptureCompleted(s, 1.0);
    s.voltsDivA = 3;
    s.couplingB = COUPLING_DC;
    DeriveSettings();
    recorder.SettingsApplied(s, 1.5);
    const std::string changed = SettingsDescription(s);
    EXPECT_NE(changed.find("CH.A 0.1V/div AC"), std::string::npos) << changed;
    EXPECT_NE(changed.find("CH.B 5V/div DC"), std::string::npos) << changed;
    recorder.SettingsApplied(s, 1.6);  // nothing changed: no second note
    recorder.CaptureCompleted(s, 2.0);
    recorder.Stop();
    const std::string text = ReadBytes(Path());
    const std::string note = "# settings at 1.5 s: " + changed + "\n";
    const size_t at = text.find(note);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("# settings at", at + 1), std::string::npos);
    // Every row before the note is of the first capture, every one after it of the second.
    const RecordingCsv read = ReadBack(Path());
    EXPECT_EQ(read.settingsChanges, std::vector<double>{1.5});
    const size_t rowsBefore =
        static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) - 4;
    EXPECT_EQ(rowsBefore, static_cast<size_t>(SAMPLES_PER_SCREEN));
    EXPECT_EQ(read.rows.Rows(), static_cast<size_t>(2 * SAMPLES_PER_SCREEN));
}

// A capture the unit took before a change reached it would be read with the new settings: it is
// left out, and the file says so right after the note of the settings it missed.
TEST_F(RecorderTest, ACaptureTakenBeforeAChangeReachedTheUnitIsLeftOutAndNoted) {
    ShowBoth(BLOCK_TIMEBASE);
    Recorder recorder;
    StartRecording(recorder, Options(), 0.0);
    FillBlock(s, 0);
    recorder.CaptureCompleted(s, 1.0);
    s.voltsDivA = 3;
    DeriveSettings();
    recorder.SettingsApplied(s, 1.5);
    recorder.CaptureCompleted(s, 1.6, false);
    recorder.CaptureCompleted(s, 1.7, false);
    recorder.CaptureCompleted(s, 2.0);
    recorder.Stop();
    const std::string text = ReadBytes(Path());
    const size_t note = text.find("# settings at 1.5 s: ");
    const size_t leftOut = text.find("# left out 2 captures at 1.6 s: taken before these settings reached the unit\n");
    ASSERT_NE(note, std::string::npos) << text.substr(0, 400);
    ASSERT_NE(leftOut, std::string::npos) << text.substr(note, 400);
    EXPECT_LT(note, leftOut);
    // Right after the note, before the rows of the capture taken under it.
    EXPECT_EQ(text.find("\n", note) + 1, leftOut);
    const RecordingCsv read = ReadBack(Path());
    EXPECT_EQ(read.leftOutCaptures, 2);
    EXPECT_EQ(read.droppedRows, 0);
    EXPECT_EQ(read.rows.Rows(), static_cast<size_t>(2 * SAMPLES_PER_SCREEN));
    EXPECT_DOUBLE_EQ(read.rows.times[SAMPLES_PER_SCREEN], 2.0);
}

TEST_F(RecorderTest, RefusesAnExistingFileAndStartsNothing) {
    s.timebaseIndex = BLOCK_TIMEBASE;
    DeriveSettings();
    WriteBytes(Path(), "keep me\n");
    Recorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Start(Options(), s, 0.0, error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.Status().phase, RecorderStatus::Phase::Idle);
    EXPECT_EQ(ReadBytes(Path()), "keep me\n");
    RecordOptions replace = Options();
    replace.existing = ExistingFile::Replace;
    EXPECT_TRUE(recorder.Start(replace, s, 0.0, error)) << error;
    EXPECT_TRUE(recorder.Recording());
}

TEST_F(RecorderTest, EndsAtItsTimeAndSizeLimitsSayingWhatWasSaved) {
    s.timebaseIndex = BLOCK_TIMEBASE;
    DeriveSettings();
    {
        RecordOptions options = Options();
        options.stopAfterSeconds = 2.0;
        Recorder recorder;
        StartRecording(recorder, options, 0.0);
        for (int n = 0; n < 10; ++n) recorder.CaptureCompleted(s, 0.5 * n);  // 0 .. 1.5 s are in
        EXPECT_FALSE(recorder.Recording());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (recorder.Status().phase == RecorderStatus::Phase::Recording &&
               std::chrono::steady_clock::now() < deadline) {
            recorder.Tick(s, 5.0);
            std::this_thread::yield();
        }
        const RecorderStatus status = recorder.Status();
        EXPECT_EQ(status.phase, RecorderStatus::Phase::Finished);
        EXPECT_EQ(status.rowsWritten, 4 * SAMPLES_PER_SCREEN);
        EXPECT_NE(status.message.find("Stopped after 2.0 s"), std::string::npos) << status.message;
        EXPECT_NE(status.message.find(options.path), std::string::npos) << status.message;
        EXPECT_NE(status.message.find("2000 rows"), std::string::npos) << status.message;
    }
    std::filesystem::remove(Path());
    {
        RecordOptions options = Options();
        options.stopAfterBytes = 100000;
        Recorder recorder;
        StartRecording(recorder, options, 0.0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int n = 0; recorder.Recording() && std::chrono::steady_clock::now() < deadline; ++n)
            recorder.CaptureCompleted(s, 0.01 * n);
        recorder.Stop();
        const RecorderStatus status = recorder.Status();
        EXPECT_EQ(status.phase, RecorderStatus::Phase::Finished);
        EXPECT_GE(status.bytesWritten, 100000);
        EXPECT_LT(status.bytesWritten, 100000 + 40 * SAMPLES_PER_SCREEN);  // one block beyond at most
        EXPECT_NE(status.message.find("size limit"), std::string::npos) << status.message;
        EXPECT_EQ(ReadBack(Path()).rows.Rows(), static_cast<size_t>(status.rowsWritten));
    }
}

TEST_F(RecorderTest, KeepsTheTrendOfTheChosenQuantityAtEveryCapture) {
    ShowBoth(BLOCK_TIMEBASE);
    Recorder recorder;
    StartRecording(recorder, Options(), 0.0);
    const std::vector<StreamColumn> choices = recorder.TrendChoices();
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices[0].name, "CH.A Frequency");
    EXPECT_EQ(choices[0].unit, "Hz");
    size_t peak = 0;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].name == "CH.B Peak-to-peak") peak = i;
    ASSERT_NE(peak, 0u);
    recorder.ChooseTrend(peak);
    EXPECT_EQ(recorder.TrendChoice(), peak);
    MeasurementStatistics window;
    for (int n = 0; n < 5; ++n) {
        FillBlock(s, n);
        s.rawSamplesB[10] = 20 + 40 * n;  // the peak-to-peak changes with each capture
        window.Add(s);
        recorder.CaptureCompleted(s, n + 1.0);
        // The writer thread measures it.
        std::vector<TrendPoint> trend = recorder.Trend();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (trend.size() < static_cast<size_t>(n + 1) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            trend = recorder.Trend();
        }
        ASSERT_EQ(trend.size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(trend.back().time, n + 1.0);
        EXPECT_EQ(trend.back().value, window.Rows()[peak].current.value);
    }
}

TEST(TrendPoints, StaysBoundedKeepingTheNewestAndTheExtremes) {
    TrendPoints trend(1000);
    for (int i = 0; i < 100000; ++i) trend.Add(i, i == 5000 ? 1e6 : std::sin(i * 0.01));
    const std::vector<TrendPoint>& points = trend.Points();
    EXPECT_LE(points.size(), 1000u);
    EXPECT_GE(points.size(), 500u);
    EXPECT_EQ(points.back().time, 99999.0);
    for (size_t i = 1; i < points.size(); ++i) ASSERT_LT(points[i - 1].time, points[i].time);
    // The newest stretch is kept point by point.
    EXPECT_EQ(points[points.size() - 2].time, 99998.0);
    bool spike = false;
    for (const TrendPoint& point : points) spike = spike || point.value == 1e6;
    EXPECT_TRUE(spike);
}

// --- SIGKILL -----------------------------------------------------------------------------------------

struct Handover {
    std::atomic<int> captures;
    std::atomic<int> started;
    double handedAt[4096];  // CLOCK_MONOTONIC seconds of each capture's handover
};

double Monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST_F(RecorderTest, AKilledRecordingHoldsEveryRowOlderThanASecond) {
    ShowBoth(BLOCK_TIMEBASE);
    void* shared = mmap(nullptr, sizeof(Handover), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* handover = new (shared) Handover{};
    const std::string path = Path();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The recording program: a capture every 10 ms, each handed over and noted.
        Recorder recorder;
        std::string error;
        if (!recorder.Start(Options(), s, 0.0, error)) _exit(2);
        handover->started = 1;
        for (int n = 0; n < 4096; ++n) {
            FillBlock(s, n);
            recorder.CaptureCompleted(s, n * 0.01);
            handover->handedAt[n] = Monotonic();
            handover->captures = n + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _exit(3);
    }
    // Kill it once it has handed over two seconds' worth, as a crash would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (handover->captures < 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGKILL);
    const double killedAt = Monotonic();
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << status;
    const int handed = handover->captures;
    ASSERT_GE(handed, 200);
    int older = 0;
    while (older < handed && handover->handedAt[older] < killedAt - 1.0) ++older;

    const RecordingCsv read = ReadBack(path);
    ASSERT_EQ(read.layout.columns.size(), 2u);
    ASSERT_GE(read.rows.Rows(), static_cast<size_t>(older) * SAMPLES_PER_SCREEN);
    EXPECT_LE(read.rows.Rows(), static_cast<size_t>(handed) * SAMPLES_PER_SCREEN);
    EXPECT_EQ(read.rows.Rows() % SAMPLES_PER_SCREEN, 0u);
    for (int n = 0; n < older; ++n) {
        FillBlock(s, n);
        const Sweep sweep = SweepOf(s);
        for (size_t i = 0; i < SAMPLES_PER_SCREEN; i += 97) {
            const size_t row = static_cast<size_t>(n) * SAMPLES_PER_SCREEN + i;
            ASSERT_NEAR(read.rows.times[row], n * 0.01 + static_cast<double>(i) * sweep.sampleTime, 1e-9);
            ASSERT_EQ(read.rows.values[2 * row], ExportedVolts(sweep.a.Volts(sweep.a.levels[i])));
            ASSERT_EQ(read.rows.values[2 * row + 1], ExportedVolts(sweep.b.Volts(sweep.b.levels[i])));
        }
    }
    munmap(shared, sizeof(Handover));
}

}  // namespace
}  // namespace vireo::test
