// A minimal PNG encoder for the pictures failing pixel tests leave behind: 8-bit RGB, no palette,
// no interlace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vireo::test {

// The PNG file bytes of a width x height picture of 0x00RRGGBB pixels, top row first.
std::vector<uint8_t> EncodePng(const uint32_t* pixels, int32_t width, int32_t height);

// Writes the picture; false (with nothing left half-written) when the file cannot be written.
bool WritePng(const std::filesystem::path& file, const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace vireo::test
