// vireo-capture run as a user runs it, on the simulated instrument: every format it writes against
// the program's own export of the same capture, read back by the real tools; Ctrl+C and SIGTERM
// leaving complete files; an absent, unpowered or lost unit; wrong arguments; outputs it must not
// write. The units' control sockets go to a runtime folder of this test program's own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CaptureProcess.h"
#include "PrivateRuntimeFolder.h"
#include "SampleClients.h"
#include "files/RecordingCsv.h"
#include "files/WaveformFile.h"

namespace vireo::test {
namespace {

const testing::Environment* const runtimeFolder =
    testing::AddGlobalTestEnvironment(new vireo::sim::test::PrivateRuntimeFolder);

// Known signals on both inputs, no hidden errors: the same blocks every run.
constexpr const char* DEVICE = "sim:ideal,a=sine,a.freq=1k,a.amp=2,b=square,b.freq=500,b.amp=1,b.offset=0";
const std::vector<std::string> SETTINGS = {"--device", DEVICE,  "--timebase", "1ms",       "--ch1",
                                           "1V,DC",    "--ch2", "0.5V,DC",    "--trigger", "ch1,rising,auto"};

std::vector<std::string> With(std::vector<std::string> more) {
    std::vector<std::string> all = SETTINGS;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

RecordingCsv ReadRecording(const std::string& path) {
    RecordingCsv recording;
    FileProblem problem;
    EXPECT_TRUE(ReadRecordingCsv(path, recording, problem)) << path << ": " << DescribeProblem(problem);
    return recording;
}

// What sigrok-cli read of one channel (nothing when it has no such channel).
std::vector<double> SamplesOf(const SigrokView& view, const std::string& channel) {
    const auto found = view.values.find(channel);
    return found == view.values.end() ? std::vector<double>{} : found->second;
}

// The program's own "Export CSV..." of a waveform file: vroconv --csv.
CsvColumns ExportOfWaveform(const TemporaryFolder& folder, const std::string& vro) {
    const std::string csv = folder / "export.csv";
    const std::string command =
        std::string(VROCONV_PATH) + " " + ShellQuoted(vro) + " --csv " + ShellQuoted(csv);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadCsvColumns(ReadWhole(csv));
}

// Value by value, with the tolerance of the CSVs' printed digits.
void ExpectSameColumns(const std::vector<double>& actual, const std::vector<double>& expected,
                       double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < actual.size() && wrong < 5; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= tolerance + std::abs(expected[i]) * 1e-5))
            ADD_FAILURE() << "row " << i << ": " << actual[i] << ", the export has " << expected[i], ++wrong;
}

class CaptureTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        WriteCalibration(folder.Path() / "Vireo.ini");
    }
    TemporaryFolder folder;
};

