#include "InfFile.h"

#include <vector>

namespace drvwiz {

namespace {

constexpr char QUOTE = '"';
constexpr char BACKSLASH = '\\';
constexpr char CURRENT_FOLDER_PREFIX[] = ".\\";

constexpr std::uint32_t KEY_FIELD = 0;  // a manufacturer line's key, a model line's description
constexpr std::uint32_t MODELS_SECTION_FIELD = 1;
constexpr std::uint32_t FIRST_ID_FIELD = 2;  // after the description and the install section

std::string PathToOpen(std::string path) {
    // A quoted path loses its first and last characters, whatever the last one is.
    if (!path.empty() && path.front() == QUOTE) {
        path.erase(0, 1);
        if (!path.empty()) path.pop_back();
    }
    // The setup functions search their own folders for a bare name; the user means this folder.
    if (path.find(BACKSLASH) == std::string::npos) path.insert(0, CURRENT_FOLDER_PREFIX);
    return path;
}

// The hardware and compatible ids of a model line; a line without any has one empty id.
SetupError ReadLineIds(SetupInterface& setup, const InfContext& line, std::vector<std::string>& ids) {
    ids.clear();
    const std::uint32_t fieldCount = setup.GetFieldCount(line);
    for (std::uint32_t field = FIRST_ID_FIELD; field <= fieldCount; ++field) {
        std::string id;
        if (SetupError error = setup.GetStringField(line, field, id)) return error;
        ids.push_back(std::move(id));
    }
    if (ids.empty()) ids.emplace_back();
    return SETUP_OK;
}

SetupError SearchModels(SetupInterface& setup, InfHandle inf, const std::string& models,
                        DeviceSearch& search) {
    InfContext line;
    if (SetupError error = setup.FindFirstLine(inf, models, line)) return error;
    std::vector<std::string> ids;
    do {
        if (SetupError error = ReadLineIds(setup, line, ids)) return error;
        for (const std::string& id : ids) {
            if (!search.hardwareId.empty() && id != search.hardwareId) continue;
            std::string description;
            if (SetupError error = setup.GetStringField(line, KEY_FIELD, description)) return error;
            search.hardwareId = id;
            search.description = std::move(description);
            search.found = true;
            return SETUP_OK;
        }
    } while (setup.FindNextLine(line));
    return ERROR_NO_MORE_ITEMS_CODE;
}

}  // namespace

SetupError OpenInf(SetupInterface& setup, const std::string& path, InfFile& inf) {
    inf.path = PathToOpen(path);
    if (SetupError error = setup.OpenInfFile(inf.path, inf.handle)) return error;
    if (SetupError error = setup.GetInfClass(inf.path, inf.classGuid, inf.className)) return error;
    if (inf.classGuid.IsZero()) setup.ClassGuidFromName(inf.className, inf.classGuid);
    return SETUP_OK;
}

SetupError SearchInf(SetupInterface& setup, const InfFile& inf, DeviceSearch& search) {
    InfContext line;
    if (SetupError error = setup.FindFirstLine(inf.handle, MANUFACTURER_SECTION, line)) return error;
    // Only the first manufacturer is searched; its models section decides.
    std::string models;
    if (SetupError error = setup.GetStringField(line, KEY_FIELD, search.manufacturer)) return error;
    if (SetupError error = setup.GetStringField(line, MODELS_SECTION_FIELD, models)) return error;
    return SearchModels(setup, inf.handle, models, search);
}

}  // namespace drvwiz
