// The pictures a failing pixel test leaves behind must be real PNG files showing the surface.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "PixelCheck.h"
#include "PngWriter.h"

namespace vireo::test {

namespace {

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at) {
    // The casts come before the shifts because a byte promotes to signed int, where 0xFF << 24
    // would not fit.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

TEST(PlotdrawPixelCheck, PngHoldsTheRowsOfThePicture) {
    // Two rows of three, with unequal channel values, so swapped channels or rows would change the
    // bytes.
    const uint32_t pixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xABCDEF, 0x000000};
    const std::vector<uint8_t> png = EncodePng(pixels, 3, 2);
    // The 8-byte signature plus the IHDR chunk: length 4, type 4, data 13, checksum 4. The width
    // therefore starts at 8 + 8 = 16.
    ASSERT_GT(png.size(), 8u + 25u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(BigEndian(png, 16), 3u);  // IHDR width
    EXPECT_EQ(BigEndian(png, 20), 2u);  // IHDR height

    // Chunks follow the header; every checksum holds and IDAT inflates to the filtered rows.
    std::vector<uint8_t> packed;
    // Twelve bytes is the smallest chunk, one with no data.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = BigEndian(png, at);
        // A PNG checksum covers the type and the data but not the length field.
        const uLong crc = crc32(0L, png.data() + at + 4, 4 + length);
        EXPECT_EQ(BigEndian(png, at + 8 + length), crc);
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT")) {
            // Image data may be split over several IDAT chunks; joined in order they form one zlib
            // stream.
            packed.insert(packed.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        }
        at += 12 + length;
    }
    // Each row is one filter byte and three RGB pixels, 10 bytes, so 20 in all.
    std::vector<uint8_t> raw(2 * (1 + 3 * 3));
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    const std::vector<uint8_t> expected = {0, 0xFF, 0,    0,    0,    0xFF, 0,    0, 0, 0xFF,
                                           0, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF, 0, 0, 0};
    EXPECT_EQ(raw, expected);
}

TEST(PlotdrawPixelCheck, FailureLeavesSurfaceAndDiffPictures) {
    TestSurface s(4, 3);
    PixelExpectations e;
    e.Is(1, 1, 0xFFFFFF, "never drawn");
    const std::filesystem::path folder = TestOutputFolder();
    // Clears pictures from an earlier run, so the files found below must come from this check.
    std::filesystem::remove_all(folder);

    EXPECT_FALSE(CheckPixels(s, e, "deliberate"));
    for (const char* name : {"deliberate-surface.png", "deliberate-diff.png"}) {
        std::ifstream file(folder / name, std::ios::binary);
        ASSERT_TRUE(file) << (folder / name);
        char signature[4] = {};
        file.read(signature, 4);
        // The first signature byte is not a letter; the three after it spell the format's name.
        EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace vireo::test
