/*
 * Carries out the wizard's setup, INF and file calls with the ANSI functions of Windows. The
 * methods turn portable handles and structures into native ones, make the call and turn the
 * results back. Those that return a SetupError pass a failure on through Failed; others report it
 * by false, zero, an empty value or the invalid handle. Sets, INFs and files stay open until the
 * caller hands them to the matching release method.
 */
#include "WindowsSetup.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <newdev.h>
// clang-format on

#include <cstring>
#include <vector>

#include "TextEncoding.h"

namespace drvwiz {

namespace {

// Room for the class name the INF declares, terminator included.
constexpr DWORD CLASS_NAME_SIZE = 64;

// The casts keep the value, so INVALID_HANDLE_VALUE, which is -1, survives the way out and back.
// Portable needs its type argument spelled out, as a return type cannot be deduced.
template <typename Handle>
HANDLE Native(Handle handle) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

template <typename Handle>
Handle Portable(HANDLE handle) {
    return static_cast<Handle>(reinterpret_cast<std::intptr_t>(handle));
}

GUID Native(const Guid& guid) {
    GUID native;
    native.Data1 = guid.data1;
    native.Data2 = guid.data2;
    native.Data3 = guid.data3;
    std::memcpy(native.Data4, guid.data4, sizeof native.Data4);
    return native;
}

Guid Portable(const GUID& native) {
    Guid guid;
    guid.data1 = native.Data1;
    guid.data2 = native.Data2;
    guid.data3 = native.Data3;
    std::memcpy(guid.data4, native.Data4, sizeof guid.data4);
    return guid;
}

// The setup functions check cbSize and refuse a structure of another size, so it is filled in for
// each call.
SP_DEVINFO_DATA Native(const DeviceInfoData& device) {
    SP_DEVINFO_DATA native{};
    native.cbSize = sizeof native;
    native.ClassGuid = Native(device.classGuid);
    native.DevInst = device.devInst;
    native.Reserved = device.reserved;
    return native;
}

DeviceInfoData Portable(const SP_DEVINFO_DATA& native) {
    return {.classGuid = Portable(native.ClassGuid), .devInst = native.DevInst, .reserved = native.Reserved};
}

// All four fields travel, since a later FindNextLine or field read starts from this position in
// the INF.
INFCONTEXT Native(const InfContext& line) {
    INFCONTEXT native;
    native.Inf = reinterpret_cast<PVOID>(line.inf);
    native.CurrentInf = reinterpret_cast<PVOID>(line.currentInf);
    native.Section = line.section;
    native.Line = line.line;
    return native;
}

InfContext Portable(const INFCONTEXT& native) {
    return {.inf = reinterpret_cast<std::uintptr_t>(native.Inf),
            .currentInf = reinterpret_cast<std::uintptr_t>(native.CurrentInf),
            .section = native.Section,
            .line = native.Line};
}

// The error of the call that just failed; taken at once, before anything else can overwrite it.
SetupError Failed() {
    const DWORD error = GetLastError();
    // Zero would read as success, so a failed call that set no error is reported as
    // ERROR_GEN_FAILURE, which is 31.
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

}  // namespace

DeviceInfoSet WindowsSetup::GetAllClassDevices() {
    // Without DIGCF_PRESENT the set also holds devices that are registered but not currently
    // attached. Failure comes back as the invalid handle.
    return Portable<DeviceInfoSet>(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES));
}

bool WindowsSetup::EnumDeviceInfo(DeviceInfoSet set, std::uint32_t index, DeviceInfoData& device) {
    SP_DEVINFO_DATA native{};
    native.cbSize = sizeof native;
    // False stands for the end of the set as well as for an error; device is then unchanged.
    if (!SetupDiEnumDeviceInfo(Native(set), index, &native)) return false;
    device = Portable(native);
    return true;
}

bool WindowsSetup::GetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device,
                                         std::span<char> buffer, std::uint32_t& returned) {
    SP_DEVINFO_DATA native = Native(device);
    DWORD type = 0;
    DWORD required = 0;
    const BOOL ok = SetupDiGetDeviceRegistryPropertyA(Native(set), &native, SPDRP_HARDWAREID, &type,
                                                      reinterpret_cast<PBYTE>(buffer.data()),
                                                      static_cast<DWORD>(buffer.size()), &required);
    // Set on failure too: if the buffer was too small, this is the size needed and exceeds
    // buffer.size().
    returned = required;
    return ok != FALSE;
}

