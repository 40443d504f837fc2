#include "ConfigFile.h"

#include <array>
#include <optional>
#include <vector>

#include "TextFiles.h"
#include "acquisition/InstrumentState.h"

namespace vireo {

namespace {

// The variables in the order of the file's lines: both channels' offsets and gains first, the two
// position gains last.
std::array<int32_t*, CONFIG_LINES> ConfigVariables() {
    InstrumentState& s = state;
    return {&s.calOffsetA,  &s.calGainA,  &s.vposOffsetA, &s.calOffsetB,       &s.calGainB,
            &s.vposOffsetB, &s.vposGainA, &s.vposGainB,   &s.calibrationStored};
}

}  // namespace

bool LoadConfig(const std::string& path) {
    std::string error;
    std::optional<std::vector<std::string>> lines = ReadTextLines(path, error, CONFIG_MAX_BYTES);
    if (!lines || lines->size() < CONFIG_LINES) {
        state.calibrationStored = 0;
        return false;
    }
    std::array<int32_t*, CONFIG_LINES> variables = ConfigVariables();
    for (int i = 0; i < CONFIG_LINES; ++i) *variables[i] = LineValue((*lines)[i]);
    return true;
}

bool SaveConfig(std::string& error, const std::string& path) {
    std::array<int32_t*, CONFIG_LINES> variables = ConfigVariables();
    std::string content;
    for (int i = 0; i < CONFIG_LINES - 1; ++i) content += FormatLine(*variables[i]);
    content += FormatLine(1);
    return WriteFileReplacing(path, content, error);
}

}  // namespace vireo
