#include <sys/stat.h>

#include <functional>
#include <random>

#include "AcquisitionFixture.h"
#include "FileTestSupport.h"
#include "files/TextFiles.h"
#include "files/WaveformFile.h"

namespace vireo::test {

namespace {

// Every line of a file in order: the 28 settings, then the six buffers.
std::vector<int32_t> Values(const WaveformRecord& r) {
    std::vector<int32_t> values(r.settings.begin(), r.settings.end());
    for (const auto* buffer : {&r.rawA, &r.rawB}) values.insert(values.end(), buffer->begin(), buffer->end());
    for (const auto* buffer : {&r.displayA, &r.displayB, &r.rollA, &r.rollB})
        values.insert(values.end(), buffer->begin(), buffer->end());
    return values;
}

// The graph fields a file carries, as one comparable value.
std::array<int32_t, 6> GraphOptions(const InstrumentState& s) {
    return {s.mainGraph.dotMode,   s.mainGraph.interpolate,   s.mainGraph.gridOn,
            s.secondGraph.dotMode, s.secondGraph.interpolate, s.secondGraph.gridOn};
}

std::vector<std::string> SplitText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string JoinText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace

class WaveformFileTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request);
            return MessageAnswer::Ok;
        });
        SetFileDialogHandler([this](const FileDialogRequest& request) {
            dialogs.push_back(request);
            return answer;
        });
    }
    void TearDown() override {
        SetMessageHandler(nullptr);
        SetFileDialogHandler(nullptr);
    }

    // Every setting away from its default, and samples over each buffer's whole range.
    void FillState() {
        const int32_t settings[WAVEFORM_SETTINGS_LINES] = {12, 20, 3,  7, 2, 1, 1, 2, 1, 1, 1,  0,   0,   4,
                                                           2,  0,  45, 0, 0, 0, 1, 1, 0, 0, 30, 200, 254, 10};
        s.timebaseB = settings[0], s.timebaseIndex = settings[1], s.voltsDivA = settings[2];
        s.voltsDivB = settings[3], s.triggerMode = settings[4], s.triggerSource = settings[5];
        s.triggerSlope = settings[6], s.triggerCouple = settings[7], s.showA = settings[8];
        s.showB = settings[9], s.mathAdd = settings[10], s.xyMode = settings[11], s.mathSub = settings[12];
        s.channelMode = settings[13], s.couplingA = settings[14], s.couplingB = settings[15];
        s.windowPosition = settings[16], s.dualWindow = settings[17], s.scrollMode = settings[18];
        s.fftView = settings[19], s.dualShown = settings[20], s.mainGraph.dotMode = settings[21];
        s.mainGraph.interpolate = settings[22], s.mainGraph.gridOn = settings[23];
        s.positionA = settings[24], s.positionB = settings[25], s.triggerLevel = settings[26];
        s.probeFactor = settings[27];
        for (int i = 0; i < RAW_BUFFER_SIZE; ++i) {
            s.rawSamplesA[i] = i % 256;
            s.rawSamplesB[i] = 255 - i % 256;
        }
        for (int i = 0; i < DISPLAY_BUFFER_SIZE; ++i) {
            s.displayA[i] = DISPLAY_SAMPLE_MIN + i * 7;
            s.displayB[i] = DISPLAY_SAMPLE_MAX - i * 61;
            s.rollSamplesA[i] = (i * 3) % 256;
            s.rollSamplesB[i] = 255 - (i * 5) % 256;
        }
    }

    std::string SavedFile() {
        FillState();
        answer = folder / "saved.vro";
        EXPECT_TRUE(SaveWaveformFile());
        return ReadBytes(answer);
    }

    // What a refused load must leave exactly as it was.
    struct Snapshot {
        std::vector<int32_t> values;
        std::array<int32_t, 6> graphs;
        int32_t stopped, groundA, rawLast, displayLast;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take() const {
        return {Values(CaptureWaveform()),
                GraphOptions(s),
                s.stopped,
                s.groundA,
                s.rawSamplesA[FILE_RAW_ENTRIES],
                s.displayA[FILE_DISPLAY_ENTRIES]};
    }

    TempFolder folder;
    FakeHost host;
    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> dialogs;
    std::string answer;
};

