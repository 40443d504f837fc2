// The narrow interface between the wizard's logic and the Windows device installation services.
// Each operation stands for one or two setup functions; the Windows program implements it over
// setupapi and newdev, the tests over an in-memory system.
//
// Paths, INF texts and hardware ids are byte strings in the encoding the setup functions take (the
// ANSI code page on Windows); they pass through the logic unchanged. System message texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace drvwiz {

// A Windows error code; 0 is success.
using SetupError = std::uint32_t;
inline constexpr SetupError SETUP_OK = 0;
inline constexpr SetupError ERROR_NO_MORE_ITEMS_CODE = 259;

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    bool IsZero() const { return *this == Guid{}; }
    friend bool operator==(const Guid&, const Guid&) = default;
};

enum class DeviceInfoSet : std::intptr_t { Invalid = -1 };
enum class InfHandle : std::intptr_t { Invalid = -1 };
enum class FileHandle : std::intptr_t { Invalid = -1 };

// One element of a device information set, as the setup functions hand it out and take it back.
struct DeviceInfoData {
    Guid classGuid;
    std::uint32_t devInst = 0;
    std::uintptr_t reserved = 0;
};

// A position in an INF file: a line of a section.
struct InfContext {
    std::uintptr_t inf = 0;
    std::uintptr_t currentInf = 0;
    std::uint32_t section = 0;
    std::uint32_t line = 0;
};

enum class ClassInstallRequest { RegisterDevice, Remove };

class SetupInterface {
public:
    virtual ~SetupInterface() = default;

    // Devices of all classes, present or not. Invalid when the system refuses the request.
    virtual DeviceInfoSet GetAllClassDevices() = 0;
    // The element at index; false after the last one.
    virtual bool EnumDeviceInfo(DeviceInfoSet set, std::uint32_t index, DeviceInfoData& device) = 0;
    // Reads the hardware-id property (a list of zero-terminated strings) into buffer; returned is the
    // number of bytes the property holds. False when the device has none or the buffer is too small.
    virtual bool GetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device,
                                       std::span<char> buffer, std::uint32_t& returned) = 0;
    virtual void DestroyDeviceInfoList(DeviceInfoSet set) = 0;

    // Opens an INF in the Windows-4 style; inf stays Invalid on failure.
    virtual SetupError OpenInfFile(const std::string& path, InfHandle& inf) = 0;
    // The class name (at most 63 characters) and class GUID the INF declares.
    virtual SetupError GetInfClass(const std::string& path, Guid& classGuid, std::string& className) = 0;
    // The first class GUID registered under className; classGuid is left as it is when there is none.
    virtual void ClassGuidFromName(const std::string& className, Guid& classGuid) = 0;
    virtual void CloseInfFile(InfHandle inf) = 0;
    virtual SetupError FindFirstLine(InfHandle inf, const std::string& section, InfContext& line) = 0;
    // Moves line to the next line of its section; false after the last one.
    virtual bool FindNextLine(InfContext& line) = 0;
    // The number of fields after the line's key.
    virtual std::uint32_t GetFieldCount(const InfContext& line) = 0;
    // Field 0 is the line's key.
    virtual SetupError GetStringField(const InfContext& line, std::uint32_t field, std::string& value) = 0;

    // A device information set for one class, with no owner window; set stays Invalid on failure.
    virtual SetupError CreateDeviceInfoList(const Guid& classGuid, DeviceInfoSet& set) = 0;
    // A new element with a generated instance id.
    virtual SetupError CreateDeviceInfo(DeviceInfoSet set, const std::string& name, const Guid& classGuid,
                                        DeviceInfoData& device) = 0;
    virtual SetupError SetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device,
                                             std::span<const char> hardwareIds) = 0;
    virtual SetupError CallClassInstaller(ClassInstallRequest request, DeviceInfoSet set,
                                          const DeviceInfoData& device) = 0;
    // Installs the INF's driver on every device with hardwareId, forcing it; a reboot request is ignored.
    virtual SetupError UpdateDriverForPnpDevices(const std::string& hardwareId,
                                                 const std::string& infPath) = 0;

    // The Windows system directory, without a trailing backslash.
    virtual std::string SystemDirectory() = 0;
    // Opens for reading and writing, sharing reads, creating the file when it does not exist.
    virtual FileHandle OpenOrCreateFile(const std::string& path) = 0;
    // Reads at most buffer.size() bytes; returns the number read (0 on failure).
    virtual std::uint32_t ReadFile(FileHandle file, std::span<char> buffer) = 0;
    virtual void CloseFile(FileHandle file) = 0;
    // True when at least one file matches pattern.
    virtual bool FileExists(const std::string& pattern) = 0;

    // The system's text for code in the user's default language, if it has one.
    virtual std::optional<std::string> SystemMessageText(SetupError code) = 0;
};

}  // namespace drvwiz
