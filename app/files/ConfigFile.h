// "Vireo.ini": the eight calibration values and whether a calibration has been stored.
#pragma once

#include <cstddef>
#include <string>

namespace vireo {

inline constexpr const char* CONFIG_FILE_NAME = "Vireo.ini";
inline constexpr int CONFIG_LINES = 9;
// Nine short lines; anything near this size is not a configuration file.
inline constexpr size_t CONFIG_MAX_BYTES = 1 << 20;

// Reads the file; a missing, unreadable or short file, or one whose calibration values the
// instrument cannot take (a line of 1..8 without a number or outside 0..254), leaves the defaults in
// place with calibrationStored 0 and returns false. Nothing is applied unless the whole file is
// usable. Lines after the ninth are not read. For a file that is there but cannot be used,
// `problem` (when given) receives what to tell the user, naming the file and the line; a missing
// file leaves it empty.
bool LoadConfig(const std::string& path = CONFIG_FILE_NAME, std::string* problem = nullptr);

// Writes the eight values and 1 on the ninth line, replacing the file only when the new one is
// complete. Returns false with `error` set when it cannot be written; the old file stays intact.
bool SaveConfig(std::string& error, const std::string& path = CONFIG_FILE_NAME);

}  // namespace vireo
