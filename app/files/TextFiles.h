// The program's text files: one number per line, lines ending in CR LF. Reading takes each line's
// leading number; writing goes to a temporary file that replaces the target only when complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// The longest leading decimal number of a line (sign, digits, point, exponent), blanks and tabs
// anywhere ignored; nullopt when the line does not start with a number.
std::optional<double> LeadingNumber(std::string_view line);

// The value a reader takes from a line: the leading number rounded to a 32-bit integer (nearest,
// ties to even), 0 when there is none.
int32_t LineValue(std::string_view line);

// A value as written: a blank before a non-negative number, one blank after, then CR LF.
std::string FormatLine(int32_t value);

// The lines of a file without their CR / CR LF / LF endings; nullopt (and `error`) when the file
// cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, std::string& error);

// Writes `content` to a temporary file beside `path` and renames it over `path`. On failure the
// previous file is left as it was, the temporary file is removed, and `error` says why.
bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& error);

}  // namespace vireo
