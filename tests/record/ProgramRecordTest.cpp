// The recorder in the real program, on the simulated instrument under Xvfb: what it records is what
// the program showed (its own Export CSV of the held capture or roll trace, value by value), a
// setting changed mid-recording is noted and the rows after it follow it, a killed program leaves a
// readable file holding everything older than a second, and the Run menu's item starts and stops a
// recording with its mark on both windows. Every wait is for a state: a file grown, a window shown.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ScopeControls.h"
#include "SampleClients.h"
#include "files/RecordingCsv.h"

namespace {

using namespace vireo::harness;
namespace fs = std::filesystem;

constexpr double START_SECONDS = 30.0;
constexpr double WINDOW_SECONDS = 15.0;
constexpr double GROW_SECONDS = 60.0;
constexpr double POLL_SECONDS = 0.05;
constexpr int64_t FIRST_BLOCKS = 3;
constexpr uint16_t MODIFIER_CONTROL = 4;  // ControlMask
constexpr const char* MAIN_TITLE = "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO";
constexpr const char* PANEL_TITLE = "Control";
constexpr const char* EXPORT_TITLE = "Export CSV";
constexpr const char* EXPORT_SIGROK_TITLE = "Export sigrok session";
constexpr const char* EXPORT_WAV_TITLE = "Export WAV";
constexpr const char* RECORD_DIALOG_TITLE = "Record";
constexpr const char* RECORD_FILE_TITLE = "Record to file";
constexpr int SWEEP_SAMPLES = 500;  // a block's sweep, and the roll trace
constexpr int TIME_A_ONE_SECOND = 25;
constexpr int VOLTS_HALF = 5;  // row of the CH.A volts/div list (the program starts at 5 V/div)
constexpr double FIVE_VOLTS = 5.0, HALF_VOLT = 0.5;
constexpr int COUNTS_PER_DIVISION = 32;
constexpr uint32_t RECORD_DOT = 0xE00000;  // the mark's dot, as the windows draw it

// The CH.A volts/div list of the panel: in Frame3 at (0, 3720), itself at (120, 840), 975 x 315
// twips; the panel's client area is 6015 twips high under its menu bar.
constexpr int TWIPS_PER_PIXEL = 15;
constexpr int PANEL_CLIENT_HEIGHT_TWIPS = 6015;
constexpr int VOLTS_A_X_TWIPS = 0 + 120 + 300;
constexpr int VOLTS_A_Y_TWIPS = 3720 + 840 + 150;
constexpr uint32_t KEYSYM_HOME = 0xFF50;
constexpr uint32_t KEYSYM_DOWN = 0xFF54;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool ReadRecording(const fs::path& path, vireo::RecordingCsv& recording, std::string* why = nullptr) {
    vireo::FileProblem problem;
    recording = vireo::RecordingCsv{};
    if (vireo::ReadRecordingCsv(path.string(), recording, problem)) return true;
    if (why) *why = vireo::DescribeProblem(problem);
    return false;
}

size_t Columns(const vireo::RecordingCsv& recording) {
    return recording.layout.columns.size();
}

// The numbers of an exported CSV (the program's Export CSV...), row by row: time, then each column.
std::vector<std::vector<double>> ReadCsvNumbers(const fs::path& path, std::string& header) {
    std::ifstream file(path);
    std::vector<std::vector<double>> rows;
    std::getline(file, header);
    for (std::string line; std::getline(file, line);) {
        std::vector<double> row;
        size_t start = 0;
        while (start <= line.size()) {
            const size_t end = std::min(line.find(',', start), line.size());
            row.push_back(std::stod(line.substr(start, end - start)));
            start = end + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

// Equal as the export's six significant figures can tell.
bool SameVolts(double a, double b) {
    return std::abs(a - b) <= 1e-5 * std::max(1.0, std::abs(a));
}

class ProgramRecordTest : public PrivateRuntimeProgramTest {
protected:
    bool WaitFor(const std::function<bool()>& state, double seconds) {
        const double end = MonotonicSeconds() + seconds;
        while (MonotonicSeconds() < end) {
            if (state()) return true;
            if (!program->Running()) return state();
            SleepSeconds(POLL_SECONDS);
        }
        return state();
    }
    TopLevel WaitForWindow(const std::string& title, double seconds = WINDOW_SECONDS) {
        TopLevel found;
        WaitFor([&] { return (found = x->FindViewable(title)).id != 0; }, seconds);
        return found;
    }
    // Waits until the recording reads back with `rows` rows (after the last settings note with
    // `afterNote`); the recording is read back into `recording`.
    bool WaitForRows(const fs::path& path, size_t rows, vireo::RecordingCsv& recording,
                     bool afterNote = false) {
        return WaitFor(
            [&] {
                if (!ReadRecording(path, recording)) return false;
                size_t counted = recording.rows.Rows();
                if (afterNote) {
                    if (recording.settingsChanges.empty()) return false;
                    const double note = recording.settingsChanges.back();
                    counted = static_cast<size_t>(std::count_if(recording.rows.times.begin(),
                                                                recording.rows.times.end(),
                                                                [note](double t) { return t >= note; }));
                }
                return counted >= rows;
            },
            GROW_SECONDS);
    }
    void PanelKey(uint32_t keysym, uint16_t modifiers) {
        const TopLevel panel = WaitForWindow(PANEL_TITLE);
        ASSERT_NE(panel.id, 0u);
        ASSERT_TRUE(x->Focus(panel.id));
        ASSERT_TRUE(x->PressKey(panel.id, keysym, modifiers));
    }
    // Answers a file dialog (or any dialog taking a typed line) titled `title` with `text`.
    void AnswerDialog(const char* title, const std::string& text) {
        const TopLevel dialog = WaitForWindow(title);
        ASSERT_NE(dialog.id, 0u) << "no dialog \"" << title << "\"";
        ASSERT_TRUE(x->Focus(dialog.id));
        if (!text.empty()) {
            ASSERT_TRUE(x->Type(dialog.id, text));
        }
        ASSERT_TRUE(x->PressKey(dialog.id, KEYSYM_RETURN));
        ASSERT_TRUE(WaitFor([&] { return !x->Window(dialog.id).viewable; }, WINDOW_SECONDS))
            << "the dialog \"" << title << "\" stayed open";
    }
    // The viewable menus and pop-ups: top-levels that are neither dialogs nor the two windows.
    std::vector<uint32_t> OtherWindows() {
        std::vector<uint32_t> ids;
        for (const TopLevel& window : x->TopLevels())
            if (window.viewable && !window.dialog && window.title != MAIN_TITLE &&
                window.title != PANEL_TITLE)
                ids.push_back(window.id);
        return ids;
    }
    // Opens a panel menu with Alt+`menu` and chooses its item `item` by its letter.
    // Opens the panel's menu `menu` (its Alt key) and presses `items` in turn, each in the menu or
    // submenu the key before it opened.
    void MenuItem(uint32_t menu, std::initializer_list<uint32_t> items) {
        std::vector<uint32_t> before = OtherWindows();
        PanelKey(menu, MODIFIER_ALT);
        for (uint32_t item : items) {
            uint32_t opened = 0;
            ASSERT_TRUE(WaitFor(
                [&] {
                    for (uint32_t id : OtherWindows())
                        if (std::find(before.begin(), before.end(), id) == before.end()) opened = id;
                    return opened != 0;
                },
                WINDOW_SECONDS))
                << "the menu did not open";
            before = OtherWindows();
            ASSERT_TRUE(x->PressKey(opened, item));
        }
    }
    void MenuItem(uint32_t menu, uint32_t item) { MenuItem(menu, {item}); }
    void ExportCsv(const fs::path& path) {
        MenuItem('f', 'v');
        AnswerDialog(EXPORT_TITLE, path.string());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(path); }, WINDOW_SECONDS)) << "nothing exported";
    }
    // STOP (Ctrl+R) holds the capture or the roll trace; the program ends with SIGTERM, which
    // completes the recording.
    void StopAndEnd() { PanelKey('r', MODIFIER_CONTROL); }
    // Chooses row `row` of CH.A's volts/div list by its drop-down list and the keys.
    void ChooseVoltsA(int row) {
        const TopLevel panel = WaitForWindow(PANEL_TITLE);
        ASSERT_NE(panel.id, 0u);
        const int menuBar = panel.height - PANEL_CLIENT_HEIGHT_TWIPS / TWIPS_PER_PIXEL;
        const std::vector<uint32_t> before = OtherWindows();
        ASSERT_TRUE(x->Click(panel.id, VOLTS_A_X_TWIPS / TWIPS_PER_PIXEL,
                             menuBar + VOLTS_A_Y_TWIPS / TWIPS_PER_PIXEL));
        uint32_t popup = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (uint32_t id : OtherWindows())
                    if (std::find(before.begin(), before.end(), id) == before.end()) popup = id;
                return popup != 0;
            },
            WINDOW_SECONDS));
        ASSERT_TRUE(x->PressKey(popup, KEYSYM_HOME));
        for (int i = 0; i < row; ++i) ASSERT_TRUE(x->PressKey(popup, KEYSYM_DOWN));
        ASSERT_TRUE(x->PressKey(popup, KEYSYM_RETURN));
    }
    // Whether `window` shows the recording's red dot somewhere in its lowest `band` pixels (the
    // main window's status bar) or anywhere (band 0).
    bool ShowsRecordDot(const TopLevel& window, int band = 0) {
        const ScreenPixels screen = x->Screenshot();
        if (screen.width == 0) return false;
        const int top = band > 0 ? window.y + window.height - band : window.y;
        int run = 0;
        for (int y = std::max(top, 0); y < std::min(window.y + window.height, screen.height); ++y) {
            for (int px = std::max(window.x, 0); px < std::min(window.x + window.width, screen.width); ++px) {
                run = screen.At(px, y) == RECORD_DOT ? run + 1 : 0;
                if (run >= 3) return true;
            }
            run = 0;
        }
        return false;
    }
    // The last `rows` rows of the recording as rows of time and values.
    static std::vector<std::vector<double>> LastRows(const vireo::RecordingCsv& recording, size_t rows) {
        std::vector<std::vector<double>> last;
        const size_t columns = Columns(recording), count = recording.rows.Rows();
        for (size_t i = count - std::min(rows, count); i < count; ++i) {
            std::vector<double> row{recording.rows.times[i]};
            for (size_t c = 0; c < columns; ++c) row.push_back(recording.rows.values[i * columns + c]);
            last.push_back(row);
        }
        return last;
    }
    // The program's own export of what it holds against the recording's last rows, value by value.
    void ExpectRecordingEndsWithExport(const fs::path& recorded, const fs::path& exported) {
        std::string header;
        const std::vector<std::vector<double>> shown = ReadCsvNumbers(exported, header);
        ASSERT_EQ(shown.size(), static_cast<size_t>(SWEEP_SAMPLES)) << header;
        vireo::RecordingCsv recording;
        std::string why;
        ASSERT_TRUE(ReadRecording(recorded, recording, &why)) << why;
        ASSERT_EQ(Columns(recording), shown.front().size() - 1) << header;
        ASSERT_GE(recording.rows.Rows(), shown.size());
        const std::vector<std::vector<double>> last = LastRows(recording, shown.size());
        int differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            // Times from the first row of each: the export counts from the sweep's first sample.
            EXPECT_NEAR(last[i][0] - last[0][0], shown[i][0], 1e-6 + shown[i][0] * 1e-6) << "row " << i;
            for (size_t c = 1; c < shown[i].size(); ++c)
                if (!SameVolts(last[i][c], shown[i][c]) && ++differing <= 5)
                    ADD_FAILURE() << "row " << i << " column " << c << ": recorded " << last[i][c]
                                  << ", shown " << shown[i][c];
        }
        EXPECT_EQ(differing, 0);
    }
};

