/*
 * Builds a guarded pixel buffer for drawing code to write into, then compares the result with
 * expectations. A test constructs a surface, lets the drawing functions write through its pointer,
 * and passes it to one of two checks, one for chosen pixels and one for a whole picture. Both
 * checks mark a dimmed copy of the surface while they compare, and also test the guards, so a
 * picture with every pixel right can still fail. Files are written only on failure, into a folder
 * named after the running test.
 */
#include "PixelCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "PngWriter.h"

namespace vireo::test {

namespace {

// Guard pixels carry an alpha byte, which no drawing colour has.
constexpr uint32_t GUARD = 0xDEADBEEF;
constexpr size_t MIN_GUARD_PIXELS = 64;
// Whichever is larger becomes the guard: a surface 500 wide gets 1000 pixels on each side, one 4
// wide gets 64 rather than 8.
constexpr size_t GUARD_ROWS = 2;
constexpr uint32_t RIGHT_MARK = 0x00FF00;
constexpr uint32_t WRONG_MARK = 0xFF0000;
constexpr size_t LISTED_MISMATCHES = 12;

// Six digits is a minimum, so a pixel with a non-zero top byte prints all eight; that is ten
// characters and still fits the buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

// The picture darkened so that marks drawn over it stand out.
std::vector<uint32_t> Dimmed(const TestSurface& s) {
    std::vector<uint32_t> out = s.Pixels();
    // The shift quarters each channel, and the mask clears the bits that slid in from the channel
    // above as well as the top byte: 0xFFFFFF becomes 0x3F3F3F.
    for (uint32_t& p : out) p = (p >> 2) & 0x3F3F3F;
    return out;
}

// `expected` is null when there is no whole picture to compare with. `label` is taken by value
// because it is rewritten into a file name, "main grid lines" becoming "main-grid-lines".
void WritePictures(const TestSurface& s, const std::vector<uint32_t>& diff,
                   const std::vector<uint32_t>* expected, std::string label, std::ostringstream& message) {
    const std::filesystem::path folder = TestOutputFolder();
    for (char& c : label) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    }
    const std::vector<uint32_t> pixels = s.Pixels();
    // The && chain stops at the first failed write, so later pictures are then not attempted.
    bool written = WritePng(folder / (label + "-surface.png"), pixels.data(), s.Width(), s.Height()) &&
                   WritePng(folder / (label + "-diff.png"), diff.data(), s.Width(), s.Height());
    if (expected) {
        written =
            written && WritePng(folder / (label + "-expected.png"), expected->data(), s.Width(), s.Height());
    }
    message << (written ? "\npictures in " : "\ncould not write pictures to ") << folder.string();
}

}  // namespace

TestSurface::TestSurface(int32_t width, int32_t height, uint32_t background) {
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    guard_ = std::max(MIN_GUARD_PIXELS, GUARD_ROWS * static_cast<size_t>(width));
    buffer_.assign(guard_ + area + guard_, GUARD);
    std::fill(buffer_.begin() + static_cast<ptrdiff_t>(guard_),
              buffer_.begin() + static_cast<ptrdiff_t>(guard_ + area), background);
    // Points into buffer_, which must not be resized from here on. A copied object would still
    // point at the first one's pixels, which is why the class forbids copying.
    surface_.pixels = buffer_.data() + guard_;
    surface_.width = width;
    surface_.height = height;
    surface_.penColor = BACKGROUND;
    surface_.penWidth = 1;
    surface_.penStyle = PLOT_PEN_SOLID;
    surface_.brushColor = BACKGROUND;
}

// Does no range check; callers keep x and y inside the surface, as CheckPixels does before it
// calls this.
uint32_t TestSurface::At(int32_t x, int32_t y) const {
    return surface_
        .pixels[static_cast<size_t>(y) * static_cast<size_t>(surface_.width) + static_cast<size_t>(x)];
}

std::vector<uint32_t> TestSurface::Pixels() const {
    return std::vector<uint32_t>(surface_.pixels,
                                 surface_.pixels + static_cast<size_t>(surface_.width) * surface_.height);
}

std::vector<uint32_t> TestSurface::Crop(int32_t left, int32_t top, int32_t width, int32_t height) const {
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(width) * height);
    for (int32_t y = top; y < top + height; ++y) {
        for (int32_t x = left; x < left + width; ++x) out.push_back(At(x, y));
    }
    return out;
}

bool TestSurface::GuardsIntact() const {
    const auto isGuard = [](uint32_t p) { return p == GUARD; };
    const auto start = buffer_.begin();
    const auto end = buffer_.end();
    // Both guards are guard_ pixels long, so the second begins right after the last picture pixel.
    // A write past the right edge of an inner row lands in the next row instead and shows up only
    // as a wrong pixel.
    return std::all_of(start, start + static_cast<ptrdiff_t>(guard_), isGuard) &&
           std::all_of(end - static_cast<ptrdiff_t>(guard_), end, isGuard);
}

