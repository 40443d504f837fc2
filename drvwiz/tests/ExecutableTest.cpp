// Reads the cross-built Drvwiz.exe as Windows would: the PE headers, the imported setup functions
// and the resources. What the resource compiler made of the Chinese texts is checked in UTF-16.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrvwizResources.h"

namespace drvwiz::test {
namespace {

constexpr std::uint16_t MACHINE_AMD64 = 0x8664;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr std::uint16_t SUBSYSTEM_WINDOWS_GUI = 2;
// Positions in the optional header's data directory table, where each entry takes 8 bytes: an
// address and a size.
constexpr int IMPORT_DIRECTORY = 1;
constexpr int RESOURCE_DIRECTORY = 2;
constexpr std::uint32_t RT_BITMAP_TYPE = 2;
constexpr std::uint32_t RT_DIALOG_TYPE = 5;
constexpr std::uint32_t RT_STRING_TYPE = 6;
constexpr std::uint32_t RT_GROUP_ICON_TYPE = 14;
constexpr std::uint32_t RT_MANIFEST_TYPE = 24;
constexpr std::uint32_t STATIC_ID = 0xFFFFFFFF;  // IDC_STATIC in an extended template
constexpr std::uint32_t WS_VISIBLE_STYLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED_STYLE = 0x08000000;
// Set in a resource entry's offset when it leads to another directory, clear when it leads to a
// data entry.
constexpr std::uint32_t SUBDIRECTORY_FLAG = 0x80000000;
// Marks a 64-bit import entry that names its function by number, so there is no name to read.
constexpr std::uint64_t IMPORT_BY_ORDINAL = 1ull << 63;

// Holds the raw bytes of the file and navigates them by file offset. Parse must succeed before
// Imports or Resource is called, since both need the sections and the directory position it
// records. The headers give locations as RVAs, addresses relative to the loaded image, which
// Offset turns into file positions. Integer reads beyond the end of the file throw
// std::out_of_range.
class PeImage {
public:
    // A file that cannot be opened leaves bytes_ empty, which Parse then rejects by its size.
    explicit PeImage(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool Parse() {
        // The DOS header is 0x40 bytes long and its last four, at 0x3C, hold the position of the
        // PE header. The size check keeps that read inside the file.
        if (bytes_.size() < 0x40 || U16(0) != 0x5A4D) return false;  // "MZ"
        pe_ = U32(0x3C);
        if (U32(pe_) != 0x00004550) return false;  // "PE\0\0"
        machine_ = U16(pe_ + 4);
        const std::uint16_t sections = U16(pe_ + 6);
        // Skips the 4-byte signature and the 20-byte file header.
        const std::uint32_t optional = pe_ + 24;
        magic_ = U16(optional);
        subsystem_ = U16(optional + 68);
        for (int i = 0; i < sections; ++i) {
            // The section table follows the optional header, whose size is stored at pe_ + 20, and
            // each section header takes 40 bytes. With an optional header of 240 bytes, the third
            // section (i = 2) is described at optional + 320.
            const std::uint32_t header = optional + U16(pe_ + 20) + 40u * static_cast<std::uint32_t>(i);
            // The size in memory and the size in the file can differ because of padding; the
            // larger one is kept so that an address within either is found.
            sections_.push_back(
                {U32(header + 12), std::max(U32(header + 8), U32(header + 16)), U32(header + 20)});
        }
        // In the PE32+ layout the data directories start 112 bytes into the optional header.
        directories_ = optional + 112;
        return true;
    }

    // Filled by Parse; they stay zero when it rejects the file.
    std::uint16_t machine_ = 0, magic_ = 0, subsystem_ = 0;

    // Imported function names by lower-case DLL name.
    std::map<std::string, std::set<std::string>> Imports() const {
        std::map<std::string, std::set<std::string>> imports;
        const auto table = Offset(U32(directories_ + 8 * IMPORT_DIRECTORY));
        // Import descriptors are 20 bytes each, and one with a zero name address at +12 ends the
        // list. If the directory's address lies in no section, table is empty and the result is an
        // empty map.
        for (std::uint32_t entry = table.value_or(0); table && U32(entry + 12) != 0; entry += 20) {
            std::string dll = String(*Offset(U32(entry + 12)));
            for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The lookup table at +0 may be absent; in the file, the address table at +16 then
            // holds the same entries.
            const std::uint32_t lookup = U32(entry) != 0 ? U32(entry) : U32(entry + 16);
            for (std::uint32_t thunk = *Offset(lookup); U64(thunk) != 0; thunk += 8) {
                if (U64(thunk) & IMPORT_BY_ORDINAL) continue;
                // The entry is the address of a 2-byte hint with the name right behind it, hence
                // the + 2.
                imports[dll].insert(String(*Offset(static_cast<std::uint32_t>(U64(thunk)) + 2)));
            }
        }
        return imports;
    }

    // The data of resource type/id in any language.
    std::optional<std::vector<std::uint8_t>> Resource(std::uint32_t type, std::uint32_t id) const {
        // The resource tree has three levels: type, id and language. Offsets within the tree count
        // from its root, so they are added to root directly; only the data entry at the bottom
        // holds an RVA and has to go through Offset.
        const auto root = Offset(U32(directories_ + 8 * RESOURCE_DIRECTORY));
        if (!root) return std::nullopt;
        auto child = [&](std::uint32_t directory,
                         std::optional<std::uint32_t> wanted) -> std::optional<std::uint32_t> {
            // A directory has a 16-byte header, with the numbers of named and of numbered entries
            // at +12 and +14, followed by entries of 8 bytes. Named entries have the top bit set
            // in their first field, so they cannot match the small ids asked for here.
            const std::uint32_t count = U16(directory + 12) + U16(directory + 14);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t entry = directory + 16 + 8 * i;
                if (!wanted || U32(entry) == *wanted) return U32(entry + 4);
            }
            return std::nullopt;
        };
        const auto names = child(*root, type);
        if (!names || !(*names & SUBDIRECTORY_FLAG)) return std::nullopt;
        const auto languages = child(*root + (*names & ~SUBDIRECTORY_FLAG), id);
        if (!languages || !(*languages & SUBDIRECTORY_FLAG)) return std::nullopt;
        // With no id wanted, child returns the first language listed.
        const auto data = child(*root + (*languages & ~SUBDIRECTORY_FLAG), std::nullopt);
        if (!data || (*data & SUBDIRECTORY_FLAG)) return std::nullopt;
        const std::uint32_t entry = *root + *data;
        const auto start = Offset(U32(entry));
        if (!start) return std::nullopt;
        return std::vector<std::uint8_t>(bytes_.begin() + *start, bytes_.begin() + *start + U32(entry + 4));
    }

private:
    struct Section {
        std::uint32_t address, size, fileOffset;
    };
    // Finds the section that contains the address and moves the distance into it over to the file.
    // For a section at 0x3000 with size 0x500 and file offset 0x1800, address 0x3010 gives 0x1810.
    // An address outside the sections gives nothing.
    std::optional<std::uint32_t> Offset(std::uint32_t rva) const {
        for (const Section& s : sections_)
            if (rva >= s.address && rva < s.address + s.size) return rva - s.address + s.fileOffset;
        return std::nullopt;
    }
    // Builds a little-endian number from its highest byte down: the bytes 4D 5A give 0x5A4D, the
    // value Parse compares with. The cast to unsigned stops bytes from 0x80 up from being
    // sign-extended into the rest of the value.
    std::uint64_t Read(std::uint32_t at, int width) const {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(bytes_.at(at + i));
        return value;
    }
    std::uint16_t U16(std::uint32_t at) const { return static_cast<std::uint16_t>(Read(at, 2)); }
    std::uint32_t U32(std::uint32_t at) const { return static_cast<std::uint32_t>(Read(at, 4)); }
    std::uint64_t U64(std::uint32_t at) const { return Read(at, 8); }
    // Reads up to the first zero byte, so the name has to be terminated within the file.
    std::string String(std::uint32_t at) const { return std::string(&bytes_.at(at)); }

