/*
 * Moves the instrument's settings and sample buffers between the global `state` and a text file of
 * fixed layout with one integer per line. A WaveformRecord stands between the two: saving captures
 * `state` into a record and formats it, loading parses and checks the complete file into a record
 * before `state` is changed. The tables SETTING_LINES and BUFFER_SECTIONS fix the order and the
 * accepted ranges, and both directions walk them by index. Loading from a path stops the capture
 * timer between a successful parse and the applying of the record.
 */
#include "WaveformFile.h"

#include <algorithm>
#include <cmath>

#include "TextFiles.h"
#include "acquisition/ProgramHost.h"
#include "acquisition/Rounding.h"
#include "common/Messages.h"

namespace vireo {

namespace {

constexpr int32_t PROBE_1X = 1;
constexpr int32_t PROBE_10X = 10;
// The overview strip's frame position is a percentage of the strip.
constexpr int32_t WINDOW_POSITION_MAX = 100;

// One settings line: where it goes and the values the program can use.
struct SettingLine {
    const char* name;
    // Exactly one of the two member pointers is set in each row. Capturing and applying test
    // `field` and use `recordField` when it is null, so a row with neither would dereference a
    // null member pointer.
    int32_t InstrumentState::*field;  // nullptr for the screen-record lines 22..24
    int32_t GraphRecord::*recordField;
    int32_t low, high;
};

constexpr int32_t LAST_TIMEBASE = TIMEBASE_COUNT - 1;
constexpr int32_t LAST_VOLTS_DIV = VOLTS_DIV_COUNT - 1;

// The position in the table is the file format: row i is line i + 1 and settings[i] of the record.
// Inserting or moving a row changes the meaning of every line after it, and PROBE_FACTOR_LINE has
// to follow.
const std::array<SettingLine, WAVEFORM_SETTINGS_LINES> SETTING_LINES = {{
    {"timebaseB", &InstrumentState::timebaseB, nullptr, 0, LAST_TIMEBASE},
    {"timebaseIndex", &InstrumentState::timebaseIndex, nullptr, 0, LAST_TIMEBASE},
    {"voltsDivA", &InstrumentState::voltsDivA, nullptr, 0, LAST_VOLTS_DIV},
    {"voltsDivB", &InstrumentState::voltsDivB, nullptr, 0, LAST_VOLTS_DIV},
    {"triggerMode", &InstrumentState::triggerMode, nullptr, TRIGGER_AUTO, TRIGGER_SINGLE},
    {"triggerSource", &InstrumentState::triggerSource, nullptr, SOURCE_CH1, SOURCE_EXT},
    {"triggerSlope", &InstrumentState::triggerSlope, nullptr, 0, 1},
    {"triggerCouple", &InstrumentState::triggerCouple, nullptr, TRIGCOUPLE_AC, TRIGCOUPLE_TVV},
    {"showA", &InstrumentState::showA, nullptr, 0, 1},
    {"showB", &InstrumentState::showB, nullptr, 0, 1},
    {"mathAdd", &InstrumentState::mathAdd, nullptr, 0, 1},
    {"xyMode", &InstrumentState::xyMode, nullptr, 0, 1},
    {"mathSub", &InstrumentState::mathSub, nullptr, 0, 1},
    {"channelMode", &InstrumentState::channelMode, nullptr, MODE_NONE, MODE_SUB},
    {"couplingA", &InstrumentState::couplingA, nullptr, COUPLING_DC, COUPLING_GND},
    {"couplingB", &InstrumentState::couplingB, nullptr, COUPLING_DC, COUPLING_GND},
    {"windowPosition", &InstrumentState::windowPosition, nullptr, 0, WINDOW_POSITION_MAX},
    {"dualWindow", &InstrumentState::dualWindow, nullptr, 0, 1},
    {"scrollMode", &InstrumentState::scrollMode, nullptr, 0, 1},
    {"fftView", &InstrumentState::fftView, nullptr, 0, 1},
    {"dualShown", &InstrumentState::dualShown, nullptr, 0, 1},
    {"dotMode", nullptr, &GraphRecord::dotMode, 0, 1},
    {"interpolate", nullptr, &GraphRecord::interpolate, 0, 1},
    {"gridOn", nullptr, &GraphRecord::gridOn, 0, 1},
    {"positionA", &InstrumentState::positionA, nullptr, 0, MAX_LEVEL},
    {"positionB", &InstrumentState::positionB, nullptr, 0, MAX_LEVEL},
    {"triggerLevel", &InstrumentState::triggerLevel, nullptr, 0, MAX_LEVEL},
    {"probeFactor", &InstrumentState::probeFactor, nullptr, PROBE_1X, PROBE_10X},
}};
// Counted from 1, as lines are in messages; it is the last row of SETTING_LINES. The row's range
// 1..10 alone would let 2 to 9 through, so ParseWaveform checks this line once more.
constexpr int PROBE_FACTOR_LINE = 28;

// The six buffers in file order.
struct BufferSection {
    const char* name;
    int32_t entries;
    int32_t low, high;
};
// The entries must stay in the order in which Sections lists the arrays: the same index picks the
// name and range here and the data there.
constexpr std::array<BufferSection, 6> BUFFER_SECTIONS = {{
    {"rawSamplesA", FILE_RAW_ENTRIES, SAMPLE_MIN, SAMPLE_MAX},
    {"rawSamplesB", FILE_RAW_ENTRIES, SAMPLE_MIN, SAMPLE_MAX},
    {"displayA", FILE_DISPLAY_ENTRIES, DISPLAY_SAMPLE_MIN, DISPLAY_SAMPLE_MAX},
    {"displayB", FILE_DISPLAY_ENTRIES, DISPLAY_SAMPLE_MIN, DISPLAY_SAMPLE_MAX},
    {"rollSamplesA", FILE_DISPLAY_ENTRIES, SAMPLE_MIN, SAMPLE_MAX},
    {"rollSamplesB", FILE_DISPLAY_ENTRIES, SAMPLE_MIN, SAMPLE_MAX},
}};

// The record's buffers in the same order, as one view each.
std::array<int32_t*, 6> Sections(WaveformRecord& record) {
    // The pointers refer into `record` and carry no length; loops over them take their bounds from
    // BUFFER_SECTIONS. They are valid only as long as the record lives.
    return {record.rawA.data(),     record.rawB.data(),  record.displayA.data(),
            record.displayB.data(), record.rollA.data(), record.rollB.data()};
}
std::array<const int32_t*, 6> Sections(const WaveformRecord& record) {
    return {record.rawA.data(),     record.rawB.data(),  record.displayA.data(),
            record.displayB.data(), record.rollA.data(), record.rollB.data()};
}

bool IsBlankLine(const std::string& line) {
    // An empty line also counts as blank, since all_of is true for an empty range.
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The number as the line spells it, blanks left out, for messages.
std::string NumberText(const std::string& line) {
    std::string text;
    for (char c : line)
        if (c != ' ' && c != '\t') text.push_back(c);
    return text;
}

std::string RangeText(int32_t low, int32_t high) {
    return std::to_string(low) + ".." + std::to_string(high);
}

// Returns true for a value to refuse; `value` may be left unset then. Fractions are accepted if
// they round into the range: for 0..1, 1.4 becomes 1 and passes, 1.6 becomes 2 and is refused, and
// 2.5 is refused before rounding.
bool OutOfRange(double number, int32_t low, int32_t high, int32_t& value) {
    // A number too large for a double, such as 1e999, arrives here as infinity.
    if (!std::isfinite(number)) return true;
    // Checked before rounding, so that a value far outside 32 bits cannot saturate into range.
    if (number < static_cast<double>(low) - 1.0 || number > static_cast<double>(high) + 1.0) return true;
    value = RoundToInt(number);
    return value < low || value > high;
}

// The result is always false, so that a parser can record the problem and give up in a single
// return statement.
bool Refuse(FileProblem& problem, int32_t line, std::string reason) {
    problem.line = line;
    problem.reason = std::move(reason);
    return false;
}

void ShowLoadProblem(const std::string& path, const FileProblem& problem) {
    ShowMessage("Cannot load \"" + path + "\": " + DescribeProblem(problem) +
                    ". Nothing was loaded; settings and traces are as they were.",
                WAVEFORM_LOAD_TITLE);
}

}  // namespace

std::string DescribeProblem(const FileProblem& problem) {
    if (problem.line <= 0) return problem.reason;
    return "line " + std::to_string(problem.line) + ": " + problem.reason;
}

// Everything is read into a local record that is copied out only at the very end, so `record` is
// unchanged whenever the result is false. `problem` is filled only on failure.
bool ParseWaveform(const std::vector<std::string>& lines, WaveformRecord& record, FileProblem& problem) {
    WaveformRecord parsed;
    // Line by line, so that the message names the first line that is wrong, also in a short file.
    // `entry` is the buffer entry, or NO_ENTRY for a settings line; the name is only spelt out for
    // a message.
    constexpr int32_t NO_ENTRY = -1;
    auto take = [&](size_t index, const char* name, int32_t entry, int32_t low, int32_t high,
                    int32_t& value) {
        const int32_t lineNumber = static_cast<int32_t>(index) + 1;
        auto what = [&] {
            // Gives "voltsDivA" for a settings line and "rawSamplesA entry 5" for a buffer line;
            // entries count from 0, unlike line numbers.
            return entry == NO_ENTRY ? std::string(name) : name + (" entry " + std::to_string(entry));
        };
        if (index >= lines.size())
            return Refuse(problem, lineNumber,
                          "the file ends before this line; a waveform file has " +
                              std::to_string(WAVEFORM_FILE_LINES) + " lines");
        // The strict form is used, so a line with trailing text such as "5 V" is refused rather
        // than read as 5.
        std::optional<double> number = WholeNumber(lines[index]);
        if (!number) return Refuse(problem, lineNumber, "not a number (" + what() + ")");
        if (OutOfRange(*number, low, high, value))
            return Refuse(
                problem, lineNumber,
                NumberText(lines[index]) + " is outside " + RangeText(low, high) + " (" + what() + ")");
        return true;
    };

    // Runs on through the settings, the buffers and the trailing lines without being reset, so
    // that index + 1 is the file's line number throughout.
    size_t index = 0;
    for (int line = 1; line <= WAVEFORM_SETTINGS_LINES; ++line, ++index) {
        const SettingLine& rule = SETTING_LINES[static_cast<size_t>(line - 1)];
        int32_t& value = parsed.settings[static_cast<size_t>(line - 1)];
        if (!take(index, rule.name, NO_ENTRY, rule.low, rule.high, value)) return false;
        if (line == PROBE_FACTOR_LINE && value != PROBE_1X && value != PROBE_10X)
            return Refuse(problem, line,
                          std::to_string(value) + " is neither 1 nor 10 (" + std::string(rule.name) + ")");
    }
    // Views into `parsed`, so take stores each buffer value straight into its place in the record.
    std::array<int32_t*, 6> sections = Sections(parsed);
    for (size_t s = 0; s < BUFFER_SECTIONS.size(); ++s) {
        const BufferSection& section = BUFFER_SECTIONS[s];
        for (int32_t entry = 0; entry < section.entries; ++entry, ++index) {
            if (!take(index, section.name, entry, section.low, section.high, sections[s][entry]))
                return false;
        }
    }
    // Blank lines after the last value carry nothing; anything else there is not this format.
    for (; index < lines.size(); ++index)
        if (!IsBlankLine(lines[index]))
            return Refuse(
                problem, static_cast<int32_t>(index) + 1,
                "more lines than a waveform file has (" + std::to_string(WAVEFORM_FILE_LINES) + ")");
    // Reached only when every value has passed its check and nothing but blank lines follows.
    record = parsed;
    return true;
}

bool ReadWaveformFile(const std::string& path, WaveformRecord& record, FileProblem& problem) {
    std::string error;
    std::optional<std::vector<std::string>> lines = ReadTextLines(path, error, WAVEFORM_MAX_BYTES);
    // The reason comes from the file reader and belongs to no line, hence 0. The size limit keeps
    // a huge file from being read before its lines are counted.
    if (!lines) return Refuse(problem, 0, error);
    return ParseWaveform(*lines, record, problem);
}

// Takes a copy of `state`, so later changes to the instrument do not alter the record. The values
// are not checked against the ranges in the tables.
WaveformRecord CaptureWaveform() {
    const InstrumentState& s = state;
    WaveformRecord record;
    for (size_t i = 0; i < SETTING_LINES.size(); ++i) {
        const SettingLine& rule = SETTING_LINES[i];
        // The display options are taken from the main screen's graph; the second graph's own are
        // not stored.
        record.settings[i] = rule.field ? s.*rule.field : s.mainGraph.*rule.recordField;
    }
    // Copies by the file's entry count rather than the length of the state's array, so that array
    // may be longer than the part a file holds.
    std::copy_n(s.rawSamplesA.begin(), FILE_RAW_ENTRIES, record.rawA.begin());
    std::copy_n(s.rawSamplesB.begin(), FILE_RAW_ENTRIES, record.rawB.begin());
    std::copy_n(s.displayA.begin(), FILE_DISPLAY_ENTRIES, record.displayA.begin());
    std::copy_n(s.displayB.begin(), FILE_DISPLAY_ENTRIES, record.displayB.begin());
    std::copy_n(s.rollSamplesA.begin(), FILE_DISPLAY_ENTRIES, record.rollA.begin());
    std::copy_n(s.rollSamplesB.begin(), FILE_DISPLAY_ENTRIES, record.rollB.begin());
    return record;
}

// Writes the settings and then the buffers in the order ParseWaveform expects. A value outside its
// range would be written as it is and refused on loading.
std::string FormatWaveform(const WaveformRecord& record) {
    std::string text;
    // " -65535 \r\n" is the longest line.
    text.reserve(static_cast<size_t>(WAVEFORM_FILE_LINES) * 10);
    // FormatLine ends each value with CR LF, so the number of values is also the number of lines.
    for (int32_t value : record.settings) text += FormatLine(value);
    std::array<const int32_t*, 6> sections = Sections(record);
    for (size_t s = 0; s < BUFFER_SECTIONS.size(); ++s)
        for (int32_t entry = 0; entry < BUFFER_SECTIONS[s].entries; ++entry)
            text += FormatLine(sections[s][entry]);
    return text;
}

// Expects a record whose values are already checked: they are assigned to `state` without a
// further test. It changes only fields and does not redraw anything.
void ApplyWaveformSettings(const WaveformRecord& record) {
    InstrumentState& s = state;
    for (size_t i = 0; i < SETTING_LINES.size(); ++i) {
        const SettingLine& rule = SETTING_LINES[i];
        if (rule.field) {
            s.*rule.field = record.settings[i];
        } else {
            // The second screen has no options of its own in a file: it shares the main screen's.
            s.mainGraph.*rule.recordField = record.settings[i];
            s.secondGraph.*rule.recordField = record.settings[i];
        }
    }
    // The ground flags go with the couplings, as choosing GND on the panel sets them; left as they
    // were, a grounded channel of the file would show its samples instead of the flat line.
    s.groundA = s.couplingA == COUPLING_GND ? 1 : 0;
    s.groundB = s.couplingB == COUPLING_GND ? 1 : 0;
}

// Each of the state's arrays must be at least as long as the record's, because std::copy does not
// check the destination. Entries beyond the record's length keep their old values.
void ApplyWaveformBuffers(const WaveformRecord& record) {
    InstrumentState& s = state;
    std::copy(record.rawA.begin(), record.rawA.end(), s.rawSamplesA.begin());
    std::copy(record.rawB.begin(), record.rawB.end(), s.rawSamplesB.begin());
    std::copy(record.displayA.begin(), record.displayA.end(), s.displayA.begin());
    std::copy(record.displayB.begin(), record.displayB.end(), s.displayB.begin());
    std::copy(record.rollA.begin(), record.rollA.end(), s.rollSamplesA.begin());
    std::copy(record.rollB.begin(), record.rollB.end(), s.rollSamplesB.begin());
    // The file does not say how much of a roll trace had been recorded: all of it is measured.
    s.rollEmptyA = s.rollEmptyB = 0;
}

bool WriteWaveformFile(const std::string& path, std::string& error) {
    // The text is complete in memory before the file is touched, so the file holds one consistent
    // capture.
    return WriteFileReplacing(path, FormatWaveform(CaptureWaveform()), error);
}

bool SaveWaveformFile() {
    const std::string path =
        AskFileName(FileDialogRequest{FileDialogKind::Save, WAVEFORM_SAVE_TITLE, WAVEFORM_FILE_FILTER, ""});
    // An empty name means that the user cancelled; this returns false without a message.
    if (path.empty()) return false;
    std::string error;
    if (WriteWaveformFile(path, error)) return true;
    ShowMessage(
        "Cannot save \"" + path + "\": " + error + ". Any earlier file of that name was left as it was.",
        WAVEFORM_SAVE_TITLE);
    return false;
}

bool LoadWaveformFile(ProgramHost& host) {
    const std::string path =
        AskFileName(FileDialogRequest{FileDialogKind::Open, WAVEFORM_LOAD_TITLE, WAVEFORM_FILE_FILTER, ""});
    if (path.empty()) return false;
    // Shares the rest with loading from a known path, including the message shown when the file is
    // refused.
    return LoadWaveformFromPath(host, path);
}

bool LoadWaveformFromPath(ProgramHost& host, const std::string& path) {
    WaveformRecord record;
    FileProblem problem;
    // Reading and checking come first: a refused file returns here with the timer still as it was
    // and `state` untouched.
    if (!ReadWaveformFile(path, record, problem)) {
        ShowLoadProblem(path, problem);
        return false;
    }
    // No capture may overwrite what is loaded.
    host.SetCaptureTimer(false);
    ApplyLoadedWaveform(record);
    return true;
}

// Leaves the capture timer alone, so a caller whose timer may be running has to stop it first, as
// LoadWaveformFromPath does; otherwise a capture could overwrite the loaded buffers.
void ApplyLoadedWaveform(const WaveformRecord& record) {
    state.stopped = 1;
    ApplyWaveformSettings(record);
    ApplyWaveformBuffers(record);
    // Marks the roll buffers as coming from a record, after ApplyWaveformBuffers has filled them.
    state.rollRecordingLoaded = 1;
}

}  // namespace vireo
