/*
 * Keeps devices, INF files and disk files in memory, so that the install logic can run in tests
 * without changing the system. Each object opened gets a number from nextHandle_ and stays in
 * openSets_, openInfs_ or openFiles_ until it is closed; looking up a closed handle throws from
 * at(). Error members and refuse flags force failures, and many calls record their arguments
 * first, so that a refused call can still be checked.
 */
#include "FakeSetup.h"

#include <algorithm>

namespace drvwiz::test {

// Entered in both maps because FileExists looks in files, while the INF functions look in infs.
void FakeSetup::AddInf(const std::string& path, FakeInf inf) {
    files[path] = "; INF";
    infs[path] = std::move(inf);
}

DeviceInfoSet FakeSetup::GetAllClassDevices() {
    if (refuseDeviceEnumeration) return DeviceInfoSet::Invalid;
    const std::intptr_t handle = nextHandle_++;
    // The set gets its own copy, so devices registered or removed later do not change a set that
    // is already open.
    openSets_[handle].members = devices;
    return static_cast<DeviceInfoSet>(handle);
}

bool FakeSetup::EnumDeviceInfo(DeviceInfoSet set, std::uint32_t index, DeviceInfoData& device) {
    const auto& members = openSets_.at(static_cast<std::intptr_t>(set)).members;
    if (index >= members.size()) return false;
    // The index travels in reserved, by which the later calls find the same member in the set
    // again.
    device = DeviceInfoData{.classGuid = {}, .devInst = members[index].devInst, .reserved = index};
    return true;
}

bool FakeSetup::GetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device, std::span<char> buffer,
                                      std::uint32_t& returned) {
    const FakeDevice& member = openSets_.at(static_cast<std::intptr_t>(set)).members.at(device.reserved);
    if (!member.hasHardwareIds) return false;
    // Reported before the size check, so that a caller with too small a buffer learns the size it
    // needs.
    returned = static_cast<std::uint32_t>(member.hardwareIds.size());
    if (member.hardwareIds.size() > buffer.size()) return false;
    std::copy(member.hardwareIds.begin(), member.hardwareIds.end(), buffer.begin());
    return true;
}

void FakeSetup::DestroyDeviceInfoList(DeviceInfoSet set) {
    openSets_.erase(static_cast<std::intptr_t>(set));
}

SetupError FakeSetup::OpenInfFile(const std::string& path, InfHandle& inf) {
    openedInfs.push_back(path);
    // The forced error wins over the lookup, so it applies to known paths too; inf is written only
    // on success.
    if (openInfError != SETUP_OK) return openInfError;
    if (!infs.contains(path)) return ERROR_FILE_NOT_FOUND_CODE;
    const std::intptr_t handle = nextHandle_++;
    openInfs_[handle] = path;
    inf = static_cast<InfHandle>(handle);
    return SETUP_OK;
}

SetupError FakeSetup::GetInfClass(const std::string& path, Guid& classGuid, std::string& className) {
    const auto found = infs.find(path);
    if (found == infs.end()) return ERROR_FILE_NOT_FOUND_CODE;
    if (found->second.classError != SETUP_OK) return found->second.classError;
    classGuid = found->second.classGuid;
    className = found->second.className;
    return SETUP_OK;
}

// An unknown name leaves classGuid as the caller set it.
void FakeSetup::ClassGuidFromName(const std::string& className, Guid& classGuid) {
    if (const auto found = classGuidsByName.find(className); found != classGuidsByName.end())
        classGuid = found->second;
}

void FakeSetup::CloseInfFile(InfHandle inf) {
    openInfs_.erase(static_cast<std::intptr_t>(inf));
}

// Describes a position by two indexes, one into sectionNames_ and one into the section's lines. A
// missing section and a section without lines give different errors.
SetupError FakeSetup::FindFirstLine(InfHandle inf, const std::string& section, InfContext& line) {
    const InfSections& sections = infs.at(openInfs_.at(static_cast<std::intptr_t>(inf))).sections;
    const auto found = sections.find(section);
    if (found == sections.end()) return ERROR_SECTION_NOT_FOUND_CODE;
    if (found->second.empty()) return ERROR_LINE_NOT_FOUND_CODE;
    auto name = std::find(sectionNames_.begin(), sectionNames_.end(), section);
    // New names go at the end, so section numbers in contexts handed out earlier stay valid. The
    // result of insert is needed because growing can invalidate the old iterator.
    if (name == sectionNames_.end()) name = sectionNames_.insert(sectionNames_.end(), section);
    line = InfContext{.inf = static_cast<std::uintptr_t>(inf),
                      .currentInf = static_cast<std::uintptr_t>(inf),
                      .section = static_cast<std::uint32_t>(name - sectionNames_.begin()),
                      .line = 0};
    return SETUP_OK;
}

// Goes through the open handle, so a context of a closed INF throws. Null means the line index is
// past the end of its section, which is how FindNextLine notices the end.
const InfLine* FakeSetup::Line(const InfContext& line) const {
    const std::string& path = openInfs_.at(static_cast<std::intptr_t>(line.inf));
    const std::vector<InfLine>& lines = infs.at(path).sections.at(sectionNames_.at(line.section));
    return line.line < lines.size() ? &lines[line.line] : nullptr;
}

