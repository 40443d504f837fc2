// The real program's windows in this process, started as the program starts them (without the
// splash), against the scripted instrument, in a working folder of their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AcquisitionFixture.h"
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
        std::filesystem::current_path(previousFolder);
        std::filesystem::remove_all(workFolder);
    }

    InstrumentState& s = state;
    ScriptedInstrument instrument{ScriptedModulePath()};
    std::unique_ptr<ScopeApplication> scope;
    MainWindow* main = nullptr;
    ControlPanel* panel = nullptr;
    std::vector<std::string> messages;
    MessageAnswer answer = MessageAnswer::Ok;
    std::filesystem::path workFolder, previousFolder;
};

}  // namespace vireo::test