void WindowsSetup::DestroyDeviceInfoList(DeviceInfoSet set) {
    SetupDiDestroyDeviceInfoList(Native(set));
}

SetupError WindowsSetup::OpenInfFile(const std::string& path, InfHandle& inf) {
    const HINF handle = SetupOpenInfFileA(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    inf = Portable<InfHandle>(handle);
    return SETUP_OK;
}

SetupError WindowsSetup::GetInfClass(const std::string& path, Guid& classGuid, std::string& className) {
    GUID native{};
    char name[CLASS_NAME_SIZE] = {};
    // Works from the path, not from an open handle. A name that does not fit into 64 bytes with
    // its terminator makes the call fail, and both results stay untouched.
    if (!SetupDiGetINFClassA(path.c_str(), &native, name, CLASS_NAME_SIZE, nullptr)) return Failed();
    classGuid = Portable(native);
    className = name;
    return SETUP_OK;
}

void WindowsSetup::ClassGuidFromName(const std::string& className, Guid& classGuid) {
    DWORD count = 0;
    // The first call, given no room, only yields the count. For an unknown name that stays zero
    // and classGuid keeps its value; if several classes share the name, the first one returned is
    // taken.
    SetupDiClassGuidsFromNameA(className.c_str(), nullptr, 0, &count);
    if (count == 0) return;
    std::vector<GUID> guids(count);
    if (SetupDiClassGuidsFromNameA(className.c_str(), guids.data(), count, &count) && count > 0)
        classGuid = Portable(guids.front());
}

void WindowsSetup::CloseInfFile(InfHandle inf) {
    SetupCloseInfFile(Native(inf));
}

SetupError WindowsSetup::FindFirstLine(InfHandle inf, const std::string& section, InfContext& line) {
    INFCONTEXT native{};
    if (!SetupFindFirstLineA(Native(inf), section.c_str(), nullptr, &native)) return Failed();
    line = Portable(native);
    return SETUP_OK;
}

bool WindowsSetup::FindNextLine(InfContext& line) {
    INFCONTEXT current = Native(line);
    INFCONTEXT next{};
    if (!SetupFindNextLine(&current, &next)) return false;
    line = Portable(next);
    return true;
}

std::uint32_t WindowsSetup::GetFieldCount(const InfContext& line) {
    INFCONTEXT native = Native(line);
    return SetupGetFieldCount(&native);
}

SetupError WindowsSetup::GetStringField(const InfContext& line, std::uint32_t field, std::string& value) {
    INFCONTEXT native = Native(line);
    DWORD required = 0;
    if (!SetupGetStringFieldA(&native, field, nullptr, 0, &required)) return Failed();
    // The size asked for already includes the terminator: Ports needs 6, and the buffer gets 7.
    // Assigning from the char pointer then drops the zeros.
    std::vector<char> text(required + 1, '\0');
    if (!SetupGetStringFieldA(&native, field, text.data(), static_cast<DWORD>(text.size()), nullptr))
        return Failed();
    value = text.data();
    return SETUP_OK;
}

SetupError WindowsSetup::CreateDeviceInfoList(const Guid& classGuid, DeviceInfoSet& set) {
    const GUID native = Native(classGuid);
    const HDEVINFO handle = SetupDiCreateDeviceInfoList(&native, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    set = Portable<DeviceInfoSet>(handle);
    return SETUP_OK;
}

SetupError WindowsSetup::CreateDeviceInfo(DeviceInfoSet set, const std::string& name, const Guid& classGuid,
                                          DeviceInfoData& device) {
    const GUID nativeClass = Native(classGuid);
    SP_DEVINFO_DATA native{};
    native.cbSize = sizeof native;
    // DICD_GENERATE_ID lets Windows build a unique instance id from the name, as Ports gives
    // ROOT\PORTS\0000, so the name itself need not be unique. The device exists only in the set
    // until it is registered.
    if (!SetupDiCreateDeviceInfoA(Native(set), name.c_str(), &nativeClass, nullptr, nullptr, DICD_GENERATE_ID,
                                  &native))
        return Failed();
    device = Portable(native);
    return SETUP_OK;
}

SetupError WindowsSetup::SetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device,
                                               std::span<const char> hardwareIds) {
    SP_DEVINFO_DATA native = Native(device);
    // The length is in bytes and must cover the zero after the last id and the one that ends the
    // list: 13 for root\portio.
    if (!SetupDiSetDeviceRegistryPropertyA(Native(set), &native, SPDRP_HARDWAREID,
                                           reinterpret_cast<const BYTE*>(hardwareIds.data()),
                                           static_cast<DWORD>(hardwareIds.size())))
        return Failed();
    return SETUP_OK;
}

SetupError WindowsSetup::CallClassInstaller(ClassInstallRequest request, DeviceInfoSet set,
                                            const DeviceInfoData& device) {
    SP_DEVINFO_DATA native = Native(device);
    // Any request other than RegisterDevice becomes a removal, so a new enumerator needs its own
    // branch here.
    const DI_FUNCTION function =
        request == ClassInstallRequest::RegisterDevice ? DIF_REGISTERDEVICE : DIF_REMOVE;
    if (!SetupDiCallClassInstaller(function, Native(set), &native)) return Failed();
    return SETUP_OK;
}

SetupError WindowsSetup::UpdateDriverForPnpDevices(const std::string& hardwareId,
                                                   const std::string& infPath) {
    BOOL rebootRequired = FALSE;  // the wizard leaves a restart to the user
    // INSTALLFLAG_FORCE installs this INF even over a driver that Windows ranks as a better match.
    if (!UpdateDriverForPlugAndPlayDevicesA(nullptr, hardwareId.c_str(), infPath.c_str(), INSTALLFLAG_FORCE,
                                            &rebootRequired))
        return Failed();
    return SETUP_OK;
}

std::string WindowsSetup::SystemDirectory() {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    // If the buffer is too small the function returns the size needed instead of a text length, so
    // such a value is treated like the zero of a failure: both give an empty string.
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

FileHandle WindowsSetup::OpenOrCreateFile(const std::string& path) {
    // OPEN_ALWAYS keeps the content of an existing file and creates a missing one empty.
    return Portable<FileHandle>(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::uint32_t WindowsSetup::ReadFile(FileHandle file, std::span<char> buffer) {
    DWORD read = 0;
    // The leading :: is needed, since the plain name would find this method. An error and the end
    // of the file both give 0.
    if (!::ReadFile(Native(file), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return 0;
    return read;
}

void WindowsSetup::CloseFile(FileHandle file) {
    CloseHandle(Native(file));
}

bool WindowsSetup::FileExists(const std::string& pattern) {
    WIN32_FIND_DATAA found;
    // The pattern may hold wildcards, and a folder matches too. A search handle is released with
    // FindClose, not CloseHandle.
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

std::optional<std::string> WindowsSetup::SystemMessageText(SetupError code) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER Windows stores the address of its own buffer in text,
    // hence the cast of a pointer to the pointer. FORMAT_MESSAGE_IGNORE_INSERTS leaves
    // placeholders such as %1 as they are, because there are no arguments to fill them.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return std::nullopt;
    std::string message(text, length);
    LocalFree(text);
    return Utf8FromAnsi(message);
}

}  // namespace drvwiz
