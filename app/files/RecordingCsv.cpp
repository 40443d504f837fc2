#include "RecordingCsv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

namespace vireo {

namespace {

constexpr const char* FIRST_LINE = "# Vireo recording";
constexpr const char* START_PREFIX = "# start: ";
constexpr const char* SETTINGS_PREFIX = "# settings: ";
constexpr const char* SETTINGS_AT_PREFIX = "# settings at ";
constexpr const char* DROPPED_PREFIX = "# dropped ";
constexpr const char* LEFT_OUT_PREFIX = "# left out ";
constexpr const char* TIME_COLUMN = "time (s)";
// Volts and measured values as the CSV export writes them.
constexpr int VALUE_DIGITS = 6;
// Times to the nanosecond, finer where the rows are closer (a block at 5nS/div is 10 ns apart).
constexpr int TIME_DECIMALS = 9;
constexpr int MOST_TIME_DECIMALS = 15;

// The local time now, ISO 8601 with the offset from UTC: "2027-01-04T17:05:09+01:00".
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso(text, length);
    // strftime's offset is "+0100".
    if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
    return iso;
}

// One line of text: no line ends inside a comment or a column name.
std::string OneLine(std::string text, bool inColumn) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || (inColumn && c == ',')) c = ' ';
    return text;
}

void AppendTime(std::string& out, double time, int decimals) {
    char text[384];
    const auto result = std::to_chars(text, text + sizeof text, time, std::chars_format::fixed, decimals);
    char* end = result.ptr;
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (end - text == 2 && text[0] == '-' && text[1] == '0') {
        out += '0';
        return;
    }
    out.append(text, end);
}

void AppendValue(std::string& out, double value) {
    if (!std::isfinite(value)) return;  // no value: an empty field
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, VALUE_DIGITS);
    out.append(text, result.ptr);
}

// Decimals that keep the rows of a chunk apart.
int TimeDecimals(const SampleChunk& chunk) {
    if (chunk.Rows() < 2) return TIME_DECIMALS;
    const double spacing = (chunk.times.back() - chunk.times.front()) / static_cast<double>(chunk.Rows() - 1);
    if (!(spacing > 0.0) || !std::isfinite(spacing)) return TIME_DECIMALS;
    const int decimals = static_cast<int>(std::ceil(-std::log10(spacing))) + 3;
    return std::clamp(decimals, TIME_DECIMALS, MOST_TIME_DECIMALS);
}

std::string WhyNotWritten(int number) {
    switch (number) {
        case ENOSPC:
        case EDQUOT: return std::string("the disk is full (") + std::strerror(number) + ")";
        case EROFS: return std::string("the disk became read-only (") + std::strerror(number) + ")";
        case EIO: return std::string("the disk failed or was removed (") + std::strerror(number) + ")";
        default: return std::strerror(number);
    }
}

}  // namespace

CsvRecordingWriter::CsvRecordingWriter(std::string path, ExistingFile existing)
    : path_(std::move(path)), existing_(existing) {}

CsvRecordingWriter::~CsvRecordingWriter() {
    // Whatever is on disk is whole lines: a recording that was not finished still reads.
    if (fd_ >= 0) close(fd_);
}

bool CsvRecordingWriter::Failed(int number, const char* doing, std::string& error) {
    errno_ = number;
    error = std::string(doing) + " \"" + path_ + "\": " + WhyNotWritten(number);
    return false;
}

bool CsvRecordingWriter::Begin(const StreamLayout& layout, std::string& error) {
    if (fd_ >= 0 || errno_ != 0) {
        error = "the recording of \"" + path_ + "\" has begun already";
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (existing_ == ExistingFile::Refuse ? O_EXCL : O_TRUNC);
    fd_ = open(path_.c_str(), flags, 0666);
    if (fd_ < 0) {
        const int number = errno;
        if (number == EEXIST) {
            error = "\"" + path_ + "\" exists already, and a recording never writes over a file";
            return false;
        }
        return Failed(number, "cannot create", error);
    }
    if (existing_ == ExistingFile::Replace) {
        struct stat opened {};
        if (fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd_);
            fd_ = -1;
            error = "\"" + path_ + "\" is not a regular file";
            return false;
        }
    }
    columns_ = layout.columns.size();
    std::string header = std::string(FIRST_LINE) + "\n";
    header +=
        START_PREFIX + OneLine(layout.startTime.empty() ? LocalTimeNow() : layout.startTime, false) + "\n";
    header += SETTINGS_PREFIX + OneLine(layout.settings, false) + "\n";
    header += TIME_COLUMN;
    for (const StreamColumn& column : layout.columns) {
        header += ',';
        header += OneLine(column.name, true);
        if (column.unit.empty()) continue;
        header += " (";
        header += OneLine(column.unit, true);
        header += ')';
    }
    header += "\n";
    // The file's name is made durable with it: a power cut leaves the recording under its name.
    const size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = Append(header, false, nullptr, error) && Flush(error);
    if (folderFd >= 0) {
        if (ok && fsync(folderFd) != 0 && errno != EINVAL) ok = Failed(errno, "cannot make durable", error);
        close(folderFd);
    }
    if (!ok) {
        // Nothing is left that could pass for a recording.
        close(fd_);
        fd_ = -1;
        unlink(path_.c_str());
        return false;
    }
    return true;
}