bool FakeSetup::FindNextLine(InfContext& line) {
    // Advances a copy, so that after the last line the caller's context still points at that line.
    InfContext next = line;
    ++next.line;
    if (Line(next) == nullptr) return false;
    line = next;
    return true;
}

// Element 0 is the key and does not count as a field: a line of three elements has two fields.
// Each line therefore needs at least one element.
std::uint32_t FakeSetup::GetFieldCount(const InfContext& line) {
    return static_cast<std::uint32_t>(Line(line)->size() - 1);
}

SetupError FakeSetup::GetStringField(const InfContext& line, std::uint32_t field, std::string& value) {
    const InfLine& fields = *Line(line);
    // Field 0 is accepted and gives the key; the highest valid field equals GetFieldCount.
    if (field >= fields.size()) return ERROR_INVALID_PARAMETER_CODE;
    value = fields[field];
    return SETUP_OK;
}

SetupError FakeSetup::CreateDeviceInfoList(const Guid& classGuid, DeviceInfoSet& set) {
    createdListClasses.push_back(classGuid);
    if (createListError != SETUP_OK) return createListError;
    const std::intptr_t handle = nextHandle_++;
    openSets_[handle] = OpenSet{};
    set = static_cast<DeviceInfoSet>(handle);
    return SETUP_OK;
}

// The new device exists only in this set, without hardware ids, until CallClassInstaller copies it
// into devices.
SetupError FakeSetup::CreateDeviceInfo(DeviceInfoSet set, const std::string& name, const Guid& classGuid,
                                       DeviceInfoData& device) {
    createdDeviceNames.push_back(name);
    if (createInfoError != SETUP_OK) return createInfoError;
    auto& members = openSets_.at(static_cast<std::intptr_t>(set)).members;
    members.push_back(FakeDevice{.hardwareIds = {}, .hasHardwareIds = false, .devInst = nextDevInst_++});
    device = DeviceInfoData{
        .classGuid = classGuid, .devInst = members.back().devInst, .reserved = members.size() - 1};
    return SETUP_OK;
}

SetupError FakeSetup::SetHardwareIdProperty(DeviceInfoSet set, const DeviceInfoData& device,
                                            std::span<const char> hardwareIds) {
    // Recorded ahead of the forced error, so the bytes passed, including the closing zeros, can be
    // checked either way.
    hardwareIdProperties.emplace_back(hardwareIds.begin(), hardwareIds.end());
    if (setPropertyError != SETUP_OK) return setPropertyError;
    FakeDevice& member = openSets_.at(static_cast<std::intptr_t>(set)).members.at(device.reserved);
    member.hardwareIds.assign(hardwareIds.begin(), hardwareIds.end());
    member.hasHardwareIds = true;
    return SETUP_OK;
}

SetupError FakeSetup::CallClassInstaller(ClassInstallRequest request, DeviceInfoSet set,
                                         const DeviceInfoData& device) {
    // Refers to the set's own copy, so it stays valid while devices is changed below. Requests
    // other than Remove are treated as a registration.
    const FakeDevice& member = openSets_.at(static_cast<std::intptr_t>(set)).members.at(device.reserved);
    if (request == ClassInstallRequest::Remove) {
        ++removals;
        // Matched by devInst, because reserved is an index into the set and not into devices.
        std::erase_if(devices, [&](const FakeDevice& d) { return d.devInst == member.devInst; });
        return SETUP_OK;
    }
    if (registerError != SETUP_OK) return registerError;
    devices.push_back(member);  // registered: the system knows the device from now on
    return SETUP_OK;
}

// Leaves devices untouched; updateDriverError alone decides the outcome.
SetupError FakeSetup::UpdateDriverForPnpDevices(const std::string& hardwareId, const std::string& infPath) {
    driverUpdates.emplace_back(hardwareId, infPath);
    return updateDriverError;
}

FileHandle FakeSetup::OpenOrCreateFile(const std::string& path) {
    openedFiles.push_back(path);
    if (refuseFileOpen) return FileHandle::Invalid;
    // An existing file keeps its content, since try_emplace does not overwrite.
    files.try_emplace(path);  // opening creates a missing file, empty
    const std::intptr_t handle = nextHandle_++;
    openFiles_[handle] = path;
    return static_cast<FileHandle>(handle);
}

// There is no file position, so each call reads from the start: with 250 bytes of content and a
// buffer of 100, it returns the first 100 every time.
std::uint32_t FakeSetup::ReadFile(FileHandle file, std::span<char> buffer) {
    const std::string& content = files.at(openFiles_.at(static_cast<std::intptr_t>(file)));
    const std::size_t count = std::min(content.size(), buffer.size());
    std::copy_n(content.begin(), count, buffer.begin());
    return static_cast<std::uint32_t>(count);
}

void FakeSetup::CloseFile(FileHandle file) {
    openFiles_.erase(static_cast<std::intptr_t>(file));
}

// The pattern is compared as an exact key; wildcards are not expanded.
bool FakeSetup::FileExists(const std::string& pattern) {
    existenceChecks.push_back(pattern);
    return files.contains(pattern);
}

// A code without an entry in systemTexts gives nothing, which lets a test cover errors that have
// no system text.
std::optional<std::string> FakeSetup::SystemMessageText(SetupError code) {
    if (const auto found = systemTexts.find(code); found != systemTexts.end()) return found->second;
    return std::nullopt;
}

}  // namespace drvwiz::test
