/*
 * Carries out the wizard's two buttons through the setup and host interfaces. InstallDriver reads
 * both edit boxes, closes at once if the device already exists, settles on an INF path, then lets
 * RunInstallSteps do the work and CleanUp release what it acquired. The two share an InfFile and a
 * DeviceRegistration, whose handles and registered flag tell CleanUp what is left to undo.
 */
#include "WizardDialog.h"

#include <algorithm>
#include <array>
#include <vector>

#include "DrvwizResources.h"
#include "InstalledDevice.h"
#include "SetupErrors.h"

namespace drvwiz {

namespace {

constexpr char INF_DEFAULT_EXTENSION[] = "INF";
constexpr char INF_INITIAL_FILE_NAME[] = "*.INF";

// A hardware-id property holding one id: the id, then the empty string that ends the list.
std::vector<char> SingleIdList(const std::string& id) {
    std::vector<char> list(id.begin(), id.end());
    list.push_back('\0');
    list.push_back('\0');
    return list;
}

}  // namespace

// The trailer is cut off by length alone, whatever its bytes are. The nine bytes of "C:\drv\" with
// CR and LF become "C:\drv" and then "C:\drv\genport.inf"; exactly three bytes give just
// "\genport.inf".
std::optional<std::string> InfPathFromDrvPath(std::span<const char> content) {
    const std::size_t length = std::min(content.size(), DRVPATH_MAX_BYTES);
    if (length < DRVPATH_TRAILER_BYTES) return std::nullopt;
    std::string path(content.data(), length - DRVPATH_TRAILER_BYTES);
    path += '\\';
    path += INF_FILE_NAME;
    return path;
}

void WizardDialog::InstallDriver() {
    hardwareId = host_.EditText(IDC_HARDWARE_ID);
    infPath = host_.EditText(IDC_INF_PATH);

    // Looks for the fixed PORT_HARDWARE_ID, not for the id in the edit box.
    if (FindInstalledDevice(setup_, PORT_HARDWARE_ID)) {
        host_.CloseWizard();
        return;
    }
    // Not written back to the edit box: every run asks drvpath.txt again.
    if (infPath.empty()) infPath = InfPathFromSystemDirectory();
    // Still empty if drvpath.txt could not be opened or was too short; after a failed open the
    // user has already seen MSG_GET_PATH_FAILS.
    if (infPath.empty()) {
        host_.ShowMessage(MSG_NO_INF_PATH);
        return;
    }
    if (!setup_.FileExists(infPath)) {
        host_.ShowMessage(MSG_INF_NOT_FOUND);
        return;
    }

    // Declared here so that CleanUp can see whatever was acquired before a step failed.
    InfFile inf;
    DeviceRegistration registration;
    const bool installed = RunInstallSteps(inf, registration);
    CleanUp(inf, registration);
    if (installed) host_.CloseWizard();
}

void WizardDialog::BrowseInfFile() {
    const OpenFileRequest request{
        .defaultExtension = INF_DEFAULT_EXTENSION,
        .initialFileName = INF_INITIAL_FILE_NAME,
        .filter = INF_FILE_FILTER,
        .hideReadOnly = true,
    };
    // InstallDriver reads the path from the edit box again, so the choice must be written there
    // too. Cancelling leaves both as they were.
    if (std::optional<std::string> chosen = host_.AskOpenFileName(request)) {
        infPath = *chosen;
        host_.SetEditText(IDC_INF_PATH, infPath);
    }
}

std::string WizardDialog::InfPathFromSystemDirectory() {
    const std::string file = setup_.SystemDirectory() + "\\" + DRVPATH_FILE_NAME;
    const FileHandle handle = setup_.OpenOrCreateFile(file);
    if (handle == FileHandle::Invalid) {
        host_.ShowMessage(MSG_GET_PATH_FAILS);
        return {};
    }
    std::array<char, DRVPATH_MAX_BYTES> content{};
    const std::uint32_t read = setup_.ReadFile(handle, content);
    setup_.CloseFile(handle);
    return InfPathFromDrvPath(std::span<const char>(content.data(), read)).value_or(std::string());
}

bool WizardDialog::RunInstallSteps(InfFile& inf, DeviceRegistration& registration) {
    if (SetupError error = OpenInf(setup_, infPath, inf)) {
        Report("SetupOpenInfFile", error);
        return false;
    }
    DeviceSearch search;
    search.hardwareId = hardwareId;
    if (SetupError error = SearchInf(setup_, inf, search)) {
        Report("search for specified device", error);
        return false;
    }
    if (SetupError error = setup_.CreateDeviceInfoList(inf.classGuid, registration.deviceInfoSet)) {
        Report("SetupDiCreateDeviceInfoList", error);
        return false;
    }
    // Taken from the search, so the device property and the driver update below use the same id.
    registration.hardwareId = search.hardwareId;
    SetupError error = setup_.CreateDeviceInfo(registration.deviceInfoSet, inf.className, inf.classGuid,
                                               registration.device);
    if (!error) {
        error = setup_.SetHardwareIdProperty(registration.deviceInfoSet, registration.device,
                                             SingleIdList(registration.hardwareId));
    }
    if (error) {
        Report("SetupDiCreateDeviceInfo or SetupDiSetDeviceRegistryProperty", error);
        return false;
    }
    if (SetupError registerError = setup_.CallClassInstaller(
            ClassInstallRequest::RegisterDevice, registration.deviceInfoSet, registration.device)) {
        Report("SetupDiCallClassInstaller(DIF_REGISTERDEVICE)", registerError);
        return false;
    }
    // True only until the driver update succeeds. If the update fails, the early return leaves it
    // set and CleanUp removes the device; clearing it on success is what lets the device stay.
    registration.registered = true;
    if (SetupError updateError = setup_.UpdateDriverForPnpDevices(registration.hardwareId, infPath)) {
        Report("UpdateDriverForPlugAndPlayDevices", updateError);
        return false;
    }
    registration.registered = false;
    return true;
}

// Runs after success and failure alike. Removal comes first because it still needs the device info
// set. Each handle is reset once released, so a second call does nothing.
void WizardDialog::CleanUp(InfFile& inf, DeviceRegistration& registration) {
    // A device without its driver would stay behind as an unknown device: take it away again.
    if (registration.registered) {
        setup_.CallClassInstaller(ClassInstallRequest::Remove, registration.deviceInfoSet,
                                  registration.device);
        registration.registered = false;
    }
    if (registration.deviceInfoSet != DeviceInfoSet::Invalid) {
        setup_.DestroyDeviceInfoList(registration.deviceInfoSet);
        registration.deviceInfoSet = DeviceInfoSet::Invalid;
    }
    if (inf.handle != InfHandle::Invalid) {
        setup_.CloseInfFile(inf.handle);
        inf.handle = InfHandle::Invalid;
    }
}

void WizardDialog::Report(const char* where, SetupError code) {
    ReportSetupError(setup_, host_, where, code);
}

}  // namespace drvwiz
