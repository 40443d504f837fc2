// Binding the shared libraries by name: a library is opened on the first call of one of its
// functions, each function is bound by its exported name, and a library or function that cannot be
// bound is reported once through the message seam instead of crashing the program.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

// The folders searched before the system's default library path: "../lib" relative to the
// executable, then the executable's own folder, then the folder an installation puts the libraries
// in, relative to its programs' folder.
std::vector<std::string> LibrarySearchFolders();

class BoundLibrary {
public:
    explicit BoundLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
    ~BoundLibrary();
    BoundLibrary(const BoundLibrary&) = delete;
    BoundLibrary& operator=(const BoundLibrary&) = delete;

    // The address of an exported function, or nullptr after reporting (once per function) that the
    // library or the function cannot be bound. Opens the library on first use.
    void* Bind(const char* functionName);

    // True when the library was found and opened (opens it if needed, reporting nothing).
    bool Available();

    const std::string& FileName() const { return fileName_; }
    // The path the library was opened from; empty before it was opened or when it was not found.
    const std::string& LoadedPath() const { return loadedPath_; }

private:
    bool Open();

    std::string fileName_;
    std::string loadedPath_;
    void* handle_ = nullptr;
    bool triedOpen_ = false;
    std::string openError_;
    bool reportedOpenFailure_ = false;
    std::map<std::string, void*> bound_;
    std::map<std::string, bool> reported_;
};

// One exported function of a bound library, called through its C signature. A function that cannot
// be bound yields `fallback` (the library's documented "nothing happened" value).
template <typename Signature>
class BoundFunction;

template <typename Result, typename... Args>
class BoundFunction<Result(Args...)> {
public:
    using Pointer = Result (*)(Args...);

    BoundFunction(BoundLibrary& library, const char* name) : library_(library), name_(name) {}

    bool Bound() { return Resolve() != nullptr; }

    Result Call(Result fallback, Args... args) {
        Pointer function = Resolve();
        return function ? function(args...) : fallback;
    }

private:
    Pointer Resolve() {
        if (!resolved_) {
            pointer_ = reinterpret_cast<Pointer>(library_.Bind(name_));
            // Only a successful bind is cached: a missing one stays reported once by the library.
            resolved_ = pointer_ != nullptr;
        }
        return pointer_;
    }

    BoundLibrary& library_;
    const char* name_;
    Pointer pointer_ = nullptr;
    bool resolved_ = false;
};

}  // namespace vireo
