// An in-memory Windows system for the wizard's logic: devices with their hardware ids, files, INF
// files as sections of lines, and switches that make single setup calls fail. It records what the
// wizard asked for and which handles are still open.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SetupInterface.h"
#include "WizardHost.h"

namespace drvwiz::test {

inline constexpr SetupError ERROR_FILE_NOT_FOUND_CODE = 2;
inline constexpr SetupError ERROR_INVALID_PARAMETER_CODE = 87;
inline constexpr SetupError ERROR_SECTION_NOT_FOUND_CODE = 0xE0000101;
inline constexpr SetupError ERROR_LINE_NOT_FOUND_CODE = 0xE0000102;

// A line of an INF section: its key (field 0), then its fields.
using InfLine = std::vector<std::string>;
using InfSections = std::map<std::string, std::vector<InfLine>>;

struct FakeInf {
    std::string className;
    Guid classGuid;
    InfSections sections;
    SetupError classError = SETUP_OK;
};

struct FakeDevice {
    std::string hardwareIds;  // the property's bytes: zero-terminated ids, then an empty one
    bool hasHardwareIds = true;
    std::uint32_t devInst = 0;
};

class FakeSetup final : public SetupInterface {
public:
    // The system.
    std::vector<FakeDevice> devices;
    bool refuseDeviceEnumeration = false;
    std::string systemDirectory = "C:\\WINDOWS\\system32";
    std::map<std::string, std::string> files;  // path -> content
    bool refuseFileOpen = false;
    std::map<std::string, FakeInf> infs;  // path as opened -> INF
    std::map<std::string, Guid> classGuidsByName;
    std::map<SetupError, std::string> systemTexts;

    // Failures of single calls.
    SetupError openInfError = SETUP_OK;
    SetupError createListError = SETUP_OK;
    SetupError createInfoError = SETUP_OK;
    SetupError setPropertyError = SETUP_OK;
    SetupError registerError = SETUP_OK;
    SetupError updateDriverError = SETUP_OK;

    // What the wizard asked for.
    std::vector<std::string> openedFiles;
    std::vector<std::string> existenceChecks;
    std::vector<std::string> openedInfs;
    std::vector<Guid> createdListClasses;
    std::vector<std::string> createdDeviceNames;
    std::vector<std::string> hardwareIdProperties;
    std::vector<std::pair<std::string, std::string>> driverUpdates;  // hardware id, INF path
    int removals = 0;

    // True when every device set, INF and file the wizard opened has been released.
    bool AllReleased() const { return openSets_.empty() && openInfs_.empty() && openFiles_.empty(); }
    // Adds an INF that exists both as a file and for the setup functions.
    void AddInf(const std::string& path, FakeInf inf);

    DeviceInfoSet GetAllClassDevices() override;
    bool EnumDeviceInfo(DeviceInfoSet set, std::uint32_t index, DeviceInfoData& device) override;
    bool GetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device, std::span<char> buffer,
                               std::uint32_t& returned) override;
    void DestroyDeviceInfoList(DeviceInfoSet set) override;

    SetupError OpenInfFile(const std::string& path, InfHandle& inf) override;
    SetupError GetInfClass(const std::string& path, Guid& classGuid, std::string& className) override;
    void ClassGuidFromName(const std::string& className, Guid& classGuid) override;
    void CloseInfFile(InfHandle inf) override;
    SetupError FindFirstLine(InfHandle inf, const std::string& section, InfContext& line) override;
    bool FindNextLine(InfContext& line) override;
    std::uint32_t GetFieldCount(const InfContext& line) override;
    SetupError GetStringField(const InfContext& line, std::uint32_t field, std::string& value) override;

    SetupError CreateDeviceInfoList(const Guid& classGuid, DeviceInfoSet& set) override;
    SetupError CreateDeviceInfo(DeviceInfoSet set, const std::string& name, const Guid& classGuid,
                                DeviceInfoData& device) override;
    SetupError SetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device,
                                     std::span<const char> hardwareIds) override;
    SetupError CallClassInstaller(ClassInstallRequest request, DeviceInfoSet set,
                                  const DeviceInfoData& device) override;
    SetupError UpdateDriverForPnpDevices(const std::string& hardwareId, const std::string& infPath) override;

    std::string SystemDirectory() override { return systemDirectory; }
    FileHandle OpenOrCreateFile(const std::string& path) override;
    std::uint32_t ReadFile(FileHandle file, std::span<char> buffer) override;
    void CloseFile(FileHandle file) override;
    bool FileExists(const std::string& pattern) override;

    std::optional<std::string> SystemMessageText(SetupError code) override;

private:
    struct OpenSet {
        std::vector<FakeDevice> members;  // a snapshot of the system, or the devices created in it
    };
    const InfLine* Line(const InfContext& line) const;

    std::intptr_t nextHandle_ = 100;
    std::uint32_t nextDevInst_ = 1;
    std::map<std::intptr_t, OpenSet> openSets_;
    std::map<std::intptr_t, std::string> openInfs_;
    std::map<std::intptr_t, std::string> openFiles_;
    std::vector<std::string> sectionNames_;  // InfContext.section indexes these
};

class FakeHost final : public WizardHost {
public:
    std::map<int, std::string> editTexts;
    std::vector<std::string> messages;
    bool closed = false;
    std::optional<std::string> fileChoice;  // what the file dialog answers; nothing: Cancel
    std::vector<OpenFileRequest> fileRequests;

    std::string EditText(int control) override { return editTexts[control]; }
    void SetEditText(int control, const std::string& text) override { editTexts[control] = text; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void CloseWizard() override { closed = true; }
    std::optional<std::string> AskOpenFileName(const OpenFileRequest& request) override {
        fileRequests.push_back(request);
        return fileChoice;
    }
};

}  // namespace drvwiz::test
