// Draws the wizard's banner bitmap and program icon, so that no binary picture lives in the tree.
// Usage: drvwiz_art OUTPUT_FOLDER  ->  OUTPUT_FOLDER/banner.bmp (492 x 316, 24 bits per pixel)
//                                      OUTPUT_FOLDER/Drvwiz.ico (32 x 32 and 16 x 16, 32 bits per pixel)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int BANNER_WIDTH = 492;
constexpr int BANNER_HEIGHT = 316;
// The writers below use these byte counts to work out positions inside the files, so each must
// equal what is really written: 14 + 40 puts the banner's pixels at byte 54, and 6 + 2 * 16 puts
// the first icon image at byte 38.
constexpr int BITMAP_FILE_HEADER_SIZE = 14;
constexpr int BITMAP_INFO_HEADER_SIZE = 40;
constexpr int ICON_DIRECTORY_SIZE = 6;
constexpr int ICON_ENTRY_SIZE = 16;
constexpr std::array ICON_SIZES{32, 16};

// Components must stay within 0 to 255: Image::Set shifts them into place without masking, so a
// larger value would spill into the neighbouring channel.
struct Colour {
    int r, g, b;
};

constexpr Colour TRACE_A{255, 255, 255};  // channel A is white on the scope screens
constexpr Colour TRACE_B{255, 0, 255};    // channel B magenta
constexpr Colour GRID{100, 100, 100};
constexpr Colour SCREEN{0, 20, 12};
constexpr Colour WORDMARK{236, 242, 250};
constexpr Colour SWOOSH{0, 200, 230};
constexpr Colour ICON_TRACE{80, 255, 80};

struct Image {
    int width, height;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first

    // Zero is black with alpha 0, so icon pixels that are not drawn stay transparent.
    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0) {}

    // Replaces the pixel without blending, so whatever is drawn later covers what came before.
    // Coordinates outside the image are dropped, which lets shapes run over an edge.
    void Set(int x, int y, Colour c, int alpha = 255) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        pixels[static_cast<std::size_t>(y * width + x)] =
            (static_cast<std::uint32_t>(alpha) << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
            (static_cast<std::uint32_t>(c.g) << 8) | static_cast<std::uint32_t>(c.b);
    }
    // The right and bottom edges are exclusive, so rectangles that share an edge neither overlap
    // nor leave a gap.
    void FillRect(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, c);
    }
    // An even size cannot be centred and leans up and left: size 2 at x = 10 covers columns 9 and
    // 10, size 3 covers 9 to 11.
    void Dot(double x, double y, int size, Colour c) {
        const int left = static_cast<int>(std::lround(x)) - size / 2;
        const int top = static_cast<int>(std::lround(y)) - size / 2;
        FillRect(left, top, left + size, top + size, c);
    }
    // A polyline through f(x) for every column from x0 to x1, with no gaps on steep edges.
    template <typename F>
    void Curve(int x0, int x1, int size, Colour c, F f) {
        double previous = f(x0);
        for (int x = x0; x <= x1; ++x) {
            const double y = f(x);
            // One dot per pixel of height change closes steep edges: a jump from 214 to 242 takes
            // 28 steps, drawn at 215 to 242 in the new column. The minimum of one keeps flat
            // stretches drawn, including the first column, where the difference is 0.
            const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(y - previous))));
            for (int s = 1; s <= steps; ++s) Dot(x, previous + (y - previous) * s / steps, size, c);
            previous = y;
        }
    }
};