TEST_F(WaveformFileTest, SaveAndLoadRestoreEverySettingAndBuffer) {
    SavedFile();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, FileDialogKind::Save);
    EXPECT_EQ(dialogs[0].title, "Graph and Config Save");
    EXPECT_EQ(dialogs[0].filter, "vro file(*.vro);;all(*.*)");
    EXPECT_EQ(dialogs[0].initialName, "");
    const WaveformRecord saved = CaptureWaveform();

    ResetState();
    InitTables();
    s.secondGraph.dotMode = 0, s.secondGraph.interpolate = 1, s.secondGraph.gridOn = 1;
    s.rawSamplesA[FILE_RAW_ENTRIES] = 77;  // the entries files do not carry keep their values
    s.displayB[FILE_DISPLAY_ENTRIES] = 78;
    ASSERT_TRUE(LoadWaveformFile(host));
    EXPECT_EQ(dialogs[1].kind, FileDialogKind::Open);
    EXPECT_EQ(dialogs[1].title, "Graph and Config Load");
    EXPECT_EQ(dialogs[1].filter, "vro file(*.vro);;all(*.*)");

    EXPECT_EQ(Values(CaptureWaveform()), Values(saved));
    EXPECT_EQ(GraphOptions(s),
              (std::array<int32_t, 6>{1, 0, 0, 1, 0, 0}));  // the second screen shares 22..24
    EXPECT_EQ(s.rawSamplesA[FILE_RAW_ENTRIES], 77);
    EXPECT_EQ(s.displayB[FILE_DISPLAY_ENTRIES], 78);
    EXPECT_EQ(s.groundA, 1);  // couplingA 2 is GND
    EXPECT_EQ(s.groundB, 0);
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(host.calls, std::vector<std::string>{"CaptureTimerOff"});
    EXPECT_TRUE(messages.empty());
}

TEST_F(WaveformFileTest, FileLayoutIsByteExact) {
    const std::string text = SavedFile();
    // The settings in the file's line order, written out independently of the program's table.
    std::string expected =
        " 12 \r\n 20 \r\n 3 \r\n 7 \r\n 2 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n 0 \r\n 4 \r\n"
        " 2 \r\n 0 \r\n 45 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 0 \r\n 30 \r\n 200 \r\n 254 \r\n "
        "10 \r\n";
    for (int i = 0; i < 1300; ++i) expected += FormatLine(i % 256);
    for (int i = 0; i < 1300; ++i) expected += FormatLine(255 - i % 256);
    for (int i = 0; i < 1010; ++i) expected += FormatLine(-128 + i * 7);
    for (int i = 0; i < 1010; ++i) expected += FormatLine(65535 - i * 61);
    for (int i = 0; i < 1010; ++i) expected += FormatLine((i * 3) % 256);
    for (int i = 0; i < 1010; ++i) expected += FormatLine(255 - (i * 5) % 256);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(SplitText(text).size(), 6668u);
}

TEST_F(WaveformFileTest, ReaderTakesWhatOtherWritersWrite) {
    std::string text = SavedFile();
    const WaveformRecord saved = CaptureWaveform();
    // Bare LF endings, no blanks, a tab, a plus sign, a decimal and a trailing empty line.
    std::vector<std::string> lines = SplitText(text);
    std::string other;
    for (std::string& line : lines) {
        std::erase(line, ' ');
        other += line + "\n";
    }
    other.replace(0, 2, "\t+12.0");
    other += "\n";
    WriteBytes(folder / "other.vro", other);

    ResetState();
    InitTables();
    ASSERT_TRUE(LoadWaveformFromPath(host, folder / "other.vro"))
        << (messages.empty() ? "" : messages[0].text);
    EXPECT_EQ(Values(CaptureWaveform()), Values(saved));
}