    std::vector<char> bytes_;
    std::uint32_t pe_ = 0, directories_ = 0;
    std::vector<Section> sections_;
};

// Reads a dialog template in the extended form that DIALOGEX scripts produce.
class DialogReader {
public:
    // A class given by number is stored as "#" plus one character with that code. When ordinalText
    // is set, text is not a title but a single character whose code is the resource number.
    struct Control {
        std::uint32_t id, style;
        std::u16string className, text;
        bool ordinalText;
    };

    explicit DialogReader(const std::vector<std::uint8_t>& data) : data_(data) {}

    // Goes through the template strictly in order, because texts of varying length decide where
    // the next field starts. Meant for one call per reader, as at_ is not reset. Data that ends
    // too early throws from at().
    bool Read() {
        if (U16() != 1 || U16() != 0xFFFF) return false;  // version 1, extended signature
        Skip(8);                                          // help id, extended style
        style = U32();
        const std::uint16_t count = U16();
        Skip(8);       // x, y, cx, cy
        SizeOrText();  // menu
        SizeOrText();  // class
        caption = SizeOrText().second;
        Skip(6);  // point size, weight, italic, charset
        fontName = Text();
        for (std::uint16_t i = 0; i < count; ++i) {
            // Controls start on 4-byte boundaries, while the texts before them can end on any even
            // offset: position 58 moves on to 60, and 60 stays.
            Align();
            Skip(8);  // help id, extended style
            Control control{};
            control.style = U32();
            Skip(8);  // x, y, cx, cy
            control.id = U32();
            auto [classOrdinal, className] = SizeOrText();
            control.className =
                classOrdinal ? u"#" + std::u16string(1, static_cast<char16_t>(*classOrdinal)) : className;
            auto [textOrdinal, text] = SizeOrText();
            control.ordinalText = textOrdinal.has_value();
            control.text = textOrdinal ? std::u16string(1, static_cast<char16_t>(*textOrdinal)) : text;
            // The word read here is the number of creation data bytes that follow it.
            Skip(U16());  // creation data
            controls.push_back(control);
        }
        return true;
    }