// 5 x 7 capitals: the letters the banner spells.
struct Glyph {
    char letter;
    // Each row needs GLYPH_WIDTH characters, since DrawText indexes it without a bounds check.
    std::array<std::string_view, 7> rows;
};
constexpr std::array FONT{
    Glyph{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    Glyph{'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    Glyph{'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    Glyph{'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    Glyph{'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    Glyph{'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    Glyph{'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    Glyph{'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    Glyph{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    Glyph{'S', {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
    Glyph{'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    Glyph{'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};
constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_ADVANCE = 6;

// The gap after the last letter is left out, so that centring is exact: 5 letters at scale 9 give
// (5 * 6 - 1) * 9 = 261 pixels.
int TextWidth(std::string_view text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * GLYPH_ADVANCE - 1) * scale;
}

// Each '#' becomes a square of scale x scale pixels. A character that FONT lacks, such as the
// space, draws nothing but still moves the pen by a full advance.
void DrawText(Image& image, std::string_view text, int left, int top, int scale, Colour c) {
    for (char letter : text) {
        for (const Glyph& glyph : FONT) {
            if (glyph.letter != letter) continue;
            for (int row = 0; row < static_cast<int>(glyph.rows.size()); ++row)
                for (int column = 0; column < GLYPH_WIDTH; ++column)
                    if (glyph.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#')
                        image.FillRect(left + column * scale, top + row * scale, left + (column + 1) * scale,
                                       top + (row + 1) * scale, c);
        }
        left += GLYPH_ADVANCE * scale;
    }
}

void DrawBanner(Image& image) {
    for (int y = 0; y < image.height; ++y) {
        // Runs from 0 at the top row to 1 at the bottom row, fading the background from (18, 34,
        // 70) to (6, 10, 24). It needs a height of at least 2.
        const double t = static_cast<double>(y) / (image.height - 1);
        const Colour band{static_cast<int>(18 - 12 * t), static_cast<int>(34 - 24 * t),
                          static_cast<int>(70 - 46 * t)};
        image.FillRect(0, y, image.width, y + 1, band);
    }

    // The wordmark with its wave underline.
    constexpr std::string_view NAME = "VIREO";
    constexpr int NAME_SCALE = 9;
    const int nameLeft = (image.width - TextWidth(NAME, NAME_SCALE)) / 2;
    DrawText(image, NAME, nameLeft, 22, NAME_SCALE, WORDMARK);
    const int nameRight = nameLeft + TextWidth(NAME, NAME_SCALE);
    // Since y grows downwards, subtracting the sine makes the wave rise first. It completes one
    // and a half periods across the name and swings between y = 93 and 103, clear of the letters,
    // which end above y = 22 + 7 * 9 = 85.
    image.Curve(nameLeft, nameRight, 3, SWOOSH, [&](int x) {
        return 98.0 - 5.0 * std::sin(2 * std::numbers::pi * (x - nameLeft) / (nameRight - nameLeft) * 1.5);
    });

    // A scope screen of 10 x 8 divisions with both channels.
    constexpr int DIVISION = 34;
    constexpr int SCREEN_WIDTH = 10 * DIVISION;
    constexpr int SCREEN_HEIGHT = 8 * 17;
    const int left = (image.width - SCREEN_WIDTH) / 2;
    constexpr int top = 122;
    // The larger rectangle goes first; the screen then covers all but a two-pixel border of it.
    image.FillRect(left - 2, top - 2, left + SCREEN_WIDTH + 2, top + SCREEN_HEIGHT + 2, GRID);
    image.FillRect(left, top, left + SCREEN_WIDTH, top + SCREEN_HEIGHT, SCREEN);
    // Only the inner division lines are drawn, dotted at every third pixel. They must precede the
    // traces, which overwrite them.
    for (int column = 1; column < 10; ++column)
        for (int y = top; y < top + SCREEN_HEIGHT; y += 3) image.Set(left + column * DIVISION, y, GRID);
    for (int row = 1; row < 8; ++row)
        for (int x = left; x < left + SCREEN_WIDTH; x += 3) image.Set(x, top + row * 17, GRID);
    const double centre = top + SCREEN_HEIGHT / 2.0;
    // Period 340 / 2.5 = 136 pixels, or four divisions. The wave is centred 22 pixels above the
    // middle and reaches 30 either way, so it stays above the square wave below.
    image.Curve(left + 2, left + SCREEN_WIDTH - 3, 2, TRACE_A, [&](int x) {
        return centre - 22 - 30 * std::sin(2 * std::numbers::pi * (x - left) / (SCREEN_WIDTH / 2.5));
    });
    image.Curve(left + 2, left + SCREEN_WIDTH - 3, 2, TRACE_B, [&](int x) {
        // Integer division numbers the 42-pixel stretches, and even ones are high. High means the
        // smaller y: 190 + 38 - 14 = 214, against 242 for low. Curve joins the two levels with
        // vertical edges.
        const bool high = ((x - left) / (SCREEN_WIDTH / 8)) % 2 == 0;
        return centre + 38 + (high ? -14.0 : 14.0);
    });

    constexpr std::string_view TITLE = "PC BASED DIGITAL STORAGE OSCILLOSCOPE";
    constexpr int TITLE_SCALE = 2;
    DrawText(image, TITLE, (image.width - TextWidth(TITLE, TITLE_SCALE)) / 2, 280, TITLE_SCALE, WORDMARK);
}

// Expects a square image, as only the width is read. Proportions follow the size, so the same code
// serves both icons.
void DrawIcon(Image& image) {
    const int size = image.width;
    const int corner = size / 8;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance into the corner band on each axis, 0 in the middle. With size 32 and corner
            // 4, x = 0 and x = 31 both give 4, while 4 to 27 give 0.
            const int dx = std::max({corner - x, x - (size - 1 - corner), 0});
            const int dy = std::max({corner - y, y - (size - 1 - corner), 0});
            if (dx * dx + dy * dy > corner * corner) continue;  // outside the rounded corner: transparent
            // The distance test also holds along the straight sides, which makes the frame two
            // pixels thick: at size 32, x = 1 gives dx = 3 and 9 >= 9.
            const bool frame = x == 0 || y == 0 || x == size - 1 || y == size - 1 ||
                               dx * dx + dy * dy >= (corner - 1) * (corner - 1);
            image.Set(x, y, frame ? Colour{170, 178, 190} : SCREEN);
        }
    }
    for (int i = 2; i < size - 2; i += 2) {
        image.Set(size / 2, i, GRID);
        image.Set(i, size / 2, GRID);
    }
    const int stroke = size >= 32 ? 2 : 1;
    image.Curve(2, size - 3, stroke, ICON_TRACE, [&](int x) {
        return size / 2.0 - size * 0.28 * std::sin(2 * std::numbers::pi * (x - 2) / (size - 4.0));
    });
}

// Collects bytes with the lowest first, whatever the byte order of the machine: U32(0x12345678)
// appends 78 56 34 12. U8 and U16 silently drop higher bits.
class LittleEndian {
public:
    void U8(int v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
    void U16(int v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(std::uint32_t v) {
        U16(static_cast<int>(v & 0xFFFF));
        U16(static_cast<int>(v >> 16));
    }
    std::string bytes;
};

// Shared by both formats. A positive height means that rows follow bottom-up, so callers must
// write them in that order.
void InfoHeader(LittleEndian& out, int width, int height, int bitsPerPixel, std::uint32_t imageSize) {
    out.U32(BITMAP_INFO_HEADER_SIZE);
    out.U32(static_cast<std::uint32_t>(width));
    out.U32(static_cast<std::uint32_t>(height));
    out.U16(1);  // planes
    out.U16(bitsPerPixel);
    out.U32(0);  // uncompressed
    out.U32(imageSize);
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U32(0);
}

std::string BitmapFile(const Image& image) {
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 492 gives 1476 and needs none,
    // while a width of 10 would turn 30 into 32.
    const int rowBytes = (image.width * 3 + 3) / 4 * 4;
    const auto imageSize = static_cast<std::uint32_t>(rowBytes * image.height);
    const std::uint32_t offset = BITMAP_FILE_HEADER_SIZE + BITMAP_INFO_HEADER_SIZE;
    LittleEndian out;
    out.U8('B');
    out.U8('M');
    out.U32(offset + imageSize);
    out.U32(0);
    out.U32(offset);
    InfoHeader(out, image.width, image.height, 24, imageSize);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            // U8 keeps only the low byte, so these shifts emit blue, green, red and leave out
            // alpha.
            out.U8(static_cast<int>(p));
            out.U8(static_cast<int>(p >> 8));
            out.U8(static_cast<int>(p >> 16));
        }
        for (int pad = image.width * 3; pad < rowBytes; ++pad) out.U8(0);
    }
    return out.bytes;
}

// One icon image: colour rows bottom-up with alpha, then a 1-bit mask that the alpha makes redundant.
std::string IconImage(const Image& image) {
    // Mask rows are padded to 32 bits, so 16 and 32 pixels both take 4 bytes.
    const int maskRowBytes = (image.width + 31) / 32 * 4;
    const auto size =
        static_cast<std::uint32_t>(image.width * image.height * 4 + maskRowBytes * image.height);
    LittleEndian out;
    // The icon format counts colour rows and mask rows together, hence the doubled height.
    InfoHeader(out, image.width, image.height * 2, 32, size);
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x)
            out.U32(image.pixels[static_cast<std::size_t>(y * image.width + x)]);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int byte = 0; byte < maskRowBytes; ++byte) {
            int bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                // A set bit means transparent, leftmost pixel in the highest bit. Padding columns
                // are set too, and testing the width first keeps them from reading beyond the row.
                const bool transparent =
                    x >= image.width ||
                    (image.pixels[static_cast<std::size_t>(y * image.width + x)] >> 24) == 0;
                if (transparent) bits |= 0x80 >> bit;
            }
            out.U8(bits);
        }
    }
    return out.bytes;
}

