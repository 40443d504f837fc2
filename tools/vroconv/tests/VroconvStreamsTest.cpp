// vroconv's sigrok sessions and WAV files, from waveform files and from recordings, as sigrok-cli
// reads them; and what it refuses to turn into them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "FileTestSupport.h"
#include "SampleClients.h"
#include "VroconvRun.h"
#include "acquisition/InstrumentState.h"
#include "files/RecordingCsv.h"
#include "files/WaveformFile.h"

namespace vireo::test {

namespace {

// A waveform file of a capture with volts far apart (1 V/div and 5 V/div behind a 10:1 probe).
void WriteCapture(const std::string& path, int32_t timebase, int32_t showA, int32_t showB) {
    ResetState();
    InitTables();
    state.timebaseIndex = timebase, state.showA = showA, state.showB = showB;
    state.probeFactor = 10, state.voltsDivA = 6, state.voltsDivB = 8, state.positionB = 60;
    for (int i = 0; i < RAW_BUFFER_SIZE; ++i) {
        state.rawSamplesA[i] = 127 + static_cast<int>(std::lround(100 * std::cos(i * 0.02)));
        state.rawSamplesB[i] = 30 + (i * 11) % 200;
    }
    for (int i = 0; i < SAMPLES_PER_SCREEN; ++i)
        state.rollSamplesA[i] = 10 + (i * 3) % 230, state.rollSamplesB[i] = 250 - i % 190;
    std::string error;
    ASSERT_TRUE(WriteWaveformFile(path, error)) << error;
}

// A recording through the recorder's own writer: `rows` rows of two channels, `step` seconds
// apart, with a note after row `noteAt` (0: none).
enum class Note { None, Dropped, Settings };
void WriteRecording(const std::string& path, double step, int rows, Note note = Note::None, int noteAt = 0,
                    const char* unit = "V") {
    CsvRecordingWriter writer(path, ExistingFile::Refuse);
    StreamLayout layout{{{"CH.A", unit}, {"CH.B", unit}}, step, "2027-01-04T17:05:09+01:00", "TIME A 1S"};
    std::string error;
    ASSERT_TRUE(writer.Begin(layout, error)) << error;
    SampleChunk chunk;
    double time = 0.0;
    for (int i = 0; i < rows; ++i) {
        if (note != Note::None && i == noteAt) {
            ASSERT_TRUE(writer.Write(chunk, error)) << error;
            chunk.Clear();
            if (note == Note::Dropped) {
                ASSERT_TRUE(writer.NoteDropped(3, error)) << error;
                time += 3 * step;
            } else {
                ASSERT_TRUE(writer.NoteSettings("TIME A 2S", error)) << error;
            }
        }
        chunk.times.push_back(time);
        chunk.values.push_back(12.5 * std::sin(i * 0.1));
        chunk.values.push_back(-3.0 + i * 0.375);
        time += step;
    }
    ASSERT_TRUE(writer.Write(chunk, error) && writer.Finish(error)) << error;
}

}  // namespace

class VroconvStreamsTest : public ::testing::Test {
protected:
    std::string Quoted(const std::string& name) const { return ShellQuoted(folder / name); }
    std::vector<std::string> Files() const { return folder.Names(); }
    TempFolder folder;
};

TEST_F(VroconvStreamsTest, SessionsAndWavHoldWhatTheCsvHolds) {
    struct Case {
        const char* name;
        const char* input;
        std::function<void(const std::string&)> make;
        long long rate;
        std::vector<std::string> channels;
    };
    const Case cases[] = {
        {"a block of both channels at 1 ms/div",
         "block.vro",
         [](const std::string& path) { WriteCapture(path, 16, 1, 1); },
         50000,
         {"CH.A", "CH.B"}},
        {"roll of CH.A at 1 s/div",
         "roll.vro",
         [](const std::string& path) { WriteCapture(path, 25, 1, 0); },
         50,
         {"CH.A"}},
        {"a recording of samples at 10 Hz",
         "Aufnahme über Nacht.csv",
         [](const std::string& path) { WriteRecording(path, 0.1, 700); },
         10,
         {"CH.A", "CH.B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        const std::string input = folder / c.input;
        c.make(input);
        const bool recording = input.substr(input.size() - 4) == ".csv";
        const std::string csv = recording ? input : folder / "record.csv";
        const ToolRun run = Vroconv(ShellQuoted(input) + (recording ? "" : " --csv " + ShellQuoted(csv)) +
                                    " --sr " + Quoted("out put.sr") + " --wav " + Quoted("out put.wav"));
        ASSERT_EQ(run.status, 0) << run.output;
        const CsvColumns columns = ReadCsvColumns(ReadBytes(csv));
        ASSERT_GT(columns.columns.at(0).size(), 100u);

        const SigrokView session = SigrokRead(folder / "out put.sr");
        EXPECT_EQ(session.samplerate, c.rate);
        EXPECT_EQ(session.channels, c.channels);
        ExpectValuesOfCsv(session, c.channels, columns);

        const SigrokView wav = SigrokRead(folder / "out put.wav");
        EXPECT_EQ(wav.samplerate, c.rate);
        std::vector<std::string> wavChannels = {"CH1", "CH2"};
        wavChannels.resize(c.channels.size());
        ExpectValuesOfCsv(wav, wavChannels, columns);

        // The CSV that vroconv wrote is a recording too: its session holds the CSV's values.
        if (!recording) {
            const ToolRun again = Vroconv(ShellQuoted(csv) + " --check --sr " + Quoted("again.sr"));
            ASSERT_EQ(again.status, 0) << again.output;
            EXPECT_EQ(again.output, csv + ": valid recording CSV\n");
            const SigrokView reread = SigrokRead(folder / "again.sr");
            EXPECT_EQ(reread.samplerate, c.rate);
            ExpectValuesOfCsv(reread, c.channels, columns);
        }
    }
}

// What a session or WAV file cannot hold is refused before anything is written, saying why.
TEST_F(VroconvStreamsTest, RefusesWhatAFixedRateFileCannotHold) {
    struct Case {
        const char* name;
        const char* input;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"rows dropped", "dropped.csv",
         [](const std::string& p) { WriteRecording(p, 0.02, 300, Note::Dropped, 120); },
         "3 rows were dropped"},
        {"a settings change", "changed.csv",
         [](const std::string& p) { WriteRecording(p, 0.02, 300, Note::Settings, 150); },
         "the settings changed at"},
        {"measurements, each with its own time", "measured.csv",
         [](const std::string& p) {
             WriteBytes(p, "time (s),CH.A Frequency (Hz)\n0,1000.2\n0.37,999.8\n0.51,1000.1\n1.2,1000\n");
         },
         "Hz"},
        {"rows at 2.5 Hz", "slow.csv", [](const std::string& p) { WriteRecording(p, 0.4, 50); }, "2.5 Hz"},
        {"roll at 30 s/div", "slow.vro", [](const std::string& p) { WriteCapture(p, 29, 1, 1); },
         "1.66666667 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        c.make(folder / c.input);
        // A waveform file's CSV, which could be written, waits for the refusal as well.
        const bool waveform = std::string(c.input).find(".vro") != std::string::npos;
        const ToolRun run = Vroconv(Quoted(c.input) + (waveform ? " --csv " + Quoted("out.csv") : "") +
                                    " --sr " + Quoted("out.sr") + " --wav " + Quoted("out.wav"));
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        EXPECT_EQ(Files(), std::vector<std::string>{c.input});
    }
}

TEST_F(VroconvStreamsTest, WrongArgumentsAreRefused) {
    WriteCapture(folder / "x.vro", 16, 1, 1);
    WriteRecording(folder / "r.csv", 0.02, 10);
    for (const std::string& arguments :
         {Quoted("x.vro") + " --sr", Quoted("x.vro") + " --wav", "--sr " + Quoted("a.sr"),
          Quoted("x.vro") + " --sr " + Quoted("a.sr") + " --nope",
          Quoted("r.csv") + " --png " + Quoted("p.png"), Quoted("r.csv") + " --csv " + Quoted("c.csv"),
          Quoted("x.vro") + " --sr " + Quoted("a.wav"), Quoted("x.vro") + " --wav " + Quoted("a")}) {
        const ToolRun run = Vroconv(arguments);
        EXPECT_EQ(run.status, 2) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("Usage: vroconv"), std::string::npos) << run.output;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"r.csv", "x.vro"}));
    const ToolRun help = Vroconv("--help");
    for (const char* option : {"--sr", "--wav", "RECORDING.csv"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

}  // namespace vireo::test