TEST_F(ProgramRecordTest, BlocksRecordedAreTheBlocksShown) {
    const fs::path recorded = program->Folder() / "blocks.csv";
    program->AddArguments({"--record", recorded.string()});
    ASSERT_TRUE(program->Start(""));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
    vireo::RecordingCsv recording;
    ASSERT_TRUE(WaitForRows(recorded, 5 * SWEEP_SAMPLES, recording)) << "the recording did not grow";
    EXPECT_EQ(recording.layout.columns.front().name, "CH.A");
    EXPECT_EQ(recording.layout.columns.front().unit, "V");

    ASSERT_NO_FATAL_FAILURE(StopAndEnd());
    const fs::path exported = program->Folder() / "shown.csv";
    ASSERT_NO_FATAL_FAILURE(ExportCsv(exported));
    ASSERT_EQ(program->Terminate(WINDOW_SECONDS), 0);
    ExpectRecordingEndsWithExport(recorded, exported);
    // Whole blocks, one after another.
    ASSERT_TRUE(ReadRecording(recorded, recording));
    EXPECT_EQ(recording.rows.Rows() % SWEEP_SAMPLES, 0u) << recording.rows.Rows();
    EXPECT_EQ(recording.droppedRows, 0);
}

TEST_F(ProgramRecordTest, RollSamplesRecordedAreTheTraceShown) {
    const fs::path recorded = program->Folder() / "roll.csv";
    program->AddArguments({"--record", recorded.string()});
    // A slow signal, so that the roll trace shows it changing.
    ASSERT_TRUE(program->Start("a=sine,a.freq=0.2,a.amp=1.5"));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
    ASSERT_TRUE(ChooseTimeA(*x, TIME_A_ONE_SECOND));
    vireo::RecordingCsv recording;
    // More than a trace after the change to 1 s/div: the trace is full of the recording's samples.
    ASSERT_TRUE(WaitForRows(recorded, SWEEP_SAMPLES + 20, recording, true)) << "no roll samples recorded";

    ASSERT_NO_FATAL_FAILURE(StopAndEnd());
    const fs::path exported = program->Folder() / "trace.csv";
    ASSERT_NO_FATAL_FAILURE(ExportCsv(exported));
    ASSERT_EQ(program->Terminate(WINDOW_SECONDS), 0);
    ExpectRecordingEndsWithExport(recorded, exported);
    // The roll rows are a sample interval of 1 s/div apart: 20 ms.
    ASSERT_TRUE(ReadRecording(recorded, recording));
    const std::vector<std::vector<double>> last = LastRows(recording, SWEEP_SAMPLES);
    for (size_t i = 1; i < last.size(); ++i)
        ASSERT_NEAR(last[i][0] - last[i - 1][0], 0.02, 1e-6) << "row " << i;
}

