// The program's real windows on Qt's offscreen platform against the scripted instrument, in a
// temporary working folder, with message boxes and file dialogs answered by the test.
#pragma once

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "AcquisitionFixture.h"
#include "FileTestSupport.h"
#include "acquisition/Handshake.h"
#include "files/ConfigFile.h"
#include "ui/ScopeApplication.h"

namespace vireo::test {

class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        setenv("VIREO_PORT_DEVICE", ScriptedModulePath().c_str(), 1);
        ASSERT_NE(instrument.handle, nullptr);
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        // A stored calibration, so that start-up does not begin the first-start calibration.
        std::string config;
        for (int line = 1; line < CONFIG_LINES; ++line) config += " 127 \r\n";
        WriteBytes(CONFIG_FILE_NAME, config + " 1 \r\n");
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request);
            return MessageAnswer::Ok;
        });
        SetFileDialogHandler([this](const FileDialogRequest& request) {
            dialogs.push_back(request);
            return answer;
        });
        scope = std::make_unique<ScopeApplication>(false);
        scope->Start();
        main = scope->mainWindow();
        panel = scope->controlPanel();
    }
    void TearDown() override {
        scope.reset();
        SetMessageHandler(nullptr);
        SetFileDialogHandler(nullptr);
        std::filesystem::current_path(previousFolder);
    }

    void Toolbar(const char* key) { main->toolbarAction(key)->trigger(); }
    void Menu(const char* name) { panel->menuAction(name)->trigger(); }

    InstrumentState& s = state;
    TempFolder folder;
    ScriptedInstrument instrument{ScriptedModulePath()};
    std::unique_ptr<ScopeApplication> scope;
    MainWindow* main = nullptr;
    ControlPanel* panel = nullptr;
    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> dialogs;
    std::string answer;
    std::filesystem::path previousFolder;
};

}  // namespace vireo::test
