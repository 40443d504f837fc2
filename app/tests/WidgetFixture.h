// The one fixture of the tests of the real program's windows in this process: started as the
// program starts them (without the splash), against the scripted instrument, as a calibrated unit,
// in a working folder of their own. Every message box and file dialog is recorded and answered from
// the test's queue, or with the test's standing answer when the queue is empty.
#pragma once

#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AcquisitionFixture.h"
#include "WindowTestMain.h"
#include "acquisition/Handshake.h"
#include "ui/ScopeApplication.h"

namespace vireo::test {

// The calibration defaults with the stored flag set, in the file's own form.
inline constexpr const char* CALIBRATED_CONFIG =
    " 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 127 \r\n 0 \r\n 0 \r\n 1 \r\n";

class ScopeWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        setenv("VIREO_PORT_DEVICE", ScriptedModulePath().c_str(), 1);
        ASSERT_NE(instrument.handle, nullptr);
        instrument.reset();
        instrument.setIdle(STATUS_IDLE);
        workFolder = std::filesystem::temp_directory_path() / ("vireo-widget-" + std::to_string(getpid()));
        std::filesystem::create_directories(workFolder);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(workFolder);
        // A calibrated unit: no first-start calibration waits for captures the script never gives.
        std::ofstream(workFolder / "Vireo.ini", std::ios::binary) << CALIBRATED_CONFIG;
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            requests.push_back(request);
            OnQuestion();
            if (answers.empty()) return answer;
            const MessageAnswer next = answers.front();
            answers.pop_front();
            return next;
        });
        SetFileDialogHandler([this](const FileDialogRequest& request) {
            dialogs.push_back(request);
            OnQuestion();
            if (fileNames.empty()) return fileName;
            const std::string next = fileNames.front();
            fileNames.pop_front();
            return next;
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
        std::filesystem::remove_all(workFolder);
    }

    // Runs when a message box or a file dialog is asked, before it is answered.
    virtual void OnQuestion() {}

    // Presses a toolbar button and waits until the program has handled it: a button that may ask
    // something is handled from the event loop once the press has returned.
    void Toolbar(const char* key) {
        main->toolbarAction(key)->trigger();
        while (scope->ToolbarActionPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    void Menu(const char* name) { panel->menuAction(name)->trigger(); }
    void ClearQuestions() {
        messages.clear();
        requests.clear();
        dialogs.clear();
    }

    InstrumentState& s = state;
    ScriptedInstrument instrument{ScriptedModulePath()};
    std::unique_ptr<ScopeApplication> scope;
    MainWindow* main = nullptr;
    ControlPanel* panel = nullptr;
    // The message boxes asked: their texts, and the whole requests.
    std::vector<std::string> messages;
    std::vector<MessageRequest> requests;
    std::deque<MessageAnswer> answers;
    MessageAnswer answer = MessageAnswer::Ok;
    // The file dialogs asked, and the names they give ("" cancels).
    std::vector<FileDialogRequest> dialogs;
    std::deque<std::string> fileNames;
    std::string fileName;
    std::filesystem::path workFolder, previousFolder;
};

}  // namespace vireo::test