TEST_F(ProgramRecordTest, ASettingChangedMidRecordingIsNotedAndFollowed) {
    const fs::path recorded = program->Folder() / "change.csv";
    program->AddArguments({"--record", recorded.string()});
    ASSERT_TRUE(program->Start("a=sine,a.freq=1k,a.amp=1"));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
    vireo::RecordingCsv recording;
    ASSERT_TRUE(WaitForRows(recorded, 2 * SWEEP_SAMPLES, recording)) << "the recording did not grow";
    const size_t notesBefore = recording.settingsChanges.size();

    ASSERT_NO_FATAL_FAILURE(ChooseVoltsA(VOLTS_HALF));
    ASSERT_TRUE(WaitFor(
        [&] {
            return ReadRecording(recorded, recording) && recording.settingsChanges.size() > notesBefore &&
                   recording.rows.Rows() > 0 &&
                   recording.rows.times.back() > recording.settingsChanges.back() &&
                   recording.rows.Rows() % SWEEP_SAMPLES == 0 &&
                   std::count_if(recording.rows.times.begin(), recording.rows.times.end(), [&](double t) {
                       return t >= recording.settingsChanges.back();
                   }) >= 2 * SWEEP_SAMPLES;
        },
        GROW_SECONDS))
        << "no settings note, or no rows after it";
    ASSERT_EQ(program->Terminate(WINDOW_SECONDS), 0);
    ASSERT_TRUE(ReadRecording(recorded, recording));

    // The volts step by a 32nd of a division: 5 V/div before the note, 0.5 V/div after it. The
    // smallest step between neighbouring samples of each block says which scale made it.
    const double note = recording.settingsChanges.back();
    auto smallestStep = [&](bool after) {
        double smallest = INFINITY;
        for (size_t i = 1; i < recording.rows.Rows(); ++i) {
            if ((recording.rows.times[i - 1] >= note) != after || (recording.rows.times[i] >= note) != after)
                continue;
            const double step = std::abs(recording.rows.values[i * Columns(recording)] -
                                         recording.rows.values[(i - 1) * Columns(recording)]);
            if (step > 1e-9) smallest = std::min(smallest, step);
        }
        return smallest;
    };
    const double before = smallestStep(false), after = smallestStep(true);
    ASSERT_TRUE(std::isfinite(before) && std::isfinite(after));
    // The converter's scale and the calibration may stretch a count a little; the ratio is the
    // ratio of the two ranges.
    EXPECT_NEAR(before / after, FIVE_VOLTS / HALF_VOLT, 0.5) << before << " V against " << after << " V";
    EXPECT_NEAR(after, HALF_VOLT / COUNTS_PER_DIVISION, HALF_VOLT / COUNTS_PER_DIVISION * 0.2);
}

