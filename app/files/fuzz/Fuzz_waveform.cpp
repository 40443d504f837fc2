// The waveform reader on arbitrary text, alone and spliced into a good file so that every section's
// checks are reached. A file that is accepted must come back unchanged through the writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/TextFiles.h"
#include "files/WaveformFile.h"

namespace {

using namespace vireo;

void CheckRoundTrip(const std::vector<std::string>& lines) {
    WaveformRecord record;
    FileProblem problem;
    if (!ParseWaveform(lines, record, problem)) {
        // A refusal always names a line within reach of the file, or the file as a whole.
        if (problem.reason.empty() || problem.line < 1 ||
            problem.line > static_cast<int32_t>(lines.size()) + 1)
            __builtin_trap();
        return;
    }
    WaveformRecord again;
    if (!ParseWaveform(SplitTextLines(FormatWaveform(record)), again, problem)) __builtin_trap();
    if (again.settings != record.settings || again.rawA != record.rawA || again.rawB != record.rawB ||
        again.displayA != record.displayA || again.displayB != record.displayB ||
        again.rollA != record.rollA || again.rollB != record.rollB)
        __builtin_trap();
}

const std::vector<std::string>& GoodFile() {
    static const std::vector<std::string> lines = [] {
        WaveformRecord record;
        record.settings = {6, 10, 8, 8, 0, 0, 0, 0, 1, 0, 0,   0,   0,   1,
                           1, 1,  0, 1, 0, 0, 1, 0, 1, 1, 127, 127, 127, 1};
        return SplitTextLines(FormatWaveform(record));
    }();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(SplitTextLines(text));

    // The first two bytes choose a line of a good file; the rest of the input takes its place.
    if (size >= 2) {
        std::vector<std::string> lines = GoodFile();
        const size_t line = (data[0] | data[1] << 8) % lines.size();
        std::vector<std::string> replacement = SplitTextLines(text.substr(2));
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line), replacement.begin(),
                     replacement.end());
        CheckRoundTrip(lines);
    }
    return 0;
}
