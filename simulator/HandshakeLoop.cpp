/*
 * Runs a state machine that presents one status at a time and takes each command byte as the
 * answer to it. Answers fill the settings one by one, the mode answer picks what follows, and a
 * run command arms or forces a capture through the CaptureUnit. A captured record leads, at once
 * or after some slow passes, to the block-ready phase, and its acknowledgement starts the settings
 * again. RetryTrigger and SetSlowPasses can also move the run phase on between commands.
 */
#include "HandshakeLoop.h"

#include "Protocol.h"

namespace vireo::sim {

HandshakeLoop::HandshakeLoop(CaptureUnit& unit) : unit_(unit) {
    PowerOn();
}

void HandshakeLoop::PowerOn() {
    // Only the settings go back to their defaults; the counters and the slow pass number stay.
    settings_ = CommandedSettings{};
    AskSettings();
}

void HandshakeLoop::AskSettings() {
    phase_ = Phase::AskSetting;
    settingIndex_ = 0;
    run_ = RunState::Waiting;
}

// Settings first, so that no capture ever uses settings older than the change.
void HandshakeLoop::Restart() {
    ++restarts_;
    AskSettings();
}

uint8_t HandshakeLoop::PresentedStatus() const {
    switch (phase_) {
        case Phase::AskSetting: return SETTINGS_ORDER[settingIndex_];
        case Phase::Mode: return STATUS_MODE;
        case Phase::Run: return STATUS_RUN;
        case Phase::BlockReady: return STATUS_BLOCK_READY;
        case Phase::Roll: return STATUS_IDLE;
    }
    return STATUS_MODE;
}

void HandshakeLoop::Command(uint8_t value) {
    switch (phase_) {
        case Phase::AskSetting:
            ApplyAnswer(settings_, SETTINGS_ORDER[settingIndex_], value);
            // The phase leaves AskSetting in the same step in which the index reaches the end, so
            // PresentedStatus never reads past SETTINGS_ORDER.
            if (++settingIndex_ == SETTINGS_ORDER.size()) phase_ = Phase::Mode;
            break;
        case Phase::Mode:
            // Held: nothing is captured, but the settings keep coming, so the trims and positions
            // stay current while the PC holds acquisition.
            if (value == MODE_RUNNING) {
                phase_ = Phase::Run;
                run_ = RunState::Waiting;
            } else if (value == MODE_HELD) {
                AskSettings();
            } else if (value == MODE_ROLL) {
                phase_ = Phase::Roll;
            }
            break;
        case Phase::Run: RunCommand(value); break;
        case Phase::BlockReady:
            if (value == BLOCK_RECEIVED) {
                ++blocksAcknowledged_;
                AskSettings();
            } else if (value == RUN_RESTART) {
                Restart();
            }
            break;
        case Phase::Roll:
            if (value == RUN_RESTART) Restart();
            break;
    }
}

void HandshakeLoop::RunCommand(uint8_t value) {
    if (value == RUN_RESTART) {
        Restart();
        return;
    }
    if (value != RUN_ARMED && value != RUN_FORCED) return;
    // Once a record is taken, an armed or forced command just counts as one pass, so the record on
    // its way is not replaced.
    if (run_ == RunState::Capturing) {
        CountPass();
        return;
    }
    if (value == RUN_FORCED) {
        unit_.CaptureNow(settings_);
        Captured();
        return;
    }
    // A repeated 153 while armed keeps waiting for the same edge.
    if (run_ == RunState::Waiting) {
        // Armed is set before the call, because Captured may move run_ on to Capturing and a later
        // assignment would undo that.
        run_ = RunState::Armed;
        if (unit_.ArmTrigger(settings_)) Captured();
    }
}

void HandshakeLoop::RetryTrigger() {
    if (phase_ == Phase::Run && run_ == RunState::Armed && unit_.ArmTrigger(settings_)) Captured();
}

void HandshakeLoop::Captured() {
    if (slowPasses_ > 0) {
        run_ = RunState::Capturing;
        passesLeft_ = slowPasses_;
    } else {
        phase_ = Phase::BlockReady;
    }
}

void HandshakeLoop::SetSlowPasses(int passes) {
    slowPasses_ = passes;
    if (phase_ == Phase::Run && run_ == RunState::Capturing && passesLeft_ > passes) {
        passesLeft_ = passes;
        if (passesLeft_ <= 0) phase_ = Phase::BlockReady;
    }
}

void HandshakeLoop::CountPass() {
    if (--passesLeft_ <= 0) phase_ = Phase::BlockReady;
}

}  // namespace vireo::sim