// Writes `text` at the end of the whole lines on disk. A write cut short (a full disk) is taken back
// to its last whole line; the rows of `chunk` that made it are counted.
bool CsvRecordingWriter::Append(const std::string& text, bool rows, const SampleChunk* chunk,
                                std::string& error) {
    size_t done = 0;
    int number = 0;
    while (done < text.size()) {
        const ssize_t wrote =
            pwrite(fd_, text.data() + done, text.size() - done, bytes_ + static_cast<off_t>(done));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            number = errno;
            break;
        }
        if (wrote == 0) {
            number = ENOSPC;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    size_t kept = done;
    if (number != 0) {
        const size_t lastEnd = done == 0 ? std::string::npos : text.rfind('\n', done - 1);
        kept = lastEnd == std::string::npos ? 0 : lastEnd + 1;
        // If even that fails (a file system gone read-only), the reader drops the half line.
        if (kept < done) (void)!ftruncate(fd_, bytes_ + static_cast<off_t>(kept));
    }
    if (rows && chunk) {
        const auto wholeRows = static_cast<size_t>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept), '\n'));
        rows_ += static_cast<int64_t>(wholeRows);
        if (wholeRows > 0) lastTime_ = chunk->times[wholeRows - 1];
    }
    bytes_ += static_cast<int64_t>(kept);
    if (number != 0) return Failed(number, "cannot write", error);
    return true;
}

bool CsvRecordingWriter::Write(const SampleChunk& chunk, std::string& error) {
    if (fd_ < 0) {
        error = "the recording of \"" + path_ + "\" is not open";
        return false;
    }
    if (chunk.values.size() != chunk.Rows() * columns_) {
        error = "rows of another number of columns than the recording's";
        return false;
    }
    if (chunk.Rows() == 0) return true;
    const int decimals = TimeDecimals(chunk);
    pending_.clear();
    for (size_t row = 0; row < chunk.Rows(); ++row) {
        AppendTime(pending_, chunk.times[row], decimals);
        for (size_t column = 0; column < columns_; ++column) {
            pending_ += ',';
            AppendValue(pending_, chunk.values[row * columns_ + column]);
        }
        pending_ += '\n';
    }
    return Append(pending_, true, &chunk, error);
}

bool CsvRecordingWriter::NoteSettingsAt(double time, const std::string& settings, std::string& error) {
    if (fd_ < 0) {
        error = "the recording of \"" + path_ + "\" is not open";
        return false;
    }
    std::string line = SETTINGS_AT_PREFIX;
    AppendTime(line, time, TIME_DECIMALS);
    line += " s: " + OneLine(settings, false) + "\n";
    return Append(line, false, nullptr, error);
}

bool CsvRecordingWriter::NoteDroppedAt(double time, int64_t rows, std::string& error) {
    if (fd_ < 0) {
        error = "the recording of \"" + path_ + "\" is not open";
        return false;
    }
    std::string line = DROPPED_PREFIX + std::to_string(rows) + " rows at ";
    AppendTime(line, time, TIME_DECIMALS);
    line += " s\n";
    return Append(line, false, nullptr, error);
}

bool CsvRecordingWriter::NoteLeftOutAt(double time, int64_t captures, std::string& error) {
    if (fd_ < 0) {
        error = "the recording of \"" + path_ + "\" is not open";
        return false;
    }
    std::string line =
        LEFT_OUT_PREFIX + std::to_string(captures) + (captures == 1 ? " capture at " : " captures at ");
    AppendTime(line, time, TIME_DECIMALS);
    line += " s: taken before these settings reached the unit\n";
    return Append(line, false, nullptr, error);
}

bool CsvRecordingWriter::NoteSettings(const std::string& settings, std::string& error) {
    return NoteSettingsAt(lastTime_, settings, error);
}

bool CsvRecordingWriter::NoteDropped(int64_t rows, std::string& error) {
    return NoteDroppedAt(lastTime_, rows, error);
}

