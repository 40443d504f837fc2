// The recording CSV reader on arbitrary text: a refusal names a line within the text (or the text as
// a whole); an accepted text holds rows of the header's width, and reads the same again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/RecordingCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    const std::string text(reinterpret_cast<const char*>(data), size);
    RecordingCsv recording;
    FileProblem problem;
    if (!ParseRecordingCsv(text, recording, problem)) {
        int64_t lines = 1;
        for (char c : text) lines += c == '\n';
        if (problem.reason.empty() || problem.line < 0 || problem.line > lines) __builtin_trap();
        return 0;
    }
    const size_t columns = recording.layout.columns.size();
    if (recording.rows.values.size() != recording.rows.Rows() * columns) __builtin_trap();
    for (double time : recording.rows.times)
        if (!std::isfinite(time)) __builtin_trap();
    if (recording.droppedRows < 0 || !(recording.layout.sampleInterval >= 0.0)) __builtin_trap();
    RecordingCsv again;
    if (!ParseRecordingCsv(text, again, problem) || again.rows.times != recording.rows.times)
        __builtin_trap();
    return 0;
}
