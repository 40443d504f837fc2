// "Vireo.ini" from arbitrary bytes: the reader never fails on content, and what it read is what a
// save writes back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "acquisition/InstrumentState.h"
#include "files/ConfigFile.h"

namespace {

using namespace vireo;

// In memory where the system offers it: every save syncs its file to disk.
std::string ScratchFile() {
    static const std::string path = [] {
        const std::filesystem::path shared = "/dev/shm";
        const std::filesystem::path folder =
            std::filesystem::is_directory(shared) ? shared : std::filesystem::temp_directory_path();
        return (folder / ("vireo-fuzz-" + std::to_string(getpid()) + ".ini")).string();
    }();
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchFile();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ResetState();
    InitTables();
    if (!LoadConfig(path)) {
        if (state.calibrationStored != 0 || state.calOffsetA != CENTRE_LEVEL) __builtin_trap();
        return 0;
    }
    const InstrumentState read = state;
    std::string error;
    if (!SaveConfig(error, path)) __builtin_trap();
    ResetState();
    InitTables();
    if (!LoadConfig(path)) __builtin_trap();
    const InstrumentState& s = state;
    if (s.calOffsetA != read.calOffsetA || s.calGainA != read.calGainA || s.vposOffsetA != read.vposOffsetA ||
        s.calOffsetB != read.calOffsetB || s.calGainB != read.calGainB || s.vposOffsetB != read.vposOffsetB ||
        s.vposGainA != read.vposGainA || s.vposGainB != read.vposGainB || s.calibrationStored != 1)
        __builtin_trap();
    return 0;
}