// The images are encoded before the directory, because its entries need their byte lengths.
std::string IconFile() {
    std::vector<std::string> images;
    for (int size : ICON_SIZES) {
        Image image(size, size);
        DrawIcon(image);
        images.push_back(IconImage(image));
    }
    LittleEndian out;
    out.U16(0);
    out.U16(1);  // icon, not cursor
    out.U16(static_cast<int>(images.size()));
    // Counted from the start of the file. The 32-pixel image takes 40 + 4096 + 128 = 4264 bytes,
    // so the second one starts at 38 + 4264 = 4302.
    auto offset = static_cast<std::uint32_t>(ICON_DIRECTORY_SIZE + ICON_ENTRY_SIZE * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.U8(ICON_SIZES[i]);
        out.U8(ICON_SIZES[i]);
        out.U8(0);  // no palette
        out.U8(0);
        out.U16(1);
        out.U16(32);
        out.U32(static_cast<std::uint32_t>(images[i].size()));
        out.U32(offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    // Must keep the order of the entries, whose offsets assume it.
    for (const std::string& image : images) out.bytes += image;
    return out.bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode stops Windows from expanding each 0x0A byte into two.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so testing the stream afterwards also catches late write errors.
    // A failed open ends up in the same test.
    file.close();
    if (!file) std::fprintf(stderr, "drvwiz_art: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: drvwiz_art OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    Image banner(BANNER_WIDTH, BANNER_HEIGHT);
    DrawBanner(banner);
    // The folder must already exist. If the banner fails, the icon is neither built nor written.
    const bool written = WriteFile(folder + "/banner.bmp", BitmapFile(banner)) &&
                         WriteFile(folder + "/Drvwiz.ico", IconFile());
    return written ? 0 : 1;
}