TEST_F(ProgramRecordTest, AKilledProgramLeavesARecordingOfAllButTheLastSecond) {
    const fs::path recorded = program->Folder() / "killed.csv";
    program->AddArguments({"--record", recorded.string()});
    ASSERT_TRUE(program->Start(""));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
    vireo::RecordingCsv recording;
    ASSERT_TRUE(WaitForRows(recorded, 2 * SWEEP_SAMPLES, recording)) << "the recording did not grow";
    // Every block the program had read by now is more than a second old at the kill.
    const int64_t blocksRead = program->Counters().blocksRead[0];
    const double counted = MonotonicSeconds();
    // The time is what the test is about: the program runs on for a second and a half.
    ASSERT_FALSE(WaitFor([] { return false; }, counted + 1.5 - MonotonicSeconds())) << "the program ended";
    ASSERT_TRUE(program->Running());
    ASSERT_EQ(kill(program->Pid(), SIGKILL), 0);
    program->WaitForExit(WINDOW_SECONDS);

    std::string why;
    ASSERT_TRUE(ReadRecording(recorded, recording, &why)) << why;
    // The first block read may have come before the recording began; every later one is in the
    // file, or counted as dropped there.
    const int64_t held = static_cast<int64_t>(recording.rows.Rows()) + recording.droppedRows;
    EXPECT_GE(held, (blocksRead - 1) * SWEEP_SAMPLES)
        << blocksRead << " blocks read a second and a half before";
}

