// The wizard's dialog logic: "&Next >" installs the port I/O driver, "…" picks the INF file.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "InfFile.h"
#include "SetupInterface.h"
#include "WizardHost.h"

namespace drvwiz {

// The hardware id of the port I/O device that the port link opens.
inline constexpr char PORT_HARDWARE_ID[] = "root\\portio";
inline constexpr char INF_FILE_NAME[] = "genport.inf";
// Names the folder of the driver files; lives in the Windows system directory.
inline constexpr char DRVPATH_FILE_NAME[] = "drvpath.txt";
inline constexpr std::size_t DRVPATH_MAX_BYTES = 100;
// The folder name is followed by a backslash, CR and LF.
inline constexpr std::size_t DRVPATH_TRAILER_BYTES = 3;

inline constexpr char MSG_GET_PATH_FAILS[] = "Get Path Fails";
inline constexpr char MSG_NO_INF_PATH[] = "请输入INF文件！";
inline constexpr char MSG_INF_NOT_FOUND[] = "INF File not found!";

inline constexpr char INF_FILE_FILTER[] = "INF文件(*.INF)|*.INF|";

// The device created for the driver, between its creation and the end of the installation.
struct DeviceRegistration {
    DeviceInfoSet deviceInfoSet = DeviceInfoSet::Invalid;
    DeviceInfoData device;
    std::string hardwareId;
    bool registered = false;  // registered, driver not (yet) installed
};

// The INF path that the content of drvpath.txt names: the content without its last three bytes
// (only the first 100 bytes count), then "\genport.inf". Content under three bytes names none.
std::optional<std::string> InfPathFromDrvPath(std::span<const char> content);

class WizardDialog {
public:
    WizardDialog(SetupInterface& setup, WizardHost& host) : setup_(setup), host_(host) {}

    // "&Next >": closes the wizard when the device exists or the driver was installed; otherwise
    // shows why not and leaves nothing behind that it created.
    void InstallDriver();
    // "…": lets the user pick the INF file.
    void BrowseInfFile();

    // Bound to the hidden edit boxes 1001 and 1000.
    std::string hardwareId;
    std::string infPath;

private:
    std::string InfPathFromSystemDirectory();
    bool RunInstallSteps(InfFile& inf, DeviceRegistration& registration);
    void CleanUp(InfFile& inf, DeviceRegistration& registration);
    void Report(const char* where, SetupError code);

    SetupInterface& setup_;
    WizardHost& host_;
};

}  // namespace drvwiz
