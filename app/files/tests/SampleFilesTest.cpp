// The capture exported as a sigrok session and as a WAV file, opened by sigrok-cli and sox and
// compared with "Export CSV..." of the same capture; and the writers' refusals and failures, which
// must never leave a file that passes for a finished one.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "FileTestSupport.h"
#include "SampleClients.h"
#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "files/CaptureExport.h"
#include "files/Export.h"
#include "files/SigrokSession.h"
#include "files/WavFile.h"
#include "measure/Sweep.h"

namespace vireo::test {

namespace {

struct CaptureCase {
    const char* name;
    int32_t timebase, showA, showB;
    int32_t rollEmpty;    // roll slots not yet recorded
    const char* file;     // the name, without its extension
    size_t chunkSamples;  // 0: through ExportCapture; else a session in chunks of this many
};

const CaptureCase CAPTURES[] = {
    {"block, both channels at 1 ms/div", 16, 1, 1, 0, "block", 0},
    {"block, CH.B alone at 10 ms/div", 19, 0, 1, 0, "channel B", 0},
    {"roll at 2 s/div, recorded from slot 120", 26, 1, 1, 120, "roll", 0},
    {"a name with spaces and letters beyond ASCII", 13, 1, 0, 0, "Messung Größe 0,1 ms ‘Ω’", 0},
    {"a session in chunks of 64 samples", 16, 1, 1, 0, "chunked", 64},
};

std::vector<std::string> Names(const CsvColumns& csv) {
    return std::vector<std::string>(csv.names.begin() + 1, csv.names.end());
}

std::vector<std::string> WavChannels(size_t count) {
    std::vector<std::string> names;
    for (size_t c = 1; c <= count; ++c) names.push_back("CH" + std::to_string(c));
    return names;
}

// `count` rows of one channel, `step` seconds apart.
SampleChunk Drifting(int count, double step) {
    SampleChunk chunk;
    for (int i = 0; i < count; ++i) chunk.times.push_back(i * step), chunk.values.push_back(i % 7);
    return chunk;
}

bool WriteAll(SampleWriter& writer, const CaptureStream& capture, std::string& error) {
    return writer.Begin(capture.layout, error) && writer.Write(capture.rows, error) && writer.Finish(error);
}

}  // namespace

class SampleFilesTest : public StateTest {
protected:
    // A capture with volts far apart: 1 V/div on A and 5 V/div on B behind a 10:1 probe, a count
    // worth a third of a volt and more.
    void Capture(const CaptureCase& c) {
        s.timebaseIndex = c.timebase, s.showA = c.showA, s.showB = c.showB;
        s.probeFactor = 10, s.voltsDivA = 6, s.voltsDivB = 8, s.positionA = 100, s.positionB = 140;
        for (int i = 0; i < RAW_BUFFER_SIZE; ++i) {
            s.rawSamplesA[i] = 127 + static_cast<int>(std::lround(110 * std::sin(i * 0.031)));
            s.rawSamplesB[i] = 40 + (i * 7) % 180;
        }
        for (int i = 0; i < SAMPLES_PER_SCREEN; ++i)
            s.rollSamplesA[i] = 20 + (i * 13) % 215, s.rollSamplesB[i] = 230 - i % 200;
        s.rollEmptyA = s.rollEmptyB = c.rollEmpty;
        DeriveSettings();
    }
    // Exports the capture as `extension`, as the File menu does or in small chunks.
    std::string Export(const CaptureCase& c, const std::string& extension) {
        const std::string path = folder / (std::string(c.file) + extension);
        std::string error;
        if (c.chunkSamples > 0 && extension == ".sr") {
            SigrokSessionWriter writer(path, ExistingFile::Refuse, c.chunkSamples);
            EXPECT_TRUE(WriteAll(writer, CaptureOf(state), error)) << error;
        } else {
            EXPECT_TRUE(ExportCapture(path, error)) << error;
        }
        return path;
    }
    long long Rate() const { return std::llround(1.0 / SweepOf(state).sampleTime); }

    // Only the files a test made itself, none half written.
    std::vector<std::string> Files() const { return folder.Names(); }

