/*
 * Keeps a small map from file kind to last used folder, and turns it into text and back. An
 * opening dialog goes from its filter to a kind, then to a start folder; a chosen file then
 * updates the map, which is written out whole. Reading from disk and parsing a string share one
 * line parser, so both drop the same malformed entries. Nothing is cached here: the caller owns
 * the map and passes it in.
 */
#include "DialogFolders.h"

#include <cctype>
#include <system_error>
#include <vector>

#include "files/TextFiles.h"

namespace vireo {

namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM_FOLDER = "vireo";
constexpr const char* FOLDERS_FILE = "dialog-folders";
// The leading '#' makes FromLines pass this line over when the file is read back.
constexpr const char* FILE_HEADER = "# The folder each kind of Vireo's file dialogs opened a file in last.\n";
constexpr size_t MAX_FILE_BYTES = 64 * 1024;  // a few dozen lines; anything larger is not ours
constexpr char SEPARATOR = '\t';

bool IsFolder(const fs::path& path) {
    // The error_code overload does not throw, so a path that cannot be examined counts as no
    // folder.
    std::error_code error;
    return fs::is_directory(path, error);
}

// The folder itself, or the nearest parent that is still there; empty when only the root is.
std::string ExistingFolder(const std::string& kept) {
    fs::path folder = fs::path(kept).lexically_normal();
    if (!folder.is_absolute()) return std::string();
    while (!IsFolder(folder)) {
        // The root is its own parent, so without this exit the climb would never end. With
        // "/data/runs/7" and "/data/runs" gone, it stops at "/data".
        if (!folder.has_relative_path()) return std::string();
        folder = folder.parent_path();
    }
    // A run folder that was deleted leads back to where the runs are kept; the root leads nowhere.
    if (!folder.has_relative_path()) return std::string();
    return folder.string();
}

DialogFolders FromLines(const std::vector<std::string>& lines) {
    DialogFolders folders;
    for (const std::string& line : lines) {
        // Only the first tab separates, so a folder name may itself contain tabs.
        const size_t separator = line.find(SEPARATOR);
        if (line.empty() || line[0] == '#' || separator == 0 || separator == std::string::npos) continue;
        const std::string folder = line.substr(separator + 1);
        if (!fs::path(folder).is_absolute()) continue;
        // When a kind appears twice, the later line wins.
        folders[line.substr(0, separator)] = folder;
    }
    return folders;
}

}  // namespace

std::string DialogFileKind(const std::string& filter) {
    const size_t pattern = filter.find("*.");
    if (pattern == std::string::npos) return std::string();
    std::string kind;
    // Stops at the first character that is no letter or digit: "*.PNG *.jpg" gives "png", and
    // "*.*" gives an empty kind. The casts matter because a negative char is undefined for these
    // functions.
    for (size_t i = pattern + 2; i < filter.size() && std::isalnum(static_cast<unsigned char>(filter[i]));
         ++i)
        kind += static_cast<char>(std::tolower(static_cast<unsigned char>(filter[i])));
    return kind;
}

fs::path DialogFoldersFile(const char* xdgStateHome, const char* home) {
    fs::path base;
    if (xdgStateHome && fs::path(xdgStateHome).is_absolute())
        base = xdgStateHome;
    else if (home && fs::path(home).is_absolute())
        base = fs::path(home) / ".local" / "state";
    else
        return fs::path();
    return base / PROGRAM_FOLDER / FOLDERS_FILE;
}

DialogFolders ParseDialogFolders(const std::string& text) {
    return FromLines(SplitTextLines(text));
}

std::string FormatDialogFolders(const DialogFolders& folders) {
    std::string text = FILE_HEADER;
    for (const auto& [kind, folder] : folders) text += kind + SEPARATOR + folder + '\n';
    return text;
}

std::string DialogStartFolder(const DialogFolders& folders, const std::string& kind,
                              const std::string& fallback) {
    for (const std::string& key : {kind, std::string(ANY_DIALOG_KIND)}) {
        const auto kept = folders.find(key);
        // An empty kind goes straight to the entry for any kind.
        if (key.empty() || kept == folders.end()) continue;
        const std::string folder = ExistingFolder(kept->second);
        if (!folder.empty()) return folder;
    }
    return fallback;
}

void KeepDialogFolder(DialogFolders& folders, const std::string& kind, const std::string& chosenFile) {
    const fs::path file(chosenFile);
    // Normalizing first resolves "..": "/data/runs/../a.vro" keeps "/data".
    const std::string folder = file.lexically_normal().parent_path().string();
    if (!file.is_absolute() || folder.empty() || folder.find_first_of("\r\n") != std::string::npos) return;
    if (!kind.empty()) folders[kind] = folder;
    folders[ANY_DIALOG_KIND] = folder;
}

DialogFolders ReadDialogFolders(const fs::path& file) {
    std::string error;
    const auto lines = ReadTextLines(file.string(), error, MAX_FILE_BYTES);
    return lines ? FromLines(*lines) : DialogFolders();
}

bool WriteDialogFolders(const fs::path& file, const DialogFolders& folders, std::string& error) {
    std::error_code made;
    // The error code is tested, not the result, which is also false when the folder already
    // exists.
    fs::create_directories(file.parent_path(), made);
    if (made) {
        error = made.message();
        return false;
    }
    return WriteFileReplacing(file.string(), FormatDialogFolders(folders), error);
}

}  // namespace vireo