bool CsvRecordingWriter::Flush(std::string& error) {
    if (fd_ < 0) {
        error = "the recording of \"" + path_ + "\" is not open";
        return false;
    }
    if (fdatasync(fd_) != 0) return Failed(errno, "cannot make durable", error);
    return true;
}

bool CsvRecordingWriter::Finish(std::string& error) {
    if (fd_ < 0) {
        error = "the recording of \"" + path_ + "\" is not open";
        return false;
    }
    bool ok = errno_ == 0;
    if (!ok) error = "cannot complete \"" + path_ + "\": " + WhyNotWritten(errno_);
    if (ok) ok = Flush(error);
    if (close(fd_) != 0 && ok) ok = Failed(errno, "cannot complete", error);
    fd_ = -1;
    return ok;
}

// --- reading ---------------------------------------------------------------------------------------

namespace {

bool ParseDouble(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

bool ParseCount(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Quoted(std::string_view text) {
    constexpr size_t SHOWN = 40;
    std::string shown(text.substr(0, SHOWN));
    if (text.size() > SHOWN) shown += "...";
    return "\"" + shown + "\"";
}

// Lines in, the recording out; stops at the first bad line.
class RecordingParser {
public:
    explicit RecordingParser(RecordingCsv& recording) : recording_(recording) { recording_ = RecordingCsv{}; }

    bool Line(std::string_view line, FileProblem& problem) {
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) {
            // Blank lines are allowed at the end only.
            ++blankLines_;
            return true;
        }
        if (blankLines_ > 0) return Fail(number_ - blankLines_, "an empty line", problem);
        if (line.front() == '#') return Comment(line, problem);
        if (!header_) return Header(line, problem);
        return Row(line, problem);
    }

    bool End(FileProblem& problem) {
        if (!header_) {
            problem = {0, number_ == 0 ? "the file is empty"
                                       : "no header line (\"time (s),...\" naming the columns)"};
            return false;
        }
        recording_.layout.sampleInterval = EvenSpacing();
        return true;
    }

private:
    bool Fail(int64_t line, std::string reason, FileProblem& problem) {
        problem = {static_cast<int32_t>(std::min<int64_t>(line, std::numeric_limits<int32_t>::max())),
                   std::move(reason)};
        return false;
    }

    bool Comment(std::string_view line, FileProblem& problem) {
        if (StartsWith(line, START_PREFIX)) {
            if (recording_.layout.startTime.empty())
                recording_.layout.startTime = std::string(line.substr(std::strlen(START_PREFIX)));
        } else if (StartsWith(line, SETTINGS_PREFIX)) {
            if (!settingsSeen_)
                recording_.layout.settings = std::string(line.substr(std::strlen(SETTINGS_PREFIX)));
            settingsSeen_ = true;
        } else if (StartsWith(line, SETTINGS_AT_PREFIX)) {
            std::string_view rest = line.substr(std::strlen(SETTINGS_AT_PREFIX));
            const size_t end = rest.find(" s:");
            double time = 0.0;
            if (end == std::string_view::npos || !ParseDouble(rest.substr(0, end), time))
                return Fail(number_, "a settings note without its time (\"# settings at 12.5 s: ...\")",
                            problem);
            recording_.settingsChanges.push_back(time);
        } else if (StartsWith(line, DROPPED_PREFIX)) {
            std::string_view rest = line.substr(std::strlen(DROPPED_PREFIX));
            const size_t end = rest.find(" rows at ");
            int64_t rows = 0;
            double time = 0.0;
            std::string_view when = end == std::string_view::npos ? "" : rest.substr(end + 9);
            const bool timed = when.size() > 2 && when.substr(when.size() - 2) == " s" &&
                               ParseDouble(when.substr(0, when.size() - 2), time);
            if (end == std::string_view::npos || !ParseCount(rest.substr(0, end), rows) || !timed ||
                rows > std::numeric_limits<int64_t>::max() - recording_.droppedRows)
                return Fail(number_, "a note of dropped rows that does not say how many and when", problem);
            recording_.droppedRows += rows;
        } else if (StartsWith(line, LEFT_OUT_PREFIX)) {
            std::string_view rest = line.substr(std::strlen(LEFT_OUT_PREFIX));
            int64_t captures = 0;
            const size_t end = rest.find(' ');
            if (end == std::string_view::npos || !ParseCount(rest.substr(0, end), captures) ||
                captures > std::numeric_limits<int64_t>::max() - recording_.leftOutCaptures)
                return Fail(number_, "a note of captures left out that does not say how many", problem);
            recording_.leftOutCaptures += captures;
        }
        return true;
    }

    bool Header(std::string_view line, FileProblem& problem) {
        size_t start = 0;
        bool first = true;
        while (start <= line.size()) {
            size_t comma = line.find(',', start);
            if (comma == std::string_view::npos) comma = line.size();
            const std::string_view field = line.substr(start, comma - start);
            if (first) {
                if (field != TIME_COLUMN)
                    return Fail(number_,
                                Quoted(line) +
                                    " is neither a comment, a row nor the header line "
                                    "(which begins with \"time (s)\")",
                                problem);
                first = false;
            } else {
                StreamColumn column;
                const size_t open = field.rfind(" (");
                if (open != std::string_view::npos && field.size() > open + 2 && field.back() == ')') {
                    column.name = std::string(field.substr(0, open));
                    column.unit = std::string(field.substr(open + 2, field.size() - open - 3));
                } else {
                    column.name = std::string(field);
                }
                if (column.name.empty()) return Fail(number_, "a column without a name", problem);
                recording_.layout.columns.push_back(std::move(column));
            }
            start = comma + 1;
        }
        header_ = true;
        columns_ = recording_.layout.columns.size();
        return true;
    }

    bool Row(std::string_view line, FileProblem& problem) {
        const size_t fields = 1 + static_cast<size_t>(std::count(line.begin(), line.end(), ','));
        if (fields != columns_ + 1)
            return Fail(number_,
                        "a row of " + std::to_string(fields) + " fields where the header names " +
                            std::to_string(columns_ + 1),
                        problem);
        const size_t valuesBefore = recording_.rows.values.size();
        double time = 0.0;
        size_t start = 0;
        for (size_t field = 0; field < fields; ++field) {
            size_t comma = line.find(',', start);
            if (comma == std::string_view::npos) comma = line.size();
            const std::string_view text = line.substr(start, comma - start);
            start = comma + 1;
            if (field == 0) {
                if (!ParseDouble(text, time))
                    return Fail(number_, "the time " + Quoted(text) + " is not a number", problem);
                continue;
            }
            double value = std::numeric_limits<double>::quiet_NaN();  // an empty field: no value
            if (!text.empty() && !ParseDouble(text, value)) {
                recording_.rows.values.resize(valuesBefore);
                return Fail(number_,
                            Quoted(text) + " in column " + std::to_string(field + 1) + " is not a number",
                            problem);
            }
            recording_.rows.values.push_back(value);
        }
        recording_.rows.times.push_back(time);
        return true;
    }

    // The rows' spacing when every row lies on one even grid (within a tenth of the spacing), else 0.
    double EvenSpacing() const {
        const std::vector<double>& times = recording_.rows.times;
        if (times.size() < 2) return 0.0;
        const double spacing = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
        if (!(spacing > 0.0)) return 0.0;
        for (size_t i = 0; i < times.size(); ++i) {
            const double expected = times.front() + static_cast<double>(i) * spacing;
            if (!(std::abs(times[i] - expected) <= spacing * 0.1)) return 0.0;
        }
        return spacing;
    }

    RecordingCsv& recording_;
    int64_t number_ = 0;
    int64_t blankLines_ = 0;
    bool header_ = false;
    bool settingsSeen_ = false;
    size_t columns_ = 0;
};

}  // namespace

bool ParseRecordingCsv(const std::string& text, RecordingCsv& recording, FileProblem& problem) {
    RecordingCsv parsed;
    RecordingParser parser(parsed);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // A last line without its end is what a crash leaves: dropped.
        if (end == std::string::npos) break;
        if (!parser.Line(std::string_view(text).substr(start, end - start), problem)) return false;
        start = end + 1;
    }
    if (!parser.End(problem)) return false;
    recording = std::move(parsed);
    return true;
}

bool ReadRecordingCsv(const std::string& path, RecordingCsv& recording, FileProblem& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = {0, std::strerror(errno)};
        return false;
    }
    struct stat file {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        close(fd);
        problem = {0, "not a regular file"};
        return false;
    }
    RecordingCsv parsed;
    RecordingParser parser(parsed);
    // Read in blocks, a line at a time: a recording of hours is not held twice.
    constexpr size_t BLOCK = 1 << 20;
    std::string buffer;
    std::vector<char> block(BLOCK);
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            problem = {0, std::strerror(errno)};
            ok = false;
            break;
        }
        if (got == 0) break;
        buffer.append(block.data(), static_cast<size_t>(got));
        size_t start = 0;
        for (size_t end; ok && (end = buffer.find('\n', start)) != std::string::npos; start = end + 1)
            ok = parser.Line(std::string_view(buffer).substr(start, end - start), problem);
        if (!ok) break;
        buffer.erase(0, start);
    }
    close(fd);
    if (!ok || !parser.End(problem)) return false;
    recording = std::move(parsed);
    return true;
}

}  // namespace vireo
