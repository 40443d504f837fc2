// What remote control needs from the program: the same actions the control panel and the toolbar
// take, so that a remote change goes the panel's way (state, settings re-applied, controls shown)
// and a panel change shows in the next query. Queries read the program's state directly.
#pragma once

#include <functional>
#include <string>

namespace vireo {

class RemoteHost {
public:
    virtual ~RemoteHost() = default;

    // The program's version, for *IDN?.
    virtual std::string Version() const = 0;

    // A choice in one of the six time/volts lists Combo1(0..5).
    virtual void SelectTimeVoltsList(int list, int value) = 0;
    // A choice in the trigger lists: 0 mode, 1 source, 2 slope, 3 coupling.
    virtual void SelectTriggerList(int list, int value) = 0;
    // A click on Check1(0..4) that leaves it `checked`.
    virtual void ClickChannelCheck(int check, bool checked) = 0;
    // Option1 (channel 0) / Option2 (channel 1): 0 DC, 1 AC, 2 GND.
    virtual void SelectCoupling(int channel, int option) = 0;
    // The START/STOP button.
    virtual void PressRunStop() = 0;
    // The toolbar's probe buttons: 1 or 10.
    virtual void SetProbe(int factor) = 0;
    // The settings a start of the program gives (the calibration stays), re-applied to the controls.
    virtual void ResetSettings() = 0;
    // AUTO SET, run later from the event loop, never inside the caller; `finished` runs once it has
    // ended, with false when it could not run (another automatic setup or a calibration is running).
    // False, and nothing is queued, when one queued earlier has not finished yet.
    virtual bool QueueAutoSet(std::function<void(bool ran)> finished) = 0;

    // Whether the capture that measurements and waveforms read stands for the settings in force, or
    // no other will come: acquisition stopped (the held capture is what there is) or roll mode (the
    // trace rolls on at the present settings). While it is false, those replies wait.
    virtual bool CaptureCurrent() const = 0;
    // A monotonic clock in seconds: it bounds the waits for a capture.
    virtual double Now() const = 0;
};

}  // namespace vireo
