#include "ConfigFile.h"

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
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

constexpr int CALIBRATION_LINES = CONFIG_LINES - 1;
constexpr const char* NOT_USED = " The stored calibration is not used: the program starts uncalibrated.";

// The file as the user should look for it.
std::string ShownPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Why a calibration line cannot be used, or nothing. The instrument takes trims of 0..254 only; a
// line without a number would silently become a trim of 0.
std::optional<std::string> CalibrationLineProblem(const std::string& line) {
    std::optional<double> number = LeadingNumber(line);
    if (!number) return "holds no number";
    const int32_t value = LineValue(line);
    if (value < CAL_MIN_VALUE || value > CAL_MAX_VALUE)
        return "holds " + std::to_string(value) + ", outside " + std::to_string(CAL_MIN_VALUE) + ".." +
               std::to_string(CAL_MAX_VALUE);
    return std::nullopt;
}

}  // namespace

bool LoadConfig(const std::string& path, std::string* problem) {
    state.calibrationStored = 0;
    auto unusable = [&](const std::string& why) {
        if (problem) *problem = ShownPath(path) + " " + why + "." + NOT_USED;
        return false;
    };
    std::error_code absent;
    if (!std::filesystem::exists(path, absent)) return false;  // not calibrated yet: nothing to say

    std::string error;
    std::optional<std::vector<std::string>> lines = ReadTextLines(path, error, CONFIG_MAX_BYTES);
    if (!lines) return unusable("could not be read: " + error);
    if (lines->size() < CONFIG_LINES)
        return unusable("holds " + std::to_string(lines->size()) + " lines where " +
                        std::to_string(CONFIG_LINES) + " are needed");
    for (int i = 0; i < CALIBRATION_LINES; ++i) {
        if (std::optional<std::string> why = CalibrationLineProblem((*lines)[i]))
            return unusable("line " + std::to_string(i + 1) + " " + *why);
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
