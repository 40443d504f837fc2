#include "RecordTexts.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vireo {

namespace {

constexpr int SECONDS_PER_MINUTE = 60;
constexpr int SECONDS_PER_HOUR = 3600;
constexpr const char* SEPARATOR = " \u00b7 ";

}  // namespace

std::string ElapsedText(double seconds) {
    const int64_t whole = seconds > 0.0 && std::isfinite(seconds) ? static_cast<int64_t>(seconds) : 0;
    const int64_t hours = whole / SECONDS_PER_HOUR;
    const int minutes = static_cast<int>(whole % SECONDS_PER_HOUR / SECONDS_PER_MINUTE);
    const int rest = static_cast<int>(whole % SECONDS_PER_MINUTE);
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(hours), minutes, rest);
    else
        std::snprintf(text, sizeof text, "%d:%02d", minutes, rest);
    return text;
}

std::string ByteText(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    if (bytes < 1000) return std::to_string(bytes) + " B";
    const char* const units[] = {"kB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    value /= 1000.0;
    while (value >= 999.5 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, units[unit]);
    return text;
}

std::string IndicatorText(const RecorderStatus& status, bool full) {
    std::string text = "REC " + ElapsedText(status.elapsedSeconds);
    if (!full) return text;
    text += SEPARATOR + std::to_string(status.rowsWritten) + (status.rowsWritten == 1 ? " row" : " rows");
    text += SEPARATOR + ByteText(status.bytesWritten);
    if (status.freeBytes >= 0) text += SEPARATOR + ByteText(status.freeBytes) + " free";
    return text;
}

std::string IndicatorDetails(const RecorderStatus& status, const std::string& path, RecordWhat what) {
    const char* recorded = what == RecordWhat::Samples        ? "samples"
                           : what == RecordWhat::Measurements ? "the measurements of each capture"
                                                              : "the measurements at intervals";
    std::string text = std::string("Recording ") + recorded + " to " + path + "\n";
    text += ElapsedText(status.elapsedSeconds) + " elapsed, " + std::to_string(status.rowsWritten) +
            " rows, " + ByteText(status.bytesWritten) + " written";
    if (status.freeBytes >= 0) text += ", " + ByteText(status.freeBytes) + " free on that disk";
    if (status.droppedRows > 0)
        text += "\n" + std::to_string(status.droppedRows) +
                " rows lost while the disk was too slow (marked in the file)";
    return text;
}

std::string RecordMarkHtml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(RECORD_DOT_COLOUR));
    return std::string("<span style=\"color:") + colour + "\">\u25cf</span>&nbsp;" + escaped;
}

bool CheckCommandLineRecording(const std::string& path, std::string& problem) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (path.empty()) {
        problem = "no file named to record to";
        return false;
    }
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() != fs::file_type::not_found) {
        // A name that cannot be looked up (too long, a loop of links) is no file that exists.
        problem = error ? "cannot record to \"" + path + "\": " + error.message()
                        : "\"" + path + "\" exists already; a recording never writes over a file: name a new one";
        return false;
    }
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, error)) {
        problem = "the folder \"" + folder.string() + "\" of \"" + path + "\" does not exist";
        return false;
    }
    return true;
}

}  // namespace vireo
