// The folder a file dialog opens in: the one where the user last chose a file of the same kind
// (waveform files, pictures, CSV, PDF), so that Data Load opens where Data Save wrote and an export
// goes where the last export went. A kind never used yet opens where the last dialog of any kind
// did. The folders are kept from one run of the program to the next in a small file of the
// program's own under the user's state folder, never in Vireo.ini and never in the working folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vireo {

// Kind -> folder (absolute). The folder of the last dialog of any kind is kept under ANY_DIALOG_KIND.
using DialogFolders = std::map<std::string, std::string>;
inline constexpr const char* ANY_DIALOG_KIND = "*";

// The kind of file a dialog asks for: the extension of its filter's first pattern, lower case
// ("vro file(*.vro);;all(*.*)" gives "vro"); empty when the filter names none.
std::string DialogFileKind(const std::string& filter);

// The file the folders are kept in: "vireo/dialog-folders" under $XDG_STATE_HOME, or under
// $HOME/.local/state when that is unset or not an absolute path; empty when neither gives one.
std::filesystem::path DialogFoldersFile(const char* xdgStateHome, const char* home);

// The file's text and back. Lines are "kind<TAB>folder"; lines that are not are passed over, as
// are relative folders.
DialogFolders ParseDialogFolders(const std::string& text);
std::string FormatDialogFolders(const DialogFolders& folders);

// The folder a dialog of `kind` opens in: the one kept for the kind, else the one of any kind, else
// `fallback`. A kept folder that is gone gives way to the nearest of its parents that is still
// there, unless only the file system's root is.
std::string DialogStartFolder(const DialogFolders& folders, const std::string& kind,
                              const std::string& fallback);

// `chosenFile`'s folder kept for `kind` and as the last of any kind. A relative name, or a folder
// the file cannot keep (a line break in it), changes nothing.
void KeepDialogFolder(DialogFolders& folders, const std::string& kind, const std::string& chosenFile);

// The file read (an empty set when it is missing or unreadable), and written back whole through a
// temporary file; false, with `error`, when it could not be written.
DialogFolders ReadDialogFolders(const std::filesystem::path& file);
bool WriteDialogFolders(const std::filesystem::path& file, const DialogFolders& folders, std::string& error);

}  // namespace vireo
