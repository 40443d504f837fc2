// What the acquisition engine needs from the window program: redraws, the run button, the windows
// and timers of start-up, ending the program and a clock. The window program implements it; tests
// fake it. Message boxes go through the message seam (common/Messages.h), not through here.
#pragma once

namespace vireo {

class ProgramHost {
public:
    virtual ~ProgramHost() = default;

    // Redraws every screen from the buffers.
    virtual void RefreshScreens() = 0;
    // A block capture has completed (after its screens were redrawn and captureCount counted it):
    // what follows every capture, such as the measurements' statistics, takes it here. A host
    // without such followers leaves it as it is.
    virtual void CaptureCompleted() {}
    // `count` roll samples of `channel` (0 A, 1 B) were read: they are the roll buffer's newest
    // entries, oldest first. A host that keeps no roll samples leaves it as it is.
    virtual void RollSamplesRead(int channel, int count) {
        (void)channel;
        (void)count;
    }
    // Brings the run button's caption in line with `stopped`.
    virtual void ShowRunState() = 0;
    // Ends the program at once; the capture cycle returns right after.
    virtual void EndProgram() = 0;
    // A monotonic clock in seconds; roll pacing compares against it.
    virtual double Now() = 0;

    // Start-up, in the order StartUp calls them.
    virtual void ShowSplash() = 0;
    virtual void FillControlLists() = 0;
    virtual void ApplySettingsToControls() = 0;
    virtual void SetCaptureTimer(bool on) = 0;
    virtual void ArrangeWindows() = 0;
    virtual void ShowControlPanel() = 0;
    virtual void LoadConfig() = 0;
    virtual void SetFirstStartTimer(bool on) = 0;
};

// The calibration window as the first start drives it: shown and focused, its AUTO START and DATA
// SAVE actions, and unloaded.
class FirstStartCalibration {
public:
    virtual ~FirstStartCalibration() = default;
    virtual void ShowCalibrationWindow() = 0;
    virtual void RunCalibrationAutoStart() = 0;
    virtual void RunCalibrationDataSave() = 0;
    virtual void UnloadCalibrationWindow() = 0;
};

}  // namespace vireo
