// The real windows on Qt's offscreen platform against the simulated instrument, started in a
// temporary working folder: what automatic setup and calibration do end to end.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/InstrumentState.h"
#include "autoset/AutoSetup.h"
#include "calibration/AutoCalibration.h"
#include "common/LibraryBinding.h"
#include "common/Messages.h"
#include "files/ConfigFile.h"
#include "ui/ScopeApplication.h"
#include "vireosim.h"

namespace vireo::test {

// The simulated instrument's control function, from the same libvireosim.so the port link loads.
class SimulatorControl {
public:
    SimulatorControl() {
        handle_ = dlopen((LibrarySearchFolders().at(0) + "/libvireosim.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) control_ = reinterpret_cast<vireosim_control_fn>(dlsym(handle_, "vireosim_control"));
    }
    ~SimulatorControl() {
        if (handle_) dlclose(handle_);
    }
    bool Loaded() const { return control_ != nullptr; }
    // Applies a command to the open instrument; true when it reached one.
    bool operator()(const std::string& command) const { return control_ && control_(command.c_str()) > 0; }

private:
    void* handle_ = nullptr;
    vireosim_control_fn control_ = nullptr;
};

// Waits on the running program's captures, yielding to the event loop.
class ProgramWait : public CaptureWaitHost {
public:
    explicit ProgramWait(ScopeApplication& scope) : scope_(scope) {}
    void ApplySettingsToControls() override { scope_.ApplySettingsToControls(); }
    bool YieldToEventLoop() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return true;
    }

private:
    ScopeApplication& scope_;
};

class SimScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        autoSetup = AutoSetupState{};
        ASSERT_TRUE(simulator.Loaded()) << dlerror();
        folder = std::filesystem::temp_directory_path() /
                 ("vireo-sim-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // The waits' clock runs with the real one; a test can move it on (a user who takes his time).
        SetWaitClock([this] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count() + clockOffset;
        });
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            if (onMessage) onMessage(request.text);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        scope.reset();
        // A program that ended inside the test (EndProgram) leaves Qt's request to quit standing,
        // and every later modal loop would return at once; a short run of the application's own
        // loop clears it. The call is bound to a local object: should the loop end first (on a
        // quit the closing windows posted), the call still pending goes with the object.
        {
            QObject guard;
            QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        SetMessageHandler(nullptr);
        SetWaitClock(nullptr);
        std::filesystem::current_path(previousFolder);
        std::filesystem::remove_all(folder);
    }

    // "Vireo.ini" with the nine lines given.
    static void WriteConfig(const std::vector<int32_t>& lines) {
        std::ofstream file(CONFIG_FILE_NAME, std::ios::binary);
        for (int32_t value : lines) file << ' ' << value << " \r\n";
    }
    static std::vector<int32_t> ReadConfig() {
        std::ifstream file(CONFIG_FILE_NAME);
        std::vector<int32_t> values;
        int32_t value = 0;
        while (file >> value) values.push_back(value);
        return values;
    }

    // Starts the program on the simulated instrument with `options`.
    void Start(const std::string& options) {
        setenv("VIREO_PORT_DEVICE", ("sim:" + options).c_str(), 1);
        scope = std::make_unique<ScopeApplication>(false);
        scope->Start();
        main = scope->mainWindow();
        panel = scope->controlPanel();
    }

    // Presses a toolbar button and waits until the program has handled it: a button that may ask
    // something is handled from the event loop once the press has returned.
    void Toolbar(const char* key) {
        main->toolbarAction(key)->trigger();
        while (scope->ToolbarActionPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // Lets the event loop run until `done` holds or `seconds` have passed.
    static bool RunUntil(const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Applies the settings and waits for fresh captures; the first may still carry the old ones.
    void Settle() {
        ProgramWait wait(*scope);
        ASSERT_EQ(WaitForCaptures(wait, 3), WaitResult::Captured);
    }

    InstrumentState& s = state;
    SimulatorControl simulator;
    std::unique_ptr<ScopeApplication> scope;
    MainWindow* main = nullptr;
    ControlPanel* panel = nullptr;
    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;
    double clockOffset = 0.0;
    std::filesystem::path folder, previousFolder;
};

}  // namespace vireo::test
