// The program's text files: one number per line, lines ending in CR LF. Reading takes each line's
// leading number; writing goes to a temporary file that replaces the target only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// The longest leading decimal number of a line (sign, digits, point, exponent), blanks and tabs
// anywhere ignored; nullopt when the line does not start with a number.
std::optional<double> LeadingNumber(std::string_view line);

// The number of a line that holds nothing else (blanks and tabs aside); nullopt otherwise.
std::optional<double> WholeNumber(std::string_view line);

// The value a reader takes from a line: the leading number rounded to a 32-bit integer (nearest,
// ties to even), 0 when there is none.
int32_t LineValue(std::string_view line);

// A value as written: a blank before a non-negative number, one blank after, then CR LF.
std::string FormatLine(int32_t value);

// The lines of a text without their CR / CR LF / LF endings; a final ending starts no further line.
std::vector<std::string> SplitTextLines(const std::string& content);

// The lines of a regular file without their CR / CR LF / LF endings; nullopt (and `error`) when the
// file cannot be read, is not a regular file or is larger than `maxBytes`.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, std::string& error,
                                                      size_t maxBytes = std::numeric_limits<size_t>::max());

// Writes `content` to a temporary file beside `path` and renames it over `path` (through a symbolic
// link to the file it names). An existing target must be a regular file that may be written; it
// keeps its permissions. On failure the previous file is left as it was, the temporary file is
// removed, and `error` says why.
bool WriteFileReplacing(const std::string& path, const std::string& content, std::string& error);

}  // namespace vireo