TEST_F(CaptureTest, EveryFormatHoldsTheProgramsExportOfTheSameCapture) {
    const Finished run =
        RunCapture(folder.Path(), With({"--captures", "1", "--output", "one.csv", "--output", "one.vro",
                                        "--output", "one.sr", "--output", "one.wav"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("uncalibrated"), std::string::npos) << run.err;

    WaveformRecord record;
    FileProblem problem;
    ASSERT_TRUE(ReadWaveformFile(folder / "one.vro", record, problem)) << DescribeProblem(problem);
    const CsvColumns exported = ExportOfWaveform(folder, folder / "one.vro");
    ASSERT_EQ(exported.names, (std::vector<std::string>{"time", "CH.A", "CH.B"}));
    ASSERT_EQ(exported.columns[0].size(), 500u);

    // The recording: the same rows, the same volts.
    const RecordingCsv recording = ReadRecording(folder / "one.csv");
    ASSERT_EQ(recording.layout.columns.size(), 2u);
    EXPECT_EQ(recording.layout.columns[0].name, "CH.A");
    EXPECT_EQ(recording.layout.columns[1].name, "CH.B");
    ASSERT_EQ(recording.rows.Rows(), 500u);
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(recording.layout.columns[c].name);
        std::vector<double> volts;
        for (size_t r = 0; r < recording.rows.Rows(); ++r) volts.push_back(recording.rows.values[r * 2 + c]);
        ExpectSameColumns(volts, exported.columns[c + 1], 1e-6);
    }
    // The signals are there: a 2 V sine at 1 V/div spans most of four divisions.
    double highest = -1e9;
    for (double v : exported.columns[1]) highest = std::max(highest, v);
    EXPECT_NEAR(highest, 2.0, 0.1);

    // sigrok-cli reads the session and the WAV file (whose channels it numbers) with the same
    // values at the timebase's rate.
    const struct {
        const char* name;
        std::vector<std::string> channels;
    } files[] = {{"one.sr", {"CH.A", "CH.B"}}, {"one.wav", {"CH1", "CH2"}}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const SigrokView view = SigrokRead(folder / file.name);
        EXPECT_EQ(view.samplerate, 50000);
        ExpectValuesOfCsv(view, file.channels, exported);
    }
    EXPECT_EQ(SoxInfo(folder / "one.wav")["Channels"], "2");
}

TEST_F(CaptureTest, SeveralCapturesFollowOneAnother) {
    const Finished run =
        RunCapture(folder.Path(), With({"--captures", "3", "--output", "three.csv", "--output", "three.sr",
                                        "--output", "three.vro", "--measure"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const RecordingCsv recording = ReadRecording(folder / "three.csv");
    EXPECT_EQ(recording.rows.Rows(), 1500u);
    const SigrokView view = SigrokRead(folder / "three.sr");
    EXPECT_EQ(SamplesOf(view, "CH.A").size(), 1500u);
    EXPECT_EQ(SamplesOf(view, "CH.B").size(), 1500u);

    // The waveform file holds the last capture: the session's last 500 samples.
    const CsvColumns last = ExportOfWaveform(folder, folder / "three.vro");
    ASSERT_EQ(last.columns.size(), 3u);
    const std::vector<double> a = SamplesOf(view, "CH.A");
    for (size_t i = 0; i < 500 && i < last.columns[1].size(); i += 50)
        EXPECT_NEAR(a[1000 + i], last.columns[1][i], PrintedTolerance(last.columns[1][i])) << i;

    // One row of measurements per capture, of the known signals.
    RecordingCsv measured;
    FileProblem problem;
    ASSERT_TRUE(ParseRecordingCsv(run.out, measured, problem)) << DescribeProblem(problem) << "\n" << run.out;
    ASSERT_EQ(measured.rows.Rows(), 3u);
    size_t frequencyA = measured.layout.columns.size(), peakToPeakB = frequencyA;
    for (size_t c = 0; c < measured.layout.columns.size(); ++c) {
        if (measured.layout.columns[c].name == "CH.A Frequency") frequencyA = c;
        if (measured.layout.columns[c].name == "CH.B Peak-to-peak") peakToPeakB = c;
    }
    ASSERT_LT(frequencyA, measured.layout.columns.size()) << run.out;
    ASSERT_LT(peakToPeakB, measured.layout.columns.size()) << run.out;
    EXPECT_EQ(measured.layout.columns[frequencyA].unit, "Hz");
    const size_t columns = measured.layout.columns.size();
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_NEAR(measured.rows.values[r * columns + frequencyA], 1000.0, 10.0);
        EXPECT_NEAR(measured.rows.values[r * columns + peakToPeakB], 2.0, 0.1);
    }
}

TEST_F(CaptureTest, RollTimebasesRecordEveryRollSample) {
    const Finished run = RunCapture(
        folder.Path(), {"--device", "sim:ideal,a=dc,a.offset=1", "--timebase", "1S", "--ch1", "1V,DC",
                        "--duration", "1.5s", "--output", "roll.csv", "--output", "roll.sr"});
    ASSERT_EQ(run.status, 0) << run.err;
    const RecordingCsv recording = ReadRecording(folder / "roll.csv");
    // 50 samples a second; the run's start and end may each cut one.
    EXPECT_GE(recording.rows.Rows(), 50u);
    EXPECT_LE(recording.rows.Rows(), 80u);
    const SigrokView view = SigrokRead(folder / "roll.sr");
    EXPECT_EQ(view.samplerate, 50);
    ASSERT_EQ(SamplesOf(view, "CH.A").size(), recording.rows.Rows());
    for (double v : SamplesOf(view, "CH.A")) EXPECT_NEAR(v, 1.0, 0.05);
}

// Ctrl+C and SIGTERM once the recording has rows on disk: every file complete and in agreement.
TEST_F(CaptureTest, SignalsEndTheCaptureWithCompleteFiles) {
    const struct {
        const char* name;
        int signal;
        int count;
    } cases[] = {{"interrupt", SIGINT, 1}, {"terminate", SIGTERM, 1}, {"interrupt twice", SIGINT, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base =
            std::string("signal-") + std::to_string(c.signal) + "-" + std::to_string(c.count);
        CaptureProcess process(folder.Path(),
                               With({"--continuous", "--output", base + ".csv", "--output", base + ".sr",
                                     "--output", base + ".wav", "--output", base + ".vro"}));
        ASSERT_TRUE(process.Started());
        // Two whole captures on disk.
        const std::string csv = folder / (base + ".csv");
        ASSERT_TRUE(WaitFor([&] {
            RecordingCsv partial;
            FileProblem problem;
            return !process.Running() ||
                   (ParseRecordingCsv(ReadWhole(csv), partial, problem) && partial.rows.Rows() >= 1000);
        })) << process.Err();
        ASSERT_TRUE(process.Running()) << process.Err();
        for (int i = 0; i < c.count; ++i) process.Signal(c.signal);
        ASSERT_EQ(process.Wait(), 0) << process.Err();

        const RecordingCsv recording = ReadRecording(csv);
        EXPECT_GE(recording.rows.Rows(), 1000u);
        EXPECT_EQ(recording.rows.Rows() % 500, 0u);
        EXPECT_EQ(SamplesOf(SigrokRead(folder / (base + ".sr")), "CH.A").size(), recording.rows.Rows());
        EXPECT_EQ(SamplesOf(SigrokRead(folder / (base + ".wav")), "CH1").size(), recording.rows.Rows());
        WaveformRecord record;
        FileProblem problem;
        EXPECT_TRUE(ReadWaveformFile(folder / (base + ".vro"), record, problem)) << DescribeProblem(problem);
        // Nothing but the finished files is left in the folder.
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(CaptureTest, AnAbsentOrSilentUnitEndsWithStatusOne) {
    for (const char* fault : {"absent=1", "off=1"}) {
        SCOPED_TRACE(fault);
        const std::string name = std::string("fault-") + fault[0] + ".csv";
        const Finished run = RunCapture(
            folder.Path(), {"--device", std::string("sim:") + fault, "--captures", "5", "--output", name});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("SCOPE CARD NOT CONNECT OR NO POWER"), std::string::npos) << run.err;
        // The recording it began is complete, with no rows.
        EXPECT_EQ(ReadRecording(folder / name).rows.Rows(), 0u);
    }
    const Finished unopened =
        RunCapture(folder.Path(), {"--device", "sim:nonsense=1", "--captures", "1", "--measure"});
    EXPECT_EQ(unopened.status, 1) << unopened.err;
    EXPECT_NE(unopened.err.find("cannot open the device"), std::string::npos) << unopened.err;
}

TEST_F(CaptureTest, AUnitLostDuringTheRunLeavesWhatWasCaptured) {
    CaptureProcess process(folder.Path(),
                           With({"--continuous", "--output", "lost.csv", "--output", "lost.sr"}));
    const std::string csv = folder / "lost.csv";
    ASSERT_TRUE(WaitFor([&] {
        RecordingCsv partial;
        FileProblem problem;
        return !process.Running() ||
               (ParseRecordingCsv(ReadWhole(csv), partial, problem) && partial.rows.Rows() >= 500);
    }));
    ASSERT_TRUE(process.Running()) << process.Err();
    const std::string bench = std::string(VIREO_BENCH_PATH) + " --set off=1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(bench.c_str()), 0);
    EXPECT_EQ(process.Wait(), 1) << process.Err();
    EXPECT_NE(process.Err().find("SCOPE CARD NOT CONNECT OR NO POWER"), std::string::npos) << process.Err();
    const RecordingCsv recording = ReadRecording(csv);
    EXPECT_GE(recording.rows.Rows(), 500u);
    EXPECT_EQ(SamplesOf(SigrokRead(folder / "lost.sr"), "CH.A").size(), recording.rows.Rows());
}

TEST_F(CaptureTest, WrongArgumentsAreRefusedWithStatusTwo) {
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--captures", "1"}, "nothing to do"},
        {{"--output", "x.csv"}, "how long"},
        {{"--captures", "1", "--duration", "1h", "--measure"}, "only one of"},
        {{"--captures", "0", "--measure"}, "--captures"},
        {{"--captures", "many", "--measure"}, "--captures"},
        {{"--timebase", "1ns", "--captures", "1", "--measure"}, "outside the list"},
        {{"--timebase", "1m", "--captures", "1", "--measure"}, "ms or min"},
        {{"--timebase", "2S", "--captures", "1", "--measure"}, "roll"},
        {{"--ch1", "20V", "--captures", "1", "--measure"}, "outside the list"},
        {{"--ch1", "1V,XX", "--captures", "1", "--measure"}, "coupling"},
        {{"--ch1", "off", "--captures", "1", "--measure"}, "both channels are off"},
        {{"--ch2", "1V,pos=9", "--captures", "1", "--measure"}, "off the screen"},
        {{"--trigger", "ch3", "--captures", "1", "--measure"}, "--trigger"},
        {{"--trigger", "single", "--captures", "2", "--measure"}, "one capture"},
        {{"--probe", "5", "--captures", "1", "--measure"}, "--probe"},
        {{"--duration", "soon", "--measure"}, "--duration"},
        {{"--captures", "1", "--output", "x.txt"}, ".csv, .vro, .sr or .wav"},
        {{"--captures", "1", "--output", "x.csv", "--output", "x.csv"}, "twice"},
        {{"--captures", "1", "--output"}, "needs a value"},
        {{"--captures", "1", "--measure", "--frobnicate"}, "unknown option"},
        {{"--captures", "1", "--measure", "stray"}, "unexpected argument"},
        {{"--captures", "1", "--measure", "--config", "missing.ini"}, "no such file"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> arguments = {"--device", "sim:ideal"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Finished run = RunCapture(folder.Path(), arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CaptureTest, OutputsItMayNotWriteAreRefusedWithStatusThree) {
    const std::string kept = folder / "kept.csv";
    { std::ofstream(kept) << "mine\n"; }
    const struct {
        std::string output;
        const char* says;
    } cases[] = {
        {kept, "there already"},
        {folder / "no-such-folder/x.sr", "not there"},
        {folder / "kept.csv/x.wav", "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Finished run = RunCapture(folder.Path(), With({"--captures", "1", "--output", c.output}));
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadWhole(kept), "mine\n");

    // A WAV file needs a whole number of hertz, which 30 s/div (1.67 Hz) is not: refused once the
    // settings are known, with the recording begun beside it taken back.
    const Finished slow =
        RunCapture(folder.Path(), {"--device", "sim:ideal", "--timebase", "30S", "--duration", "1",
                                   "--output", "slow.csv", "--output", "slow.wav"});
    EXPECT_EQ(slow.status, 3) << slow.err;
    EXPECT_NE(slow.err.find("slow.wav"), std::string::npos) << slow.err;
    EXPECT_FALSE(fs::exists(folder / "slow.csv"));
    EXPECT_FALSE(fs::exists(folder / "slow.wav"));
}

TEST_F(CaptureTest, WithoutAStoredCalibrationItWarnsAndCaptures) {
    fs::remove(folder.Path() / "Vireo.ini");
    const Finished run = RunCapture(folder.Path(), With({"--captures", "1", "--measure"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("uncalibrated"), std::string::npos) << run.err;
    // The one named by --config is used from anywhere.
    WriteCalibration(folder.Path() / "elsewhere.ini");
    const Finished named = RunCapture(
        folder.Path(), With({"--captures", "1", "--measure", "--config", folder / "elsewhere.ini"}));
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err.find("uncalibrated"), std::string::npos) << named.err;
}

TEST_F(CaptureTest, AStepBetweenTheListsIsTakenAndSaid) {
    const Finished run = RunCapture(folder.Path(), {"--device", DEVICE, "--timebase", "3ms", "--ch1", "0.3V",
                                                    "--captures", "1", "--measure"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("taking the nearest, 2mS"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("taking the nearest, 0.2V"), std::string::npos) << run.err;
}

// With CH.B alone the first capture is of CH.B already, not a block read from a capture of CH.A.
TEST_F(CaptureTest, ChannelBAloneFromTheFirstCapture) {
    const Finished run = RunCapture(folder.Path(), {"--device", DEVICE, "--ch1", "off", "--ch2", "0.5V,DC",
                                                    "--timebase", "1ms", "--captures", "1", "--measure"});
    ASSERT_EQ(run.status, 0) << run.err;
    RecordingCsv measured;
    FileProblem problem;
    ASSERT_TRUE(ParseRecordingCsv(run.out, measured, problem)) << DescribeProblem(problem) << "\n" << run.out;
    ASSERT_EQ(measured.rows.Rows(), 1u);
    ASSERT_FALSE(measured.layout.columns.empty());
    EXPECT_EQ(measured.layout.columns[0].name, "CH.B Frequency");
    EXPECT_NEAR(measured.rows.values[0], 500.0, 5.0) << run.out;
}

TEST_F(CaptureTest, HelpAndVersionWithoutADisplay) {
    const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    const Finished version = RunCapture(folder.Path(), {"--version"}, noDisplay);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vireo-capture ") + VIREO_VERSION + "\n");
    const Finished help = RunCapture(folder.Path(), {"--help"}, noDisplay);
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"--timebase", "--captures", "--continuous", "--measure", "Exit status", "man vireo-capture"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace vireo::test
