// The setup interface over the real Windows device installation services (setupapi, newdev).
#pragma once

#include "SetupInterface.h"

namespace drvwiz {

// The class declares no data members, so whatever a sequence of calls needs travels in the sets
// and handles that the caller passes back. The caller also ends their use: a device set with
// DestroyDeviceInfoList, an INF with CloseInfFile, a file with CloseFile.
class WindowsSetup final : public SetupInterface {
public:
    DeviceInfoSet GetAllClassDevices() override;
    bool EnumDeviceInfo(DeviceInfoSet set, std::uint32_t index, DeviceInfoData& device) override;
    bool GetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device, std::span<char> buffer,
                               std::uint32_t& returned) override;
    void DestroyDeviceInfoList(DeviceInfoSet set) override;

    SetupError OpenInfFile(const std::string& path, InfHandle& inf) override;
    SetupError GetInfClass(const std::string& path, Guid& classGuid, std::string& className) override;
    // Returns nothing, so a name without a class can show itself to the caller only through
    // classGuid.
    void ClassGuidFromName(const std::string& className, Guid& classGuid) override;
    void CloseInfFile(InfHandle inf) override;
    SetupError FindFirstLine(InfHandle inf, const std::string& section, InfContext& line) override;
    // Takes the context by non-const reference, unlike the two field readers below, so it can move
    // the caller's position on to the next line.
    bool FindNextLine(InfContext& line) override;
    std::uint32_t GetFieldCount(const InfContext& line) override;
    SetupError GetStringField(const InfContext& line, std::uint32_t field, std::string& value) override;

    SetupError CreateDeviceInfoList(const Guid& classGuid, DeviceInfoSet& set) override;
    SetupError CreateDeviceInfo(DeviceInfoSet set, const std::string& name, const Guid& classGuid,
                                DeviceInfoData& device) override;
    // A span can carry the zeros inside the list: setupapi keeps hardware ids as zero-terminated
    // strings with one more zero after the last.
    SetupError SetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device,
                                     std::span<const char> hardwareIds) override;
    SetupError CallClassInstaller(ClassInstallRequest request, DeviceInfoSet set,
                                  const DeviceInfoData& device) override;
    SetupError UpdateDriverForPnpDevices(const std::string& hardwareId, const std::string& infPath) override;

    std::string SystemDirectory() override;
    FileHandle OpenOrCreateFile(const std::string& path) override;
    std::uint32_t ReadFile(FileHandle file, std::span<char> buffer) override;
    void CloseFile(FileHandle file) override;
    bool FileExists(const std::string& pattern) override;

    std::optional<std::string> SystemMessageText(SetupError code) override;
};

}  // namespace drvwiz
