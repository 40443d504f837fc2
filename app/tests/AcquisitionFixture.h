// Acquisition tests run the real port link against the scripted instrument module, and fake only
// what the window program supplies.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "acquisition/DerivedSettings.h"
#include "acquisition/PortLink.h"
#include "acquisition/ProgramHost.h"
#include "common/LibraryBinding.h"
#include "common/Messages.h"

namespace vireo::test {

// Implements both interfaces in one object, so the calls made through either land in one list and
// their order can be compared. Calls that matter by number are counted instead. Assigning a fresh
// FakeHost clears the counters, the clock and the list between cases.
class FakeHost : public ProgramHost, public FirstStartCalibration {
public:
    void RefreshScreens() override { ++refreshes; }
    void ShowRunState() override { ++runStateShown; }
    void EndProgram() override { ++ended; }
    // Time stands still until a test sets now, so timeouts and roll steps are exact and need no
    // waiting.
    double Now() override { return now; }
    void ShowSplash() override { calls.push_back("ShowSplash"); }
    void FillControlLists() override { calls.push_back("FillControlLists"); }
    void ApplySettingsToControls() override { calls.push_back("ApplySettingsToControls"); }
    void SetCaptureTimer(bool on) override { calls.push_back(on ? "CaptureTimerOn" : "CaptureTimerOff"); }
    void ArrangeWindows() override { calls.push_back("ArrangeWindows"); }
    void ShowControlPanel() override { calls.push_back("ShowControlPanel"); }
    void LoadConfig() override { calls.push_back("LoadConfig"); }
    void SetFirstStartTimer(bool on) override {
        calls.push_back(on ? "FirstStartTimerOn" : "FirstStartTimerOff");
    }
    void ShowCalibrationWindow() override { calls.push_back("ShowCalibrationWindow"); }
    void RunCalibrationAutoStart() override { calls.push_back("AutoStart"); }
    void RunCalibrationDataSave() override { calls.push_back("DataSave"); }
    void UnloadCalibrationWindow() override { calls.push_back("UnloadCalibrationWindow"); }

    int refreshes = 0, runStateShown = 0, ended = 0;
    double now = 0.0;
    std::vector<std::string> calls;
};

// The scripted instrument's controls, bound from the same module the port link opens.
struct ScriptedInstrument {
    // If the module can't be loaded, the constructor returns with each pointer still null; SetUp
    // asserts on handle before it calls through one. Opening a library that is already loaded
    // yields the same instance, so these functions steer the state the port link meets.
    explicit ScriptedInstrument(const std::string& path) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "scripted_reset"));
        pushStatuses = reinterpret_cast<void (*)(const int32_t*, int32_t)>(dlsym(handle, "scripted_push_statuses"));
        setIdle = reinterpret_cast<void (*)(int32_t)>(dlsym(handle, "scripted_set_idle_status"));
        pushIds = reinterpret_cast<void (*)(const int32_t*, int32_t)>(dlsym(handle, "scripted_push_ids"));
        setSamples = reinterpret_cast<void (*)(int32_t, int32_t)>(dlsym(handle, "scripted_set_samples"));
        setFailOpen = reinterpret_cast<void (*)(int32_t)>(dlsym(handle, "scripted_set_fail_open"));
        commandsFn = reinterpret_cast<int32_t (*)(int32_t*, int32_t)>(dlsym(handle, "scripted_commands"));
        counterFn = reinterpret_cast<int32_t (*)(const char*)>(dlsym(handle, "scripted_counter"));
    }
    ~ScriptedInstrument() {
        if (handle) dlclose(handle);
    }
    void Statuses(std::initializer_list<int32_t> list) {
        std::vector<int32_t> v(list);
        pushStatuses(v.data(), static_cast<int32_t>(v.size()));
    }
    void Statuses(const std::vector<int32_t>& v) { pushStatuses(v.data(), static_cast<int32_t>(v.size())); }
    void Ids(std::initializer_list<int32_t> list) {
        std::vector<int32_t> v(list);
        pushIds(v.data(), static_cast<int32_t>(v.size()));
    }
    // The first call, with no buffer, only asks for the count; the second fills a vector of that
    // size. Reading leaves the log as it was, so a test can take its size before a cycle and look
    // at the tail afterwards.
    std::vector<int32_t> Commands() {
        std::vector<int32_t> out(commandsFn(nullptr, 0));
        commandsFn(out.data(), static_cast<int32_t>(out.size()));
        return out;
    }
    int32_t Counter(const char* name) { return counterFn(name); }

    void* handle = nullptr;
    void (*reset)() = nullptr;
    void (*pushStatuses)(const int32_t*, int32_t) = nullptr;
    void (*setIdle)(int32_t) = nullptr;
    void (*pushIds)(const int32_t*, int32_t) = nullptr;
    void (*setSamples)(int32_t, int32_t) = nullptr;
    void (*setFailOpen)(int32_t) = nullptr;
    int32_t (*commandsFn)(int32_t*, int32_t) = nullptr;
    int32_t (*counterFn)(const char*) = nullptr;
};

// The module is expected in the second search folder; at() throws if there are fewer than two.
inline std::string ScriptedModulePath() { return LibrarySearchFolders().at(1) + "/libvireo_scripted.so"; }

class AcquisitionTest : public StateTest {
protected:
    // The order matters: the device path is set before the port is opened, and the script is reset
    // before the open so that the open is counted from zero. A failed assertion here keeps the
    // test body from running.
    void SetUp() override {
        StateTest::SetUp();
        setenv("VIREO_PORT_DEVICE", ScriptedModulePath().c_str(), 1);
        ASSERT_NE(instrument.handle, nullptr) << dlerror();
        instrument.reset();
        // Stands in for the message box: it records the text, runs the hook while the sender is
        // still waiting, then answers Ok.
        SetMessageHandler([this](const MessageRequest& request) {
            messages.push_back(request.text);
            if (onMessage) onMessage();
            return MessageAnswer::Ok;
        });
        s.deviceHandle = portlink::skopenvxd();
        ASSERT_NE(s.deviceHandle, portlink::INVALID_HANDLE);
        DeriveSettings();
    }
    // Closes whatever handle the state holds now, so a test that closes the port itself must open
    // it again before it ends. The handler captures this fixture and has to go before the fixture
    // does.
    void TearDown() override {
        portlink::skclosehandle(s.deviceHandle);
        SetMessageHandler(nullptr);
    }

    // Built before SetUp and destroyed after TearDown, so the module stays loaded for as long as
    // the port is open.
    ScriptedInstrument instrument{ScriptedModulePath()};
    FakeHost host;
    std::vector<std::string> messages;
    // Empty unless a test sets it. A hook that captures locals by reference must be cleared before
    // they go out of scope.
    std::function<void()> onMessage;
};

}  // namespace vireo::test