TEST_F(WaveformFileTest, CancelledDialogsChangeNothing) {
    FillState();
    const Snapshot before = Take();
    answer = "";
    EXPECT_FALSE(SaveWaveformFile());
    EXPECT_FALSE(LoadWaveformFile(host));
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(WaveformFileTest, BadFilesAreRefusedAndChangeNothing) {
    const std::vector<std::string> good = SplitText(SavedFile());
    auto edited = [&](size_t line, const std::string& text) {
        std::vector<std::string> lines = good;
        lines[line - 1] = text;
        return JoinText(lines);
    };
    std::mt19937 random(9);
    std::string binary(20000, '\0');
    for (char& byte : binary) byte = static_cast<char>(random());

    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        int32_t line;  // 0: the file as a whole
        const char* reason;
    };
    auto content = [](std::string text) {
        return [text](const std::string& path) { WriteBytes(path, text); };
    };
    std::vector<std::string> shortLines(good.begin(), good.end() - 1);
    std::vector<std::string> longLines = good;
    longLines.push_back(" 5 ");
    const Case cases[] = {
        {"empty", content(""), 1, "ends before this line"},
        {"one line short", content(JoinText(shortLines)), 6668, "ends before this line"},
        {"one line too many", content(JoinText(longLines)), 6669, "more lines"},
        {"timebase of 41", content(edited(2, " 41 ")), 2, "41 is outside 0..35 (timebaseIndex)"},
        {"negative volts index", content(edited(3, "-1 ")), 3, "-1 is outside 0..8 (voltsDivA)"},
        {"huge number", content(edited(100, " 1e300 ")), 100,
         "1e300 is outside 0..255 (rawSamplesA entry 71)"},
        {"beyond 32 bits", content(edited(17, " 4294967296 ")), 17, "outside 0..100 (windowPosition)"},
        {"letters", content(edited(9, "on")), 9, "not a number (showA)"},
        {"number and text", content(edited(10, " 1 x")), 10, "not a number (showB)"},
        {"probe 5", content(edited(28, " 5 ")), 28, "neither 1 nor 10 (probeFactor)"},
        {"raw sample 256", content(edited(29, " 256 ")), 29, "rawSamplesA entry 0"},
        {"display sample 65536", content(edited(2629, " 65536 ")), 2629, "displayA entry 0"},
        {"display sample -129", content(edited(3638, "-129 ")), 3638, "displayA entry 1009"},
        {"negative roll sample", content(edited(6668, "-1 ")), 6668, "rollSamplesB entry 1009"},
        {"binary bytes", content(binary), 1, "not a number"},
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }, 0,
         "Is a directory"},
        {"no read permission",
         [&](const std::string& path) {
             WriteBytes(path, JoinText(good));
             chmod(path.c_str(), 0200);
         },
         0, "Permission denied"},
        {"missing", [](const std::string&) {}, 0, "No such file or directory"},
    };

    ObeyFilePermissions obey;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".vro");
        c.make(path);
        messages.clear();
        const Snapshot before = Take();
        EXPECT_FALSE(LoadWaveformFromPath(host, path));
        EXPECT_EQ(Take(), before);
        EXPECT_TRUE(host.calls.empty());
        ASSERT_EQ(messages.size(), 1u);
        const std::string& text = messages[0].text;
        EXPECT_EQ(messages[0].title, "Graph and Config Load");
        EXPECT_NE(text.find('"' + path + '"'), std::string::npos) << text;
        if (c.line > 0) {
            EXPECT_NE(text.find("line " + std::to_string(c.line) + ":"), std::string::npos) << text;
        }
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
}

TEST_F(WaveformFileTest, AFailedSaveKeepsTheOldFile) {
    const std::string old = "the previous file\r\n";
    struct Case {
        const char* name;
        std::function<std::string()> prepare;  // returns the target
    };
    const Case cases[] = {
        {"read-only folder",
         [&] {
             std::filesystem::create_directory(folder / "locked");
             WriteBytes(folder / "locked/old.vro", old);
             chmod((folder / "locked").c_str(), 0555);
             return folder / "locked/old.vro";
         }},
        {"read-only file",
         [&] {
             WriteBytes(folder / "readonly.vro", old);
             chmod((folder / "readonly.vro").c_str(), 0444);
             return folder / "readonly.vro";
         }},
        {"a directory in the way",
         [&] {
             std::filesystem::create_directories(folder / "taken.vro/inside");
             return folder / "taken.vro";
         }},
    };
    FillState();
    ObeyFilePermissions obey;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.prepare();
        const std::string parent = std::filesystem::path(answer).parent_path();
        const auto entriesBefore = std::distance(std::filesystem::directory_iterator(parent), {});
        messages.clear();
        EXPECT_FALSE(SaveWaveformFile());
        if (std::filesystem::is_regular_file(answer)) {
            EXPECT_EQ(ReadBytes(answer), old);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(parent), {}), entriesBefore);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Graph and Config Save");
        EXPECT_NE(messages[0].text.find('"' + answer + '"'), std::string::npos) << messages[0].text;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.vro/inside"));
}

}  // namespace vireo::test