    TempFolder folder;
};

TEST_F(SampleFilesTest, SigrokCliReadsExportsAsTheCsvHasThem) {
    for (const CaptureCase& c : CAPTURES) {
        SCOPED_TRACE(c.name);
        Capture(c);
        const CsvColumns csv = ReadCsvColumns(SweepCsv(SweepOf(state)));
        ASSERT_GT(csv.columns.at(0).size(), 100u);

        const SigrokView session = SigrokRead(Export(c, ".sr"));
        EXPECT_EQ(session.samplerate, Rate());
        EXPECT_EQ(session.channels, Names(csv));
        EXPECT_EQ(session.units, std::vector<std::string>{" V DC"});
        ExpectValuesOfCsv(session, Names(csv), csv);

        const SigrokView wav = SigrokRead(Export(c, ".wav"));
        EXPECT_EQ(wav.samplerate, Rate());
        EXPECT_EQ(wav.channels, WavChannels(Names(csv).size()));
        ExpectValuesOfCsv(wav, WavChannels(Names(csv).size()), csv);
    }
}

TEST_F(SampleFilesTest, SoxReadsExportedWavAsFloatVolts) {
    for (const CaptureCase& c : CAPTURES) {
        SCOPED_TRACE(c.name);
        Capture(c);
        const CsvColumns csv = ReadCsvColumns(SweepCsv(SweepOf(state)));
        const auto info = SoxInfo(Export(c, ".wav"));
        EXPECT_EQ(info.count("Input File"), 1u);
        EXPECT_EQ(info.at("Channels"), std::to_string(csv.names.size() - 1));
        EXPECT_EQ(std::llround(std::stod(info.at("Sample Rate"))), Rate());
        EXPECT_EQ(info.at("Sample Encoding"), "32-bit Floating Point PCM");
        EXPECT_NE(info.at("Duration").find("= " + std::to_string(csv.columns[0].size()) + " samples"),
                  std::string::npos)
            << info.at("Duration");
    }
}

// What the formats cannot hold is refused with the reason, and nothing is left on the disk.
TEST_F(SampleFilesTest, WritersRefuseWhatTheFormatCannotHold) {
    const StreamLayout volts{{{"CH.A", "V"}, {"CH.B", "V"}}, 0.02, "", ""};
    const SampleChunk rows{{0.0, 0.02, 0.04}, {1, 2, 3, 4, 5, 6}};
    struct Case {
        const char* name;
        StreamLayout layout;
        std::function<bool(SampleWriter&, std::string&)> after;  // what comes after Begin
        const char* reason;
    };
    auto write = [](const SampleChunk& chunk) {
        return [chunk](SampleWriter& w, std::string& e) { return w.Write(chunk, e) && w.Finish(e); };
    };
    const Case cases[] = {
        {"measurements carry their own times",
         {{{"CH.A", "V"}}, 0.0, "", ""},
         write(rows),
         "not evenly spaced"},
        {"roll at 30 s/div is 1.67 Hz", {{{"CH.A", "V"}}, 0.6, "", ""}, write(rows), "1.66666667 Hz"},
        {"a rate off a whole number of hertz",
         {{{"CH.A", "V"}}, 0.0200001, "", ""},
         write(rows),
         "49.99975 Hz"},
        {"times drifting away from the whole rate",
         {{{"CH.A", "V"}}, 0.02 * (1 + 5e-7), "", ""},
         write(Drifting(300000, 0.02 * (1 + 5e-7))),
         "where the sample rate puts it"},
        {"a column that is no volts", {{{"CH.A Frequency", "Hz"}}, 0.02, "", ""}, write(rows), "volts only"},
        {"rows with a gap", volts, write({{0.0, 0.02, 0.08}, {1, 2, 3, 4, 5, 6}}), "row 3 is at 0.08 s"},
        {"a later chunk that does not go on", volts,
         [&](SampleWriter& w, std::string& e) {
             return w.Write(rows, e) && w.Write({{1.0}, {7, 8}}, e) && w.Finish(e);
         },
         "row 4 is at 1 s"},
        {"rows dropped", volts,
         [&](SampleWriter& w, std::string& e) { return w.Write(rows, e) && w.NoteDropped(120, e); },
         "120 rows were dropped"},
        {"settings changed", volts,
         [&](SampleWriter& w, std::string& e) { return w.Write(rows, e) && w.NoteSettings("TIME A 2S", e); },
         "settings changed"},
        {"no rows at all", volts, [](SampleWriter& w, std::string& e) { return w.Finish(e); }, "no samples"},
    };
    for (const Case& c : cases) {
        for (const char* extension : {".sr", ".wav"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + extension);
            std::string error;
            auto writer =
                MakeSampleWriter(folder / (std::string("refused") + extension), ExistingFile::Refuse, error);
            ASSERT_TRUE(writer);
            EXPECT_FALSE(writer->Begin(c.layout, error) && c.after(*writer, error));
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            writer.reset();
            EXPECT_EQ(Files(), std::vector<std::string>{}) << "left behind";
        }
    }
}

// A file appears only once complete: an earlier one stays whole until then and keeps its
// permissions and its link; a writer given up, or one that cannot write, leaves nothing.
TEST_F(SampleFilesTest, FilesAppearOnlyComplete) {
    Capture(CAPTURES[0]);
    const CaptureStream capture = CaptureOf(state);
    for (const char* extension : {".sr", ".wav", ".SR", ".Wav"}) {
        SCOPED_TRACE(extension);
        const std::string path = folder / (std::string("kept") + extension);
        const std::string link = folder / (std::string("link") + extension);
        WriteBytes(path, "earlier");
        chmod(path.c_str(), 0640);
        std::filesystem::create_symlink(path, link);
        std::string error;

        // Refused where a file is; a writer given up midway leaves nothing.
        EXPECT_FALSE(MakeSampleWriter(path, ExistingFile::Refuse, error)->Begin(capture.layout, error));
        auto writer = MakeSampleWriter(link, ExistingFile::Replace, error);
        ASSERT_TRUE(writer->Begin(capture.layout, error) && writer->Write(capture.rows, error)) << error;
        EXPECT_EQ(ReadBytes(path), "earlier");
        writer.reset();
        EXPECT_EQ(ReadBytes(path), "earlier");

        // Replaced through the link once complete, permissions kept.
        writer = MakeSampleWriter(link, ExistingFile::Replace, error);
        ASSERT_TRUE(WriteAll(*writer, capture, error)) << error;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        const bool session = std::string(extension) == ".sr" || std::string(extension) == ".SR";
        const std::vector<std::string> channels =
            session ? std::vector<std::string>{"CH.A", "CH.B"} : std::vector<std::string>{"CH1", "CH2"};
        EXPECT_EQ(SigrokRead(path).channels, channels);
        struct stat info {};
        stat(path.c_str(), &info);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(Files(), (std::vector<std::string>{std::string("kept") + extension,
                                                     std::string("link") + extension}));
        std::filesystem::remove(path);
        std::filesystem::remove(link);
    }

    // Nowhere to write: a folder in the way, a folder that takes no files, a name of no format.
    std::filesystem::create_directory(folder / "taken.sr");
    std::filesystem::create_directory(folder / "closed");
    std::filesystem::permissions(folder / "closed",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ObeyFilePermissions obey;
    for (const std::string& path :
         {folder / "taken.sr", folder / "closed/capture.wav", folder / "capture.txt"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(ExportCapture(path, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"closed", "taken.sr"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "closed"));
}

// A disk that fills up midway: the export fails saying so, the earlier file stays as it was and
// nothing else is left there.
TEST_F(SampleFilesTest, AFullDiskKeepsTheEarlierFile) {
    const std::string disk = folder / "disk";
    std::filesystem::create_directory(disk);
    if (mount("vireo-small", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};

    StreamLayout layout{{{"CH.A", "V"}, {"CH.B", "V"}}, 0.01, "", ""};
    SampleChunk rows;
    for (int i = 0; i < 20000; ++i) {
        rows.times.push_back(i * 0.01);
        rows.values.push_back(std::sin(i * 0.37) * 3.3);
        rows.values.push_back(std::cos(i * 0.11));
    }
    for (const char* name : {"kept.sr", "kept.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = disk + "/" + name;
        WriteBytes(path, "earlier");
        std::string error;
        EXPECT_FALSE(ExportStream(path, layout, rows, error));
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(path), "earlier");
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(disk)) ++files;
        EXPECT_EQ(files, 1u);
        std::filesystem::remove(path);
    }
}

}  // namespace vireo::test
