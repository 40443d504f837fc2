// What the wizard's logic needs from its dialog window: the bound edit boxes, message boxes, the
// file-open dialog and closing the dialog (which ends the program).
#pragma once

#include <optional>
#include <string>

namespace drvwiz {

// A file-open dialog as the wizard asks for it. Texts are UTF-8; filter uses the "name|pattern|" form.
struct OpenFileRequest {
    std::string defaultExtension;
    std::string initialFileName;
    std::string filter;
    bool hideReadOnly = false;
};

class WizardHost {
public:
    virtual ~WizardHost() = default;

    // Text of an edit box of the dialog, in the setup functions' encoding.
    virtual std::string EditText(int control) = 0;
    virtual void SetEditText(int control, const std::string& text) = 0;
    // A message box with an OK button; text is UTF-8.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void CloseWizard() = 0;
    // The chosen path in the setup functions' encoding, or nothing when the user cancels.
    virtual std::optional<std::string> AskOpenFileName(const OpenFileRequest& request) = 0;
};

}  // namespace drvwiz
