// What a user does on the program's windows, done through the X client: message boxes are seen
// and answered, and the control panel's controls are clicked where the panel places them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XDisplay.h"

namespace vireo::harness {

// The message boxes on screen: viewable dialogs with the program's message title.
std::vector<TopLevel> MessageBoxes(XClient& x);
// Waits up to `seconds` for a message box and answers it with Return (its OK button); false when
// none came.
bool AnswerMessageBox(XClient& x, double seconds);

class ScopeProgram;

// Waits up to `seconds` for a message box other than `previous`; id 0 when none came or the program
// ended meanwhile.
uint32_t NextMessageBox(XClient& x, ScopeProgram& program, uint32_t previous, double seconds);

// Ticks the CH.B check box of the control panel.
bool SwitchChannelBOn(XClient& x);
// Chooses row `row` of the TIME A list (0 = "5nS", 25 = "1S"), by its drop-down list and the keys.
bool ChooseTimeA(XClient& x, int row);

}  // namespace vireo::harness