TEST_F(ProgramRecordTest, TheRunMenuStartsAndStopsARecordingMarkedOnBothWindows) {
    ASSERT_TRUE(program->Start(""));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
    const TopLevel main = WaitForWindow(MAIN_TITLE), panel = WaitForWindow(PANEL_TITLE);
    ASSERT_NE(main.id, 0u);
    ASSERT_NE(panel.id, 0u);
    EXPECT_FALSE(ShowsRecordDot(main));
    EXPECT_FALSE(ShowsRecordDot(panel));

    // Run > Record > Start recording...: the measurements of each capture, into a new file.
    const fs::path recorded = program->Folder() / "measured.csv";
    ASSERT_NO_FATAL_FAILURE(MenuItem('r', {'r', 'r'}));
    const TopLevel dialog = WaitForWindow(RECORD_DIALOG_TITLE);
    ASSERT_NE(dialog.id, 0u) << "no dialog \"" << RECORD_DIALOG_TITLE << "\"";
    ASSERT_TRUE(x->Focus(dialog.id));
    // The dialog opens on its first choice, the samples; the next is the measurements of each
    // capture. (A mnemonic clicks an option only a moment later, after Return would have come.)
    ASSERT_TRUE(x->PressKey(dialog.id, KEYSYM_DOWN));
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(RECORD_DIALOG_TITLE, ""));
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(RECORD_FILE_TITLE, recorded.string()));
    vireo::RecordingCsv recording;
    ASSERT_TRUE(WaitForRows(recorded, 20, recording)) << "the recording did not grow";
    EXPECT_GT(Columns(recording), 10u);
    EXPECT_EQ(recording.layout.columns.front().name, "CH.A Frequency");
    EXPECT_TRUE(WaitFor([&] { return ShowsRecordDot(x->Window(main.id), 40); }, WINDOW_SECONDS))
        << "no mark on the main window's status bar";
    EXPECT_TRUE(WaitFor([&] { return ShowsRecordDot(x->Window(panel.id)); }, WINDOW_SECONDS))
        << "no mark on the panel";

    // Its key stops it: the file is complete, the marks go.
    ASSERT_NO_FATAL_FAILURE(PanelKey('r', MODIFIER_CONTROL | MODIFIER_SHIFT));
    EXPECT_TRUE(
        WaitFor([&] { return !ShowsRecordDot(x->Window(main.id)) && !ShowsRecordDot(x->Window(panel.id)); },
                WINDOW_SECONDS))
        << "a mark stayed";
    ASSERT_TRUE(ReadRecording(recorded, recording));
    const size_t rows = recording.rows.Rows();
    // Stopped, it grows no more while the program runs on.
    ASSERT_TRUE(program->WaitForBlocks(program->Counters().blocksAcknowledged + 20, START_SECONDS));
    ASSERT_TRUE(ReadRecording(recorded, recording));
    EXPECT_EQ(recording.rows.Rows(), rows);
    EXPECT_TRUE(program->Running());
}

