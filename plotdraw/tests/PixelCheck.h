// Pixel assertions for the drawing tests. A failing check leaves the surface and a diff picture as
// PNG files in the test's output folder ($VIREO_TEST_OUTPUT/<Suite>.<Test>/), so a broken grid
// or marker can be looked at instead of read from coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphrecord.h"

namespace vireo::test {

inline constexpr uint32_t BACKGROUND = 0x000000;

// A drawing surface over pixels of its own, framed by guard pixels before and after the buffer that
// drawing must never touch.
class TestSurface {
public:
    TestSurface(int32_t width, int32_t height, uint32_t background = BACKGROUND);
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;

    PlotSurface* Surface() { return &surface_; }
    const PlotSurface& Plot() const { return surface_; }
    int32_t Width() const { return surface_.width; }
    int32_t Height() const { return surface_.height; }
    uint32_t At(int32_t x, int32_t y) const;
    const uint32_t* Data() const { return surface_.pixels; }

    std::vector<uint32_t> Pixels() const;
    // The width x height part of the picture whose top-left pixel is (left, top).
    std::vector<uint32_t> Crop(int32_t left, int32_t top, int32_t width, int32_t height) const;
    bool GuardsIntact() const;

private:
    std::vector<uint32_t> buffer_;
    size_t guard_;
    PlotSurface surface_{};
};

struct PixelExpectation {
    int32_t x, y;
    uint32_t color;
    bool equal;  // false: the pixel must have any colour but this one
    std::string note;
};

class PixelExpectations {
public:
    void Is(int32_t x, int32_t y, uint32_t color, std::string note = {}) {
        all_.push_back({x, y, color, true, std::move(note)});
    }
    void IsNot(int32_t x, int32_t y, uint32_t color, std::string note = {}) {
        all_.push_back({x, y, color, false, std::move(note)});
    }
    const std::vector<PixelExpectation>& All() const { return all_; }

private:
    std::vector<PixelExpectation> all_;
};

// A picture drawn as text, one string per row from the top: '.' is the background and every other
// character stands for the colour `legend` gives it. Rows and columns left out are background.
struct Ink {
    char symbol;
    uint32_t color;
};
std::vector<uint32_t> PictureFromText(int32_t width, int32_t height, const std::vector<std::string>& rows,
                                      const std::vector<Ink>& legend, uint32_t background = BACKGROUND);

// The folder for this test's pictures.
std::filesystem::path TestOutputFolder();

// Every expectation holds and the guards are intact; otherwise `label`-surface.png and
// `label`-diff.png (checked pixels green when right, red when wrong) are written.
testing::AssertionResult CheckPixels(const TestSurface& surface, const PixelExpectations& expected,
                                     const std::string& label);

// The picture equals `expected` pixel for pixel and the guards are intact; otherwise
// `label`-surface.png, `label`-expected.png and `label`-diff.png (differences red) are written.
testing::AssertionResult CheckPicture(const TestSurface& surface, const std::vector<uint32_t>& expected,
                                      const std::string& label);

}  // namespace vireo::test
