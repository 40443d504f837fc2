// The unit's side of the handshake: which status it presents and what each command byte does to
// it. It knows nothing of registers or signals: captures go through a CaptureUnit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CommandedSettings.h"

namespace vireo::sim {

class CaptureUnit {
public:
    virtual ~CaptureUnit() = default;
    // Arms the trigger on `settings`: true when it fired and the record is captured.
    virtual bool ArmTrigger(const CommandedSettings& settings) = 0;
    // Captures a record at once, without waiting for the trigger.
    virtual void CaptureNow(const CommandedSettings& settings) = 0;
};

// One loop serves the PC's handshake pass without wasted passes: mode (1), run command (33), a
// block (3) when one is ready, then every setting in the pass's order, and back to the mode. Every
// status stays presented until a command answers it; reading it changes nothing.
class HandshakeLoop {
public:
    explicit HandshakeLoop(CaptureUnit& unit);

    // Power-on: the unit knows none of its settings, so it asks for all of them first.
    void PowerOn();

    uint8_t PresentedStatus() const;
    void Command(uint8_t value);

    // The signal changed while the trigger was armed: look for the edge again.
    void RetryTrigger();

    // A slow unit delivers a captured block only after this many further run commands (passes). A
    // block on its way waits no longer than the new number: 0 delivers it at once.
    void SetSlowPasses(int passes);

    bool Rolling() const { return phase_ == Phase::Roll; }
    const CommandedSettings& Settings() const { return settings_; }
    int64_t Restarts() const { return restarts_; }
    int64_t BlocksAcknowledged() const { return blocksAcknowledged_; }

private:
    enum class Phase { AskSetting, Mode, Run, BlockReady, Roll };
    enum class RunState { Waiting, Armed, Capturing };

    void AskSettings();
    void Restart();
    void RunCommand(uint8_t value);
    void Captured();
    void CountPass();

    CaptureUnit& unit_;
    CommandedSettings settings_;
    Phase phase_ = Phase::AskSetting;
    size_t settingIndex_ = 0;
    RunState run_ = RunState::Waiting;
    int slowPasses_ = 0;
    int passesLeft_ = 0;
    int64_t restarts_ = 0;
    int64_t blocksAcknowledged_ = 0;
};

}  // namespace vireo::sim