// File > Export sigrok session... and Export WAV... write the capture the screens hold, as the real
// sigrok-cli and sox read them: the values of the program's own Export CSV, at the capture's rate.
TEST_F(ProgramRecordTest, TheFileMenuExportsTheCaptureShownForSigrokAndSox) {
    ASSERT_TRUE(program->Start(""));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
    ASSERT_TRUE(SwitchChannelBOn(*x));
    ASSERT_TRUE(program->WaitForBlocks(program->Counters().blocksAcknowledged + 4, START_SECONDS));
    ASSERT_NO_FATAL_FAILURE(StopAndEnd());

    const fs::path csv = program->Folder() / "shown.csv";
    const fs::path session = program->Folder() / "night run.sr";
    const fs::path wav = program->Folder() / "night run.wav";
    ASSERT_NO_FATAL_FAILURE(ExportCsv(csv));
    ASSERT_NO_FATAL_FAILURE(MenuItem('f', 'i'));
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(EXPORT_SIGROK_TITLE, session.string()));
    ASSERT_NO_FATAL_FAILURE(MenuItem('f', 'w'));
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(EXPORT_WAV_TITLE, wav.string()));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(session) && fs::exists(wav); }, WINDOW_SECONDS))
        << "nothing exported";
    ASSERT_EQ(program->Terminate(WINDOW_SECONDS), 0);

    const vireo::test::CsvColumns shown = vireo::test::ReadCsvColumns(ReadText(csv));
    ASSERT_EQ(shown.names, (std::vector<std::string>{"time", "CH.A", "CH.B"}));
    const double interval = shown.columns[0].at(1) - shown.columns[0].at(0);
    const long long rate = std::llround(1.0 / interval);
    for (const fs::path& file : {session, wav}) {
        SCOPED_TRACE(file.filename().string());
        const vireo::test::SigrokView read = vireo::test::SigrokRead(file.string());
        EXPECT_EQ(read.samplerate, rate);
        // A session names its channels; a WAV file has numbered ones.
        const std::vector<std::string> names =
            file == session ? std::vector<std::string>{"CH.A", "CH.B"} : std::vector<std::string>{"CH1", "CH2"};
        ASSERT_EQ(read.channels, names);
        for (size_t c = 0; c < names.size(); ++c) {
            const std::vector<double>& values = read.values.at(names[c]);
            const std::vector<double>& volts = shown.columns[c + 1];
            ASSERT_EQ(values.size(), volts.size());
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_NEAR(values[i], volts[i], vireo::test::PrintedTolerance(volts[i])) << names[c] << " " << i;
        }
    }
    const std::map<std::string, std::string> sox = vireo::test::SoxInfo(wav.string());
    EXPECT_EQ(sox.at("Channels"), "2");
    EXPECT_EQ(sox.at("Sample Encoding"), "32-bit Floating Point PCM");
}

TEST_F(ProgramRecordTest, TheCommandLineNeverRecordsOverAFile) {
    const fs::path existing = program->Folder() / "earlier.csv";
    std::ofstream(existing) << "kept\n";
    program->AddArguments({"--record-measurements", existing.string()});
    ASSERT_TRUE(program->Start(""));
    EXPECT_EQ(program->WaitForExit(START_SECONDS), 2);
    EXPECT_NE(program->Output().find("exists already"), std::string::npos) << program->Output();
    EXPECT_EQ(x->FindViewable(MAIN_TITLE).id, 0u);
    std::ifstream file(existing);
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "kept");
}

}  // namespace