    std::uint32_t style = 0;
    std::u16string caption, fontName;
    std::vector<Control> controls;

private:
    std::uint16_t U16() {
        const std::uint16_t v = static_cast<std::uint16_t>(data_.at(at_) | data_.at(at_ + 1) << 8);
        at_ += 2;
        return v;
    }
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | static_cast<std::uint32_t>(U16()) << 16;
    }
    void Skip(std::size_t n) { at_ += n; }
    void Align() { at_ = (at_ + 3) & ~std::size_t{3}; }
    std::u16string Text() {
        std::u16string text;
        for (char16_t c = U16(); c != 0; c = U16()) text.push_back(c);
        return text;
    }
    // Decodes a field with three forms: 0xFFFF followed by an ordinal, a lone zero for nothing, or
    // a zero-terminated text. The first unit of a text is already consumed and is put back in
    // front. After a lone zero Text must not run, or it would swallow the next field. The units
    // 0xFFFF 0x0083 give ordinal 131 and no text.
    std::pair<std::optional<std::uint16_t>, std::u16string> SizeOrText() {
        const std::uint16_t first = U16();
        if (first == 0xFFFF) return {U16(), {}};
        if (first == 0) return {std::nullopt, {}};
        std::u16string text(1, first);
        text += Text();
        return {std::nullopt, text};
    }

    // A reference, so the bytes must outlive the reader; the fixture keeps them in resource_ for
    // this.
    const std::vector<std::uint8_t>& data_;
    std::size_t at_ = 0;
};

// GoogleTest builds a new fixture for each test, so the program is read and parsed anew every
// time. A failed assertion in SetUp keeps the test body from running.
class ExecutableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(image.Parse()) << DRVWIZ_EXE << " is not a PE program"; }

    // The returned reader refers to resource_, which a second call replaces; the caption, font
    // name and controls already collected are its own copies. A missing dialog is recorded as a
    // failure, and Read then throws on the empty data.
    DialogReader Dialog(std::uint32_t id) {
        const auto data = image.Resource(RT_DIALOG_TYPE, id);
        EXPECT_TRUE(data) << "dialog " << id;
        resource_ = data.value_or(std::vector<std::uint8_t>{});
        DialogReader reader(resource_);
        EXPECT_TRUE(reader.Read()) << "dialog " << id << " is not an extended template";
        return reader;
    }

    PeImage image{DRVWIZ_EXE};

private:
    std::vector<std::uint8_t> resource_;
};

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
    return out;
}

TEST_F(ExecutableTest, IsA64BitWindowsGuiProgramCallingTheSetupFunctions) {
    EXPECT_EQ(image.machine_, MACHINE_AMD64);
    EXPECT_EQ(image.magic_, PE32_PLUS_MAGIC);
    EXPECT_EQ(image.subsystem_, SUBSYSTEM_WINDOWS_GUI);

    const auto imports = image.Imports();
    // Asserted rather than expected, because at() below would throw without this key.
    ASSERT_TRUE(imports.contains("newdev.dll"));
    EXPECT_TRUE(imports.at("newdev.dll").contains("UpdateDriverForPlugAndPlayDevicesA"));
    ASSERT_TRUE(imports.contains("setupapi.dll"));
    for (const char* function :
         {"SetupDiGetClassDevsA", "SetupDiEnumDeviceInfo", "SetupDiGetDeviceRegistryPropertyA",
          "SetupDiDestroyDeviceInfoList", "SetupOpenInfFileA", "SetupDiGetINFClassA",
          "SetupDiClassGuidsFromNameA", "SetupCloseInfFile", "SetupFindFirstLineA", "SetupFindNextLine",
          "SetupGetFieldCount", "SetupGetStringFieldA", "SetupDiCreateDeviceInfoList",
          "SetupDiCreateDeviceInfoA", "SetupDiSetDeviceRegistryPropertyA", "SetupDiCallClassInstaller"})
        EXPECT_TRUE(imports.at("setupapi.dll").contains(function)) << function;
    // Everything else comes from Windows itself: no compiler runtime has to travel with the program.
    for (const auto& [dll, functions] : imports)
        EXPECT_TRUE(dll.find("libstdc++") == std::string::npos && dll.find("libgcc") == std::string::npos &&
                    dll.find("libwinpthread") == std::string::npos)
            << dll;
}

