// What the controls of the two windows change in the state, before the window layer re-applies the
// settings. Each function is one user action; none touches a control.
#pragma once

#include <cstdint>
#include <string>

namespace vireo {

// The six time/volts lists Combo1(0..5): store the selected value.
void SelectTimeVoltsList(int32_t listIndex, int32_t value);
// "Sample Time= " and the TIME A rate label.
std::string SampleTimeText();
// Combo2..Combo5; choosing a trigger mode also sets acquisition running.
void SelectTriggerMode(int32_t value);
void SelectTriggerSource(int32_t value);
void SelectTriggerSlope(int32_t value);
void SelectTriggerCouple(int32_t value);
// Check1(0..4): CH.A/CH.B pick the trigger source when checked; ADD, X-Y, SUB exclude each other.
void ClickChannelCheck(int32_t checkIndex, bool checked);
// Option1 (channel 0, A) / Option2 (channel 1, B): option 0 DC, 1 AC, 2 GND.
void SelectCoupling(int32_t channel, int32_t option);
// The run/stop button: toggles stopped (clearing singleShotState when restarting) and restarts the
// roll clocks at `now`. The caller then enables the capture timer, clears the cursors, applies the
// settings and clears settingsChanged.
void ToggleRunStop(double now);
// AUTO SET, toolbar "auto" and "cal": running, no single shot pending, roll clocks at `now`.
void StartPreparation(double now);
// Slider1(0..2): value 0..254 from the top; stores 254 - value and marks the change.
void MoveSlider(int32_t sliderIndex, int32_t value);

// Toolbar toggles.
void ToggleFft();
void ToggleDual();
void ToggleScroll();
void ToggleGrid();
void ToggleLine();
void ToggleLinear();
void SetProbe(int32_t factor);
// "safe": returns true when the fail-safe window is to be shown, false when it is to be hidden.
bool ToggleFailSafe();

}  // namespace vireo
