#include "TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "acquisition/Rounding.h"

namespace vireo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> LeadingNumber(std::string_view line) {
    std::string compact;
    compact.reserve(line.size());
    for (char c : line)
        if (c != ' ' && c != '\t') compact.push_back(c);
    // Longest prefix of the form [+-]digits[.digits][(e|E)[+-]digits], at least one digit.
    size_t i = 0;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) ++i;
    size_t digits = 0;
    while (i < compact.size() && IsDigit(compact[i])) ++i, ++digits;
    if (i < compact.size() && compact[i] == '.') {
        ++i;
        while (i < compact.size() && IsDigit(compact[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    size_t mantissaEnd = i;
    if (i < compact.size() && (compact[i] == 'e' || compact[i] == 'E')) {
        size_t j = i + 1;
        if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) ++j;
        size_t exponentDigits = 0;
        while (j < compact.size() && IsDigit(compact[j])) ++j, ++exponentDigits;
        if (exponentDigits > 0) mantissaEnd = j;
    }
    std::string number = compact.substr(0, mantissaEnd);
    return std::strtod(number.c_str(), nullptr);
}

int32_t LineValue(std::string_view line) {
    std::optional<double> number = LeadingNumber(line);
    return number ? RoundToInt(*number) : 0;
}

std::string FormatLine(int32_t value) {
    std::string text = std::to_string(value);
    if (value >= 0) text.insert(text.begin(), ' ');
    return text + " \r\n";
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << file.rdbuf();
    if (file.bad()) {
        error = "read error";
        return std::nullopt;
    }
    const std::string content = buffer.str();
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
        if (content[end] == '\r' && start < content.size() && content[start] == '\n') ++start;
    }
    return lines;
}

bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& error) {
    std::string temporary = path + ".tmpXXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp creates the file 0600; a saved file gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    const char* data = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (!ok) error = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace vireo