TEST_F(ExecutableTest, WizardDialogAndItsControls) {
    const DialogReader dialog = Dialog(IDD_DRVWIZ_DIALOG);
    EXPECT_EQ(dialog.caption, u"Setupmate Wizard");
    EXPECT_EQ(dialog.fontName, u"Arial");

    struct Expected {
        std::uint32_t id;
        std::u16string text;
        bool visible, enabled;
    };
    // Listed in template order, since the loop below compares by index. The sizes are asserted
    // equal first, so neither list is overrun.
    const Expected expected[] = {
        {IDC_NEXT, u"&Next >", true, true},
        {IDC_BACK, u"< &Back", true, false},
        {1, u"&Cancel", true, false},
        {IDC_HARDWARE_ID, u"", false, true},
        {STATIC_ID, u"Hard  ID：", false, true},
        {IDC_INF_PATH, u"", false, true},
        {STATIC_ID, u"INF File：", false, true},
        {IDC_BROWSE, u"…", false, true},
    };
    // Controls with a numbered title, such as the banner picture, are left out because they would
    // shift the indexes.
    std::vector<DialogReader::Control> texts;
    for (const auto& control : dialog.controls)
        if (!control.ordinalText) texts.push_back(control);
    ASSERT_EQ(texts.size(), std::size(expected));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(Narrow(expected[i].text));
        EXPECT_EQ(texts[i].id, expected[i].id);
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ((texts[i].style & WS_VISIBLE_STYLE) != 0, expected[i].visible);
        EXPECT_EQ((texts[i].style & WS_DISABLED_STYLE) == 0, expected[i].enabled);
    }

    // The banner: a picture control showing bitmap 131.
    const auto banner = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                     [](const auto& c) { return c.ordinalText && c.text == u"\u0083"; });
    EXPECT_NE(banner, dialog.controls.end());
}

TEST_F(ExecutableTest, AboutBoxAndSystemMenuEntryInChinese) {
    const DialogReader about = Dialog(IDD_ABOUTBOX);
    EXPECT_EQ(about.caption, u"关于 Drvwiz");
    // A set is enough here: the test asks only whether the texts occur, not where.
    std::set<std::u16string> texts;
    for (const auto& control : about.controls) texts.insert(control.text);
    EXPECT_TRUE(texts.contains(u"Drvwiz 1.0 版"));
    EXPECT_TRUE(texts.contains(u"确定"));

    // String 101 is entry 5 of string block 7; each entry is a length and that many UTF-16 units.
    const auto block = image.Resource(RT_STRING_TYPE, IDS_ABOUTBOX / 16 + 1);
    ASSERT_TRUE(block);
    std::size_t at = 0;
    std::u16string entry;
    // Entries carry no index, so those in front must be read to get past them. 101 % 16 is 5, so
    // six passes run and entry holds the last one read. The length counts UTF-16 units while at
    // counts bytes.
    for (int index = 0; index <= IDS_ABOUTBOX % 16; ++index) {
        const std::size_t length = block->at(at) | block->at(at + 1) << 8;
        at += 2;
        entry.clear();
        for (std::size_t i = 0; i < length; ++i, at += 2)
            entry.push_back(static_cast<char16_t>(block->at(at) | block->at(at + 1) << 8));
    }
    EXPECT_EQ(entry, u"关于 Drvwiz(&A)...");
}

TEST_F(ExecutableTest, BannerIconAndManifest) {
    const auto banner = image.Resource(RT_BITMAP_TYPE, IDB_BANNER);
    ASSERT_TRUE(banner);
    std::int32_t width = 0, height = 0;
    std::uint16_t bits = 0;
    // A bitmap resource starts directly with its info header: width at 4, height at 8, bits per
    // pixel at 14. The last of these ends at byte 16, hence the minimum size.
    ASSERT_GE(banner->size(), 16u);
    std::memcpy(&width, banner->data() + 4, 4);
    std::memcpy(&height, banner->data() + 8, 4);
    std::memcpy(&bits, banner->data() + 14, 2);
    EXPECT_EQ(width, 492);
    EXPECT_EQ(height, 316);
    EXPECT_EQ(bits, 24);

    EXPECT_TRUE(image.Resource(RT_GROUP_ICON_TYPE, IDR_MAINFRAME));
    const auto manifest = image.Resource(RT_MANIFEST_TYPE, 1);
    ASSERT_TRUE(manifest);
    const std::string text(manifest->begin(), manifest->end());
    // Installing a device driver needs administrator rights, so the manifest has to request them
    // at program start.
    EXPECT_NE(text.find("requireAdministrator"), std::string::npos);
}

}  // namespace
}  // namespace drvwiz::test
