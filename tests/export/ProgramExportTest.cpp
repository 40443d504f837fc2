// The real program's "Export PNG..." against the real vroconv: the program, on the simulated
// instrument under Xvfb, saves a capture; each waveform file made from it (block, roll, X-Y,
// spectrum) is loaded through "Data Load" and exported through the File menu, at the window's size
// as it opens and as the user makes it, and vroconv draws the file at the size the picture names,
// byte for byte the same.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"

namespace {

using namespace vireo::harness;
namespace fs = std::filesystem;

constexpr double START_SECONDS = 30.0;
constexpr double WINDOW_SECONDS = 15.0;
constexpr double FILE_SECONDS = 15.0;
constexpr double POLL_SECONDS = 0.05;
constexpr int64_t FIRST_BLOCKS = 3;
constexpr uint16_t MODIFIER_CONTROL = 4;  // ControlMask
constexpr const char* MAIN_TITLE = "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO";
constexpr const char* PANEL_TITLE = "Control";
constexpr const char* SAVE_TITLE = "Graph and Config Save";
constexpr const char* LOAD_TITLE = "Graph and Config Load";
constexpr const char* EXPORT_TITLE = "Export PNG";
constexpr const char* SIZE_TEXT = "Window size";

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A waveform file with some of its settings lines (from 1) replaced.
std::string WithSettings(const std::string& file, const std::vector<std::pair<int, int>>& settings) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = file.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(file.substr(start));
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    for (const auto& [line, value] : settings)
        lines.at(static_cast<size_t>(line - 1)) = " " + std::to_string(value) + " ";
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
    return text;
}

// The text a PNG file keeps under `key` (an uncompressed text chunk), or "".
std::string PngText(const std::string& png, const std::string& key) {
    const std::string marker = key + '\0';
    const size_t at = png.find(marker);
    if (at == std::string::npos || at < 8) return "";
    const uint32_t length = (uint32_t(uint8_t(png[at - 8])) << 24) | (uint32_t(uint8_t(png[at - 7])) << 16) |
                            (uint32_t(uint8_t(png[at - 6])) << 8) | uint32_t(uint8_t(png[at - 5]));
    if (png.compare(at - 4, 4, "tEXt") != 0 || length < marker.size()) return "";
    return png.substr(at + marker.size(), length - marker.size());
}

// "WxH" of a PNG file's header, for failure messages.
std::string PngSize(const std::string& png) {
    if (png.size() < 24) return "no picture";
    auto word = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    return std::to_string(word(16)) + "x" + std::to_string(word(20));
}

struct CommandResult {
    int status;
    std::string output;
};