std::vector<uint32_t> PictureFromText(int32_t width, int32_t height, const std::vector<std::string>& rows,
                                      const std::vector<Ink>& legend, uint32_t background) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, background);
    for (size_t y = 0; y < rows.size() && y < static_cast<size_t>(height); ++y) {
        for (size_t x = 0; x < rows[y].size() && x < static_cast<size_t>(width); ++x) {
            for (const Ink& ink : legend) {
                // Characters missing from the legend keep the background. The loop does not stop
                // at a match, so the last entry for a repeated symbol wins.
                if (ink.symbol == rows[y][x]) out[y * width + x] = ink.color;
            }
        }
    }
    return out;
}

std::filesystem::path TestOutputFolder() {
    const char* root = std::getenv("VIREO_TEST_OUTPUT");
    // An empty variable counts as unset, since an empty root would make the folder relative to the
    // working directory.
    std::filesystem::path folder = root && *root
                                       ? std::filesystem::path(root)
                                       : std::filesystem::temp_directory_path() / "vireo-test-output";
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-tests";
    // Parameterised tests have slashes in their names, which would otherwise split into nested
    // folders.
    std::replace(name.begin(), name.end(), '/', '_');
    return folder / name;
}

testing::AssertionResult CheckPixels(const TestSurface& surface, const PixelExpectations& expected,
                                     const std::string& label) {
    std::vector<uint32_t> diff = Dimmed(surface);
    std::ostringstream message;
    size_t wrong = 0;
    for (const PixelExpectation& e : expected.All()) {
        if (e.x < 0 || e.y < 0 || e.x >= surface.Width() || e.y >= surface.Height()) {
            message << "\n(" << e.x << ", " << e.y << ") lies outside the surface " << e.note;
            // Counts as a failure, but has no pixel to read or to mark in the diff.
            ++wrong;
            continue;
        }
        const uint32_t actual = surface.At(e.x, e.y);
        // For Is, a match is right; for IsNot, a match gives true == false and is wrong.
        const bool right = (actual == e.color) == e.equal;
        diff[static_cast<size_t>(e.y) * surface.Width() + e.x] = right ? RIGHT_MARK : WRONG_MARK;
        if (right) continue;
        // The increment runs for every mismatch, so the total stays exact after the listing stops.
        if (wrong++ < LISTED_MISMATCHES) {
            message << "\n(" << e.x << ", " << e.y << ") " << e.note << ": expected "
                    << (e.equal ? "" : "anything but ") << Hex(e.color) << ", got " << Hex(actual);
        }
    }
    const bool guards = surface.GuardsIntact();
    if (wrong == 0 && guards) return testing::AssertionSuccess();

    std::ostringstream head;
    head << label << ": " << wrong << " of " << expected.All().size() << " pixels wrong";
    if (!guards) head << "; drawing wrote outside the surface";
    // Appends the picture folder to `message`, so it has to run before the text is read below.
    WritePictures(surface, diff, nullptr, label, message);
    return testing::AssertionFailure() << head.str() << message.str();
}

testing::AssertionResult CheckPicture(const TestSurface& surface, const std::vector<uint32_t>& expected,
                                      const std::string& label) {
    const std::vector<uint32_t> actual = surface.Pixels();
    // The loop below indexes both pictures with one counter, so the sizes must agree first. This
    // failure writes no pictures.
    if (expected.size() != actual.size()) {
        return testing::AssertionFailure() << label << ": expected picture has " << expected.size()
                                           << " pixels, the surface " << actual.size();
    }
    std::vector<uint32_t> diff = Dimmed(surface);
    std::ostringstream message;
    size_t wrong = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == expected[i]) continue;
        diff[i] = WRONG_MARK;
        if (wrong++ < LISTED_MISMATCHES) {
            // Turns the index back into column and row: at width 500, index 1003 is (3, 2).
            message << "\n(" << i % surface.Width() << ", " << i / surface.Width() << "): expected "
                    << Hex(expected[i]) << ", got " << Hex(actual[i]);
        }
    }
    const bool guards = surface.GuardsIntact();
    if (wrong == 0 && guards) return testing::AssertionSuccess();

    std::ostringstream head;
    head << label << ": " << wrong << " pixels differ";
    if (!guards) head << "; drawing wrote outside the surface";
    WritePictures(surface, diff, &expected, label, message);
    return testing::AssertionFailure() << head.str() << message.str();
}

}  // namespace vireo::test
