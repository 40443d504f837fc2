/*
 * Finds a shared library near the running program or on the system's path, opens it once and looks
 * up its functions by name. Bind drives the rest: it answers from its cache, otherwise has Open
 * try the search folders in order, then asks the loader for the address. Failures come back as
 * nullptr, with the text Open kept used in the message.
 */
#include "LibraryBinding.h"

#include <dlfcn.h>

#include <filesystem>

#include "Messages.h"

namespace vireo {

std::vector<std::string> LibrarySearchFolders() {
    std::vector<std::string> folders;
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // With no known executable path the list stays empty, and Open goes straight to the system's
    // search.
    if (error || executable.empty()) return folders;
    std::filesystem::path folder = executable.parent_path();
    folders.push_back((folder.parent_path() / "lib").string());
    folders.push_back(folder.string());
    // Where an installation keeps them (lib/vireo, or lib/TRIPLET/vireo under /usr).
    const std::filesystem::path installed = (folder / VIREO_LIBRARY_DIR_FROM_BINDIR).lexically_normal();
    if (installed != folders[0] && installed != folders[1]) folders.push_back(installed.string());
    return folders;
}

BoundLibrary::~BoundLibrary() {
    // Libraries stay loaded for the life of the process: bound function pointers may still be held
    // by callers during static destruction.
}

bool BoundLibrary::Open() {
    // One attempt settles the outcome: a failed open is not retried, even if the library appears
    // later.
    if (triedOpen_) return handle_ != nullptr;
    triedOpen_ = true;
    for (const std::string& folder : LibrarySearchFolders()) {
        std::filesystem::path candidate = std::filesystem::path(folder) / fileName_;
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        // RTLD_NOW makes an unresolved function symbol fail here, where the next folder can still
        // be tried, rather than in a later call.
        handle_ = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            loadedPath_ = candidate.string();
            return true;
        }
        openError_ = dlerror();
    }
    handle_ = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
        loadedPath_ = fileName_;
        return true;
    }
    // An error from a file that was found but would not load outranks the system search's error.
    if (openError_.empty()) {
        const char* message = dlerror();
        openError_ = message ? message : "not found";
    }
    return false;
}

bool BoundLibrary::Available() { return Open(); }

void* BoundLibrary::Bind(const char* functionName) {
    auto known = bound_.find(functionName);
    if (known != bound_.end()) return known->second;
    void* address = nullptr;
    std::string problem;
    if (!Open()) {
        problem = "The library " + fileName_ + " cannot be loaded, so " + functionName +
                  " is not available.\n" + openError_;
    } else {
        dlerror();
        address = dlsym(handle_, functionName);
        if (!address) problem = "The library " + fileName_ + " has no function " + functionName + ".";
    }
    if (address) {
        bound_[functionName] = address;
        return address;
    }
    // A missing library is said once, naming the first function asked for; a missing function once
    // per function.
    bool& reported = handle_ ? reported_[functionName] : reportedOpenFailure_;
    if (!reported) {
        // Set before the message is shown, so a Bind reached meanwhile does not repeat it.
        reported = true;
        ShowMessage(problem);
    }
    return nullptr;
}

}  // namespace vireo
