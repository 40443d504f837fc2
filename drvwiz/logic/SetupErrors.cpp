/*
 * Turns the code of a failed setup step into one line of text and hands it to the host for
 * display. The system's own wording comes first; a table of symbolic names is the fallback, and a
 * bare hex code the last resort. Lookup is a plain scan from the top, so the order of the table
 * decides which name a shared code gets.
 */
#include "SetupErrors.h"

#include <array>
#include <cinttypes>
#include <cstdio>

namespace drvwiz {

namespace {

// Device installation errors are customer codes of error severity.
constexpr SetupError SETUP_ERROR_BASE = 0xE0000000;

struct ErrorName {
    SetupError code;
    const char* name;
};

// Lets the table list short offsets while storing full codes: 0x20B becomes 0xE000020B. Plain
// system codes such as 5 therefore match no entry.
constexpr ErrorName Named(SetupError offset, const char* name) {
    return {SETUP_ERROR_BASE | offset, name};
}

// In ascending code order, then the older device-interface aliases (never shown, since the current
// names stand earlier), then the one code outside the range.
constexpr std::array ERROR_NAMES{
    Named(0x000, "ERROR_EXPECTED_SECTION_NAME"),
    Named(0x001, "ERROR_BAD_SECTION_NAME_LINE"),
    Named(0x002, "ERROR_SECTION_NAME_TOO_LONG"),
    Named(0x003, "ERROR_GENERAL_SYNTAX"),
    Named(0x100, "ERROR_WRONG_INF_STYLE"),
    Named(0x101, "ERROR_SECTION_NOT_FOUND"),
    Named(0x102, "ERROR_LINE_NOT_FOUND"),
    Named(0x103, "ERROR_NO_BACKUP"),
    Named(0x200, "ERROR_NO_ASSOCIATED_CLASS"),
    Named(0x201, "ERROR_CLASS_MISMATCH"),
    Named(0x202, "ERROR_DUPLICATE_FOUND"),
    Named(0x203, "ERROR_NO_DRIVER_SELECTED"),
    Named(0x204, "ERROR_KEY_DOES_NOT_EXIST"),
    Named(0x205, "ERROR_INVALID_DEVINST_NAME"),
    Named(0x206, "ERROR_INVALID_CLASS"),
    Named(0x207, "ERROR_DEVINST_ALREADY_EXISTS"),
    Named(0x208, "ERROR_DEVINFO_NOT_REGISTERED"),
    Named(0x209, "ERROR_INVALID_REG_PROPERTY"),
    Named(0x20A, "ERROR_NO_INF"),
    Named(0x20B, "ERROR_NO_SUCH_DEVINST"),
    Named(0x20C, "ERROR_CANT_LOAD_CLASS_ICON"),
    Named(0x20D, "ERROR_INVALID_CLASS_INSTALLER"),
    Named(0x20E, "ERROR_DI_DO_DEFAULT"),
    Named(0x20F, "ERROR_DI_NOFILECOPY"),
    Named(0x210, "ERROR_INVALID_HWPROFILE"),
    Named(0x211, "ERROR_NO_DEVICE_SELECTED"),
    Named(0x212, "ERROR_DEVINFO_LIST_LOCKED"),
    Named(0x213, "ERROR_DEVINFO_DATA_LOCKED"),
    Named(0x214, "ERROR_DI_BAD_PATH"),
    Named(0x215, "ERROR_NO_CLASSINSTALL_PARAMS"),
    Named(0x216, "ERROR_FILEQUEUE_LOCKED"),
    Named(0x217, "ERROR_BAD_SERVICE_INSTALLSECT"),
    Named(0x218, "ERROR_NO_CLASS_DRIVER_LIST"),
    Named(0x219, "ERROR_NO_ASSOCIATED_SERVICE"),
    Named(0x21A, "ERROR_NO_DEFAULT_DEVICE_INTERFACE"),
    Named(0x21B, "ERROR_DEVICE_INTERFACE_ACTIVE"),
    Named(0x21C, "ERROR_DEVICE_INTERFACE_REMOVED"),
    Named(0x21D, "ERROR_BAD_INTERFACE_INSTALLSECT"),
    Named(0x21E, "ERROR_NO_SUCH_INTERFACE_CLASS"),
    Named(0x21F, "ERROR_INVALID_REFERENCE_STRING"),
    Named(0x220, "ERROR_INVALID_MACHINENAME"),
    Named(0x221, "ERROR_REMOTE_COMM_FAILURE"),
    Named(0x222, "ERROR_MACHINE_UNAVAILABLE"),
    Named(0x223, "ERROR_NO_CONFIGMGR_SERVICES"),
    Named(0x224, "ERROR_INVALID_PROPPAGE_PROVIDER"),
    Named(0x225, "ERROR_NO_SUCH_DEVICE_INTERFACE"),
    Named(0x226, "ERROR_DI_POSTPROCESSING_REQUIRED"),
    Named(0x227, "ERROR_INVALID_COINSTALLER"),
    Named(0x228, "ERROR_NO_COMPAT_DRIVERS"),
    Named(0x229, "ERROR_NO_DEVICE_ICON"),
    Named(0x22A, "ERROR_INVALID_INF_LOGCONFIG"),
    Named(0x22B, "ERROR_DI_DONT_INSTALL"),
    Named(0x22C, "ERROR_INVALID_FILTER_DRIVER"),
    Named(0x21A, "ERROR_NO_DEFAULT_INTERFACE_DEVICE"),
    Named(0x21B, "ERROR_INTERFACE_DEVICE_ACTIVE"),
    Named(0x21C, "ERROR_INTERFACE_DEVICE_REMOVED"),
    Named(0x225, "ERROR_NO_SUCH_INTERFACE_DEVICE"),
    Named(0x1000, "ERROR_NOT_INSTALLED"),
};

// Pads to eight upper-case digits, so 5 gives 00000005. The buffer has room for these and the
// terminator.
std::string HexCode(SetupError code) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%8.8" PRIX32, code);
    return digits;
}

// Reads the same 32 bits as a signed number: 5 stays 5, but 0xE000020B becomes -536870389. The
// longest result has 11 characters, which fits the buffer.
std::string SignedCode(SetupError code) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%" PRId32, static_cast<std::int32_t>(code));
    return digits;
}

}  // namespace

// The result points to a string literal, so it stays valid and must not be freed.
const char* SetupErrorName(SetupError code) {
    for (const ErrorName& entry : ERROR_NAMES) {
        if (entry.code == code) return entry.name;
    }
    return nullptr;
}

std::string FormatSetupError(const std::string& where, SetupError code,
                             const std::optional<std::string>& systemText) {
    // Only the presence of a text counts, so an empty one is still used. This form shows the code
    // in signed decimal, the other two in hex.
    if (systemText) return "Error " + SignedCode(code) + " in " + where + ": " + *systemText + "\n";
    // For 0xE000020B and a step called X this gives "Error E000020B in X: ERROR_NO_SUCH_DEVINST".
    if (const char* name = SetupErrorName(code))
        return "Error " + HexCode(code) + " in " + where + ": " + name + "\n";
    return "Error " + HexCode(code) + " in " + where + "\n";
}

// Asks the system for its text on each call, then leaves the choice of form to FormatSetupError,
// which needs neither interface and can be used without them.
void ReportSetupError(SetupInterface& setup, WizardHost& host, const std::string& where, SetupError code) {
    host.ShowMessage(FormatSetupError(where, code, setup.SystemMessageText(code)));
}

}  // namespace drvwiz
