// Error messages of the wizard's setup steps.
#pragma once

#include <optional>
#include <string>

#include "SetupInterface.h"
#include "WizardHost.h"

namespace drvwiz {

// The symbolic name of a device installation error code, or nullptr for a code the setup headers
// do not name. Where two names share a code, the first one defined wins.
const char* SetupErrorName(SetupError code);

// The message for a failed step: with the system's text when there is one, else with the code in
// hex and its name (or the code alone).
std::string FormatSetupError(const std::string& where, SetupError code,
                             const std::optional<std::string>& systemText);

// Shows the message for a failed step in a box with an OK button.
void ReportSetupError(SetupInterface& setup, WizardHost& host, const std::string& where, SetupError code);

}  // namespace drvwiz
