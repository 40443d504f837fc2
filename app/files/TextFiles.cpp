/*
 * Parses and formats numbers held one per line, and reads and replaces whole files through POSIX
 * calls. ParseLeading is the one number grammar; LeadingNumber, WholeNumber and LineValue differ
 * only in how strict they are about what follows the number. ReadTextLines checks the type and
 * size of the opened file before it gathers the content and splits it. WriteFileReplacing prepares
 * a temporary file completely, and renames it over the target as the last step, so a failure
 * before that leaves the target untouched. Failures come back as text in `error`.
 */
#include "TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "acquisition/Rounding.h"

namespace vireo {

namespace {

constexpr size_t READ_CHUNK = 64 * 1024;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

struct ParsedNumber {
    double value = 0.0;
    bool wholeLine = false;  // nothing but blanks and tabs follows the number
};

// Blanks are removed before parsing, so they may even split a number: "- 1 2" gives -12. The
// prefix is measured by hand because strtod alone would also accept forms such as "inf" or "0x10".
std::optional<ParsedNumber> ParseLeading(std::string_view line) {
    std::string compact;
    compact.reserve(line.size());
    for (char c : line)
        if (!IsBlank(c)) compact.push_back(c);
    // Longest prefix of the form [+-]digits[.digits][(e|E)[+-]digits], at least one digit.
    size_t i = 0;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) ++i;
    size_t digits = 0;
    while (i < compact.size() && IsDigit(compact[i])) ++i, ++digits;
    // Digits on either side of the point count together, so "5." and ".5" are numbers while "." is
    // not.
    if (i < compact.size() && compact[i] == '.') {
        ++i;
        while (i < compact.size() && IsDigit(compact[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    size_t numberEnd = i;
    // An exponent belongs to the number only if it has digits. For "3e+" numberEnd stays behind
    // the 3: the value is 3 and wholeLine is false.
    if (i < compact.size() && (compact[i] == 'e' || compact[i] == 'E')) {
        size_t j = i + 1;
        if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) ++j;
        size_t exponentDigits = 0;
        while (j < compact.size() && IsDigit(compact[j])) ++j, ++exponentDigits;
        if (exponentDigits > 0) numberEnd = j;
    }
    std::string number = compact.substr(0, numberEnd);
    return ParsedNumber{std::strtod(number.c_str(), nullptr), numberEnd == compact.size()};
}

// Sole owner of a descriptor, closed on every return path; copying is deleted because two owners
// would close it twice. A negative value, from a failed open, is held but not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false (errno set) when the close reports a failure.
    bool Close() {
        // Cleared before closing, so that the destructor does not close the same number again,
        // which by then could belong to another file.
        int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    int fd_;
};

// The file a save replaces: the target of a symbolic link, so that the link stays a link.
std::string ReplacedFile(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    // realpath fails for a link whose target does not exist; the path of the link itself is used
    // then.
    return resolved ? std::string(resolved.get()) : path;
}

bool WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked for; the loop goes on with the rest.
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::optional<double> LeadingNumber(std::string_view line) {
    std::optional<ParsedNumber> parsed = ParseLeading(line);
    if (!parsed) return std::nullopt;
    return parsed->value;
}

std::optional<double> WholeNumber(std::string_view line) {
    std::optional<ParsedNumber> parsed = ParseLeading(line);
    // "12 V" is refused here, while LeadingNumber takes 12 from it.
    if (!parsed || !parsed->wholeLine) return std::nullopt;
    return parsed->value;
}

std::vector<std::string> SplitTextLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one ending; without this step each such line would be followed by an
        // empty one. "1\r\n\r\n2" gives "1", "" and "2".
        if (content[end] == '\r' && start < content.size() && content[start] == '\n') ++start;
    }
    return lines;
}

int32_t LineValue(std::string_view line) {
    std::optional<double> number = LeadingNumber(line);
    return number ? RoundToInt(*number) : 0;
}

std::string FormatLine(int32_t value) {
    std::string text = std::to_string(value);
    // The blank stands where a minus sign would: 5 becomes " 5 \r\n" and -5 becomes "-5 \r\n".
    if (value >= 0) text.insert(text.begin(), ' ');
    return text + " \r\n";
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, std::string& error,
                                                      size_t maxBytes) {
    // Non-blocking, so that a FIFO put in the file's place cannot hang the program at open.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    // Asks the open descriptor rather than the path, so the checks hold for the very file that is
    // read.
    if (fstat(file.get(), &info) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        error = std::strerror(EISDIR);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    const std::string tooLarge = "the file is larger than this kind of file can be";
    // Refuses an oversized file before any of it is read into memory.
    if (static_cast<uintmax_t>(info.st_size) > maxBytes) {
        error = tooLarge;
        return std::nullopt;
    }
    std::string content;
    char chunk[READ_CHUNK];
    for (;;) {
        ssize_t got = read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        // The file may grow while it is read.
        if (content.size() + static_cast<size_t>(got) > maxBytes) {
            error = tooLarge;
            return std::nullopt;
        }
        content.append(chunk, static_cast<size_t>(got));
    }
    return SplitTextLines(content);
}

bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& error) {
    const std::string target = ReplacedFile(path);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat existing {};
    // A failing stat, as for a file that does not exist yet, skips the checks and keeps the
    // default mode.
    if (stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            error = "not a regular file";
            return false;
        }
        // Renaming would replace even a write-protected file; saving over it must fail as writing
        // into it would.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            error = std::strerror(errno);
            return false;
        }
        mode = existing.st_mode & 07777;
    }

    // Placed in the target's own directory, because rename works only within one file system.
    std::string temporary = target + ".tmpXXXXXX";
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkostemp creates the file 0600; a saved file gets the usual permissions, or the old file's.
    bool ok = fchmod(file.get(), mode) == 0 && WriteAll(file.get(), content) && fsync(file.get()) == 0;
    // Taken before Close, which may overwrite errno.
    if (!ok) error = std::strerror(errno);
    // The file is closed whatever happened before, but a close error is reported only if no
    // earlier step failed.
    if (!file.Close() && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace vireo
