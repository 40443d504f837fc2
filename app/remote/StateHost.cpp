#include "StateHost.h"

#include <utility>

#include "ScopeCommands.h"
#include "acquisition/Handshake.h"
#include "acquisition/InstrumentState.h"
#include "ui/ControlActions.h"
#include "ui/SettingsSync.h"

namespace vireo {

namespace {

// Automatic setup without windows: no busy window, no status bar; its waits take turns of the
// caller's loop.
class QuietAutoSetup : public AutoSetupHost {
public:
    QuietAutoSetup(std::function<void()> apply, const std::function<bool()>& yield)
        : apply_(std::move(apply)), yield_(yield) {}
    void ApplySettingsToControls() override { apply_(); }
    bool YieldToEventLoop() override { return yield_ && yield_(); }
    void ShowBusyWindow() override {}
    void CloseBusyWindow() override {}
    void SetStatusText(const std::string&) override {}

private:
    std::function<void()> apply_;
    const std::function<bool()>& yield_;
};

}  // namespace

void StateHost::Apply() {
    ControlsView view;
    ApplySettingsToState(now, 0, 0, view);
}

void StateHost::SelectTimeVoltsList(int list, int value) {
    vireo::SelectTimeVoltsList(list, value);
    Apply();
}

void StateHost::SelectTriggerList(int list, int value) {
    switch (list) {
        case 0: SelectTriggerMode(value); break;
        case 1: SelectTriggerSource(value); break;
        case 2: SelectTriggerSlope(value); break;
        default: SelectTriggerCouple(value); break;
    }
    Apply();
}

void StateHost::ClickChannelCheck(int check, bool checked) {
    vireo::ClickChannelCheck(check, checked);
    Apply();
}

void StateHost::SelectCoupling(int channel, int option) {
    vireo::SelectCoupling(channel, option);
    Apply();
}

void StateHost::PressRunStop() {
    ToggleRunStop(now);
    Apply();
    state.settingsChanged = 0;
}

void StateHost::SetProbe(int factor) {
    vireo::SetProbe(factor);
    Apply();
}

void StateHost::ResetSettings() {
    scpi::WriteDefaultSettings();
    Apply();
}

bool StateHost::QueueAutoSet(std::function<void(bool ran)> finished) {
    if (queued_) return false;
    queued_ = std::move(finished);
    return true;
}

int32_t StateHost::RunStep() {
    return AnswerStatus(STATUS_RUN);
}

void StateHost::CompleteCapture() {
    InstrumentState& s = state;
    s.captureCount += 1;
    freshness_.CaptureCompleted();
    if (s.triggerMode == TRIGGER_SINGLE && s.singleShotState == 2) {
        s.stopped = 1;
        s.singleShotState = 1;
    }
}

bool StateHost::RunQueued() {
    if (!queued_) return false;
    const std::function<void(bool)> finished = std::exchange(queued_, nullptr);
    const bool ran = !ProcedureRunning();
    if (ran) {
        StartPreparation(now);
        Apply();
        QuietAutoSetup procedure([this] { Apply(); }, yield_);
        AutoSetup(procedure);
    }
    finished(ran);
    return true;
}

}  // namespace vireo
