// The path of --record FILE and --record-measurements FILE under libFuzzer: whatever it is, the check
// either lets it through or names what is wrong (a file it says exists does), lets through only a
// name that is free in a folder that exists, answers the same the second time, and never creates or
// changes anything.
//
// The check only looks (it stats the path and its folder), but what it finds depends on the file
// system, so the paths stay in a scratch folder of this run's own: each input is checked from in
// there (and the run goes back to its own folder after it, where the fuzzer keeps its corpus and
// what it finds), and a path that is absolute or climbs out with ".." is not tried. A command
// line's argument ends at its first NUL byte, and so does the path here.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ui/RecordTexts.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch;
int scratchFolder = -1, runFolder = -1;

// Back in the run's folder first, where the fuzzer writes the input that failed; the scratch folder
// goes, as it would at exit.
void Require(bool condition) {
    if (condition) return;
    if (fchdir(runFolder) != 0) std::_Exit(1);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    std::abort();
}

// Entries of the scratch folder and its sub-folder: a check that created or removed anything
// changes the count.
size_t Entries() {
    size_t count = 0;
    std::error_code error;
    for (const fs::path& folder : {scratch, scratch / "folder"}) {
        fs::directory_iterator entry(folder, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) ++count;
    }
    return count;
}

// The scratch folder, made once, with what the check tells apart: a file, a folder, a file in it, a
// link to a file, a link to nothing (a link is a name taken as well) and a link to itself.
size_t Prepare() {
    runFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (runFolder < 0) std::_Exit(1);
    const fs::path shared = "/dev/shm";
    const fs::path base = fs::is_directory(shared) ? shared : fs::temp_directory_path();
    std::string pattern = (base / "vireo-fuzz-record-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr);
    scratch = pattern;
    scratchFolder = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Require(scratchFolder >= 0);
    std::ofstream(scratch / "earlier.csv") << "kept\n";
    fs::create_directory(scratch / "folder");
    std::ofstream(scratch / "folder" / "inside.csv") << "kept\n";
    fs::create_symlink("earlier.csv", scratch / "link.csv");
    fs::create_symlink("nowhere.csv", scratch / "dangling.csv");
    fs::create_symlink("loop", scratch / "loop");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    });
    return Entries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const size_t entries = Prepare();
    size_t length = 0;
    while (length < size && data[length] != 0) ++length;
    const std::string path(reinterpret_cast<const char*>(data), length);
    const fs::path asked(path);
    if (asked.is_absolute()) return 0;
    for (const fs::path& part : asked)
        if (part == "..") return 0;

    Require(fchdir(scratchFolder) == 0);
    std::string problem;
    const bool usable = vireo::CheckCommandLineRecording(path, problem);
    std::error_code error;
    if (usable) {
        Require(problem.empty());
        Require(fs::symlink_status(path, error).type() == fs::file_type::not_found);
        const fs::path folder = asked.parent_path().empty() ? fs::path(".") : asked.parent_path();
        Require(fs::is_directory(folder, error));
    } else {
        Require(!problem.empty());
        // Said to be there only when the name is taken (a name the system cannot even look up is
        // not a file that exists).
        if (problem.rfind("\"" + path + "\" exists already", 0) == 0) {
            const fs::file_status status = fs::symlink_status(path, error);
            Require(!error && status.type() != fs::file_type::not_found);
        }
    }
    std::string again;
    Require(vireo::CheckCommandLineRecording(path, again) == usable && again == problem);
    Require(Entries() == entries);
    Require(fchdir(runFolder) == 0);
    return 0;
}