CommandResult RunCommand(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class ProgramExportTest : public PrivateRuntimeProgramTest {
protected:
    TopLevel WaitForWindow(const std::string& title, double seconds) {
        const double end = MonotonicSeconds() + seconds;
        while (MonotonicSeconds() < end && program->Running()) {
            if (const TopLevel window = x->FindViewable(title); window.id != 0) return window;
            SleepSeconds(POLL_SECONDS);
        }
        return TopLevel{};
    }
    bool WaitForFile(const fs::path& path) {
        const double end = MonotonicSeconds() + FILE_SECONDS;
        while (MonotonicSeconds() < end && program->Running()) {
            if (fs::exists(path)) return true;
            SleepSeconds(POLL_SECONDS);
        }
        return fs::exists(path);
    }
    // Answers the file dialog titled `title` with `path`, as a user types it.
    void AnswerFileDialog(const char* title, const fs::path& path) {
        const TopLevel dialog = WaitForWindow(title, WINDOW_SECONDS);
        ASSERT_NE(dialog.id, 0u) << "no dialog \"" << title << "\"";
        ASSERT_TRUE(x->Focus(dialog.id));
        ASSERT_TRUE(x->Type(dialog.id, path.string()));
        ASSERT_TRUE(x->PressKey(dialog.id, KEYSYM_RETURN));
        // The dialog is modal: the next key reaches the program's windows once it has gone.
        const double end = MonotonicSeconds() + WINDOW_SECONDS;
        while (x->Window(dialog.id).viewable && MonotonicSeconds() < end) SleepSeconds(POLL_SECONDS);
        ASSERT_FALSE(x->Window(dialog.id).viewable) << "the dialog \"" << title << "\" stayed open";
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
    // The menu that opens after `before` was taken; id 0 when none opened.
    uint32_t WaitForMenu(const std::vector<uint32_t>& before) {
        const double end = MonotonicSeconds() + WINDOW_SECONDS;
        while (MonotonicSeconds() < end && program->Running()) {
            for (uint32_t id : OtherWindows())
                if (std::find(before.begin(), before.end(), id) == before.end()) return id;
            SleepSeconds(POLL_SECONDS);
        }
        return 0;
    }
    // A key of the panel's menus, pressed with the panel as the active window.
    void PanelKey(uint32_t keysym, uint16_t modifiers) {
        const TopLevel panel = WaitForWindow(PANEL_TITLE, WINDOW_SECONDS);
        ASSERT_NE(panel.id, 0u);
        ASSERT_TRUE(x->Focus(panel.id));
        ASSERT_TRUE(x->PressKey(panel.id, keysym, modifiers));
    }
    // File > Export PNG... (Alt+F, N) into `path`.
    void ExportPng(const fs::path& path) {
        const std::vector<uint32_t> before = OtherWindows();
        PanelKey('f', MODIFIER_ALT);
        const uint32_t menu = WaitForMenu(before);
        ASSERT_NE(menu, 0u) << "the File menu did not open";
        ASSERT_TRUE(x->PressKey(menu, 'n'));
        AnswerFileDialog(EXPORT_TITLE, path);
        ASSERT_TRUE(WaitForFile(path)) << "nothing exported";
    }
};

TEST_F(ProgramExportTest, LoadedFilesExportWhatVroconvDrawsAtTheNamedSize) {
    ASSERT_TRUE(program->Start(""));
    ASSERT_TRUE(program->WaitForBlocks(FIRST_BLOCKS, START_SECONDS)) << "no captures";
    const TopLevel opened = WaitForWindow(MAIN_TITLE, WINDOW_SECONDS);
    ASSERT_NE(opened.id, 0u);
    const fs::path folder = program->Folder();

    const fs::path saved = folder / "capture.vro";
    PanelKey('s', MODIFIER_CONTROL);
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(SAVE_TITLE, saved));
    ASSERT_TRUE(WaitForFile(saved)) << "the capture was not saved";
    const std::string capture = ReadBytes(saved);

    // Settings lines: 1 TIME B, 2 TIME A, 10 CH.B shown, 12 X-Y, 18 dual window, 20 FFT view.
    const std::pair<const char*, std::vector<std::pair<int, int>>> files[] = {
        {"block", {}},
        {"single", {{18, 0}}},
        {"roll", {{1, 20}, {2, 26}, {10, 1}}},
        {"xy", {{10, 1}, {12, 1}}},
        {"fft", {{1, 12}, {2, 16}, {20, 1}}},
    };
    // As the window opens, then as the user makes it.
    const std::pair<int, int> sizes[] = {{opened.width, opened.height}, {600, 480}};
    for (const auto& [width, height] : sizes) {
        TopLevel main = x->Window(opened.id);
        if (main.width != width || main.height != height) {
            ASSERT_TRUE(x->Place(main.id, main.x, main.y, width, height));
            const double end = MonotonicSeconds() + WINDOW_SECONDS;
            while ((main = x->Window(opened.id)).width != width && MonotonicSeconds() < end)
                SleepSeconds(POLL_SECONDS);
        }
        ASSERT_EQ(main.width, width);
        ASSERT_EQ(main.height, height);
        const std::string named = std::to_string(width) + "x" + std::to_string(height);
        for (const auto& [name, settings] : files) {
            SCOPED_TRACE(std::string(name) + " at " + named);
            const fs::path file = folder / (std::string(name) + ".vro");
            WriteBytes(file, WithSettings(capture, settings));
            PanelKey('o', MODIFIER_CONTROL);
            ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(LOAD_TITLE, file));

            const fs::path exported = folder / (std::string(name) + "-" + named + ".png");
            ASSERT_NO_FATAL_FAILURE(ExportPng(exported));
            const std::string picture = ReadBytes(exported);
            EXPECT_EQ(PngText(picture, SIZE_TEXT), named);

            const fs::path drawn = folder / (std::string(name) + "-" + named + "-vroconv.png");
            const CommandResult run =
                RunCommand(std::string(VROCONV_PROGRAM) + " '" + file.string() + "' --png '" +
                           drawn.string() + "' --size " + PngText(picture, SIZE_TEXT));
            ASSERT_EQ(run.status, 0) << run.output;
            const std::string tool = ReadBytes(drawn);
            EXPECT_TRUE(picture == tool)
                << "the program's " << PngSize(picture) << " against vroconv's " << PngSize(tool);
        }
    }
}

}  // namespace
