/*
 * Turns a buffer of pixels into the bytes of a PNG in memory and puts them on disk. EncodePng
 * builds the header fields and the unfiltered rows, deflates the rows in one go and wraps each
 * part with PutChunk, whose numbers go out through PutU32. An empty vector stands for failed
 * compression, and WritePng turns that or a stream error into false.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <system_error>

namespace vireo::test {

namespace {

constexpr std::array<uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t BIT_DEPTH = 8;
constexpr uint8_t COLOR_TYPE_RGB = 2;
constexpr uint8_t FILTER_NONE = 0;
constexpr int32_t BYTES_PER_PIXEL = 3;

// PNG numbers are stored high byte first, whatever the host's order: 321 goes out as 00 00 01 41.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    // An offset and not a pointer, because the inserts below may move the buffer.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data.
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint32_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    // The three zeros select deflate, the standard filter set and no interlace.
    header.insert(header.end(), {BIT_DEPTH, COLOR_TYPE_RGB, 0, 0, 0});

    // Every row starts with its filter type.
    std::vector<uint8_t> raw;
    // One filter byte per row and three bytes per pixel: 2 x 2 pixels take 2 * (1 + 6) = 14 bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * BYTES_PER_PIXEL));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(FILTER_NONE);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    // packedSize goes in as the room available and comes back as the length used, hence the
    // resize.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<uint8_t> png(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end());
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

bool WritePng(const std::filesystem::path& file, const uint32_t* pixels, int32_t width, int32_t height) {
    const std::vector<uint8_t> png = EncodePng(pixels, width, height);
    if (png.empty()) return false;
    std::error_code ignored;
    // A failure here surfaces below, when the file cannot be opened.
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes the last bytes, which lets the test below see a late write error.
    out.close();
    if (!out) {
        std::filesystem::remove(file, ignored);
        return false;
    }
    return true;
}

}  // namespace vireo::test
