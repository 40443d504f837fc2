// Remote control on the program's state without windows: the panel's actions (ControlActions) and
// the state side of ApplySettingsToControls, and AUTO SET through the real procedure, whose waits
// yield to whoever runs the queued work. No capture cycle runs: whoever uses it takes the
// handshake's run step and completes captures (RunStep, CompleteCapture) and moves the clock. The
// fuzz target and the command tests use it; the window program has its own host that goes through
// its windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RemoteHost.h"
#include "ScopeCommands.h"
#include "autoset/AutoSetup.h"

namespace vireo {

class StateHost : public RemoteHost {
public:
    // `yield` stands for one turn of an event loop during AUTO SET's waits: false ends the waits
    // (the procedure unwinds as when the program ends). Without it the waits end at once.
    explicit StateHost(std::function<bool()> yield = {}) : yield_(std::move(yield)) {}

    std::string Version() const override { return "0.0"; }
    void SelectTimeVoltsList(int list, int value) override;
    void SelectTriggerList(int list, int value) override;
    void ClickChannelCheck(int check, bool checked) override;
    void SelectCoupling(int channel, int option) override;
    void PressRunStop() override;
    void SetProbe(int factor) override;
    void ResetSettings() override;
    bool QueueAutoSet(std::function<void(bool ran)> finished) override;
    bool CaptureCurrent() const override { return freshness_.Current(); }
    double Now() const override { return now; }

    // Runs the AUTO SET queued, if any; true when one ran or was refused.
    bool RunQueued();
    // The run step of a handshake pass, as the instrument asks for it: a waiting settings change
    // goes out (the restart, settingsChanged cleared) or the capture is armed. Returns the command.
    int32_t RunStep();
    // A block capture completes with the buffers as they are, as at the end of a block load: it is
    // counted, and a SINGLE capture stops acquisition. The caller then tells its sessions
    // (Session::CaptureCompleted).
    void CompleteCapture();
    // The clock the roll restarts and the waits for a capture read.
    double now = 0.0;

private:
    void Apply();

    std::function<bool()> yield_;
    std::function<void(bool)> queued_;
    CaptureFreshness freshness_;
};

}  // namespace vireo
