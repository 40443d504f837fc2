// The real windows on Qt's offscreen platform, started against the scripted instrument, with the
// message and file dialog seams answered from queues and every question recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AcquisitionFixture.h"
#include "acquisition/Handshake.h"
#include "common/Messages.h"
#include "ui/ScopeApplication.h"

namespace vireo::test {

class OutputTest : public ::testing::Test {
protected:
    // What the windows looked like when a question was asked: arranged for the output.
    struct Arranged {
        QRect main, panel;
        QImage panelPicture;  // the panel as it draws itself
    };

    void SetUp() override {
        ResetState();
        setenv("VIREO_PORT_DEVICE", ScriptedModulePath().c_str(), 1);
        ASSERT_NE(instrument.handle, nullptr);
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        work = std::filesystem::temp_directory_path() / ("vireo-output-" + std::to_string(getpid()));
        std::filesystem::create_directories(work);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(work);
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request);
            Remember();
            if (answers.empty()) return MessageAnswer::Ok;
            const MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        });
        SetFileDialogHandler([this](const FileDialogRequest& request) {
            dialogs.push_back(request);
            Remember();
            if (fileNames.empty()) return std::string();
            const std::string name = fileNames.front();
            fileNames.pop_front();
            return name;
        });
        scope = std::make_unique<ScopeApplication>(false);
        scope->Start();
        main = scope->mainWindow();
        panel = scope->controlPanel();
        // Somewhere other than the arranged pair, so that arranging and restoring both show.
        main->SetBox(WindowBox{300, 450, 8010, 6600});
        QApplication::processEvents();
        mainBefore = main->geometry();
        panelBefore = panel->geometry();
        messages.clear();
        QGuiApplication::clipboard()->setText("kept");
    }

    void TearDown() override {
        scope.reset();
        SetMessageHandler(nullptr);
        SetFileDialogHandler(nullptr);
        std::filesystem::current_path(previousFolder);
        std::filesystem::remove_all(work);
    }

    void Remember() {
        arranged.push_back(Arranged{main->geometry(), panel->geometry(),
                                    panel->grab().toImage().convertToFormat(QImage::Format_RGB32)});
    }

    // The capture's size from the arranged windows: both inner widths + 14, main inner height + 25.
    static QSize CaptureSize(const Arranged& windows) {
        return QSize(windows.panel.width() + windows.main.width() + 14, windows.main.height() + 25);
    }

    void ExpectPlacementRestored() {
        EXPECT_EQ(main->geometry(), mainBefore);
        EXPECT_EQ(panel->geometry(), panelBefore);
    }

    void ExpectClipboardUntouched() { EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept"); }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const MessageRequest& request : messages) texts.push_back(request.text);
        return texts;
    }

    ScriptedInstrument instrument{ScriptedModulePath()};
    std::unique_ptr<ScopeApplication> scope;
    MainWindow* main = nullptr;
    ControlPanel* panel = nullptr;
    QRect mainBefore, panelBefore;
    std::vector<MessageRequest> messages;
    std::deque<MessageAnswer> answers;
    std::vector<FileDialogRequest> dialogs;
    std::deque<std::string> fileNames;
    std::vector<Arranged> arranged;
    std::filesystem::path work, previousFolder;
};

// The tests set up their own application: offscreen, and no printer to be found, whatever the
// machine has installed.
inline int RunOutputTests(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CUPS_SERVER", "/nonexistent/vireo-test/cups.sock");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace vireo::test
