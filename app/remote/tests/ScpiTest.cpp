// The SCPI language without the instrument: splitting a line, matching headers in their short and
// long forms, numbers with units, replies.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "remote/Scpi.h"

namespace vireo::scpi {
namespace {

TEST(ScpiSplitTest, UnitsOfALine) {
    struct Case {
        const char* line;
        size_t units;
        bool common, rooted, query;  // of the first unit
        std::vector<std::string> mnemonics, parameters;
        int error;
    };
    const Case cases[] = {
        {"*IDN?", 1, true, false, true, {"IDN"}, {}, NO_ERROR},
        {":CHAN1:SCAL 0.5;:TIM:SCAL 1e-3", 2, false, true, false, {"CHAN1", "SCAL"}, {"0.5"}, NO_ERROR},
        {"  meas:delay?   CHAN1 , CHANnel2  ",
         1,
         false,
         false,
         true,
         {"meas", "delay"},
         {"CHAN1", "CHANnel2"},
         NO_ERROR},
        {":A \"x;y\";:B", 2, false, true, false, {"A"}, {"\"x;y\""}, NO_ERROR},
        {";;  ;", 0, false, false, false, {}, {}, NO_ERROR},
        {":A 1,,2", 1, false, true, false, {"A"}, {"1", "", "2"}, COMMAND_ERROR},
        {":A \"open", 1, false, true, false, {"A"}, {"\"open"}, COMMAND_ERROR},
        {"##", 1, false, false, false, {"##"}, {}, COMMAND_ERROR},
        {":CHAN1::SCAL", 1, false, true, false, {"CHAN1", "", "SCAL"}, {}, COMMAND_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<Unit> units = SplitLine(c.line);
        ASSERT_EQ(units.size(), c.units);
        if (units.empty()) continue;
        EXPECT_EQ(units[0].common, c.common);
        EXPECT_EQ(units[0].rooted, c.rooted);
        EXPECT_EQ(units[0].query, c.query);
        EXPECT_EQ(units[0].mnemonics, c.mnemonics);
        EXPECT_EQ(units[0].parameters, c.parameters);
        EXPECT_EQ(units[0].error, c.error);
    }
}

TEST(ScpiSplitTest, NulBytesAndControlCharactersMakeACommandError) {
    constexpr char line[] = ":CH\0AN1:SCAL\x01 1";
    const std::vector<Unit> units = SplitLine(std::string_view(line, sizeof line - 1));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].error, COMMAND_ERROR);
}

TEST(ScpiMatchTest, ShortAndLongFormsInAnyCaseWithSuffixes) {
    const Pattern channelScale = CompilePattern(":CHANnel#:SCALe?");
    const Pattern error = CompilePattern(":SYSTem:ERRor[:NEXT]?");
    struct Case {
        const Pattern* pattern;
        std::vector<std::string> words;
        bool matches;
        std::vector<int32_t> suffixes;
    };
    const Case cases[] = {
        {&channelScale, {"CHAN2", "SCAL"}, true, {2}},
        {&channelScale, {"channel1", "scale"}, true, {1}},
        {&channelScale, {"Chan", "Scal"}, true, {1}},    // no suffix is suffix 1
        {&channelScale, {"CHANN1", "SCAL"}, false, {}},  // neither form
        {&channelScale, {"CHAN1", "SCA"}, false, {}},
        {&channelScale, {"CHAN1"}, false, {}},
        {&channelScale, {"CHAN12345678", "SCAL"}, true, {-1}},  // no channel the instrument has
        {&error, {"SYST", "ERR"}, true, {}},
        {&error, {"system", "error", "next"}, true, {}},
        {&error, {"SYST", "ERR1"}, false, {}},
        {&error, {"SYST", "NEXT"}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> suffixes;
        EXPECT_EQ(MatchPattern(*c.pattern, c.words, suffixes), c.matches) << testing::PrintToString(c.words);
        if (c.matches) {
            EXPECT_EQ(suffixes, c.suffixes) << testing::PrintToString(c.words);
        }
    }
}

TEST(ScpiNumberTest, NumbersWithUnitsAndPrefixes) {
    struct Case {
        const char* text;
        NumberUnit unit;
        int error;
        double value;
    };
    const Case cases[] = {
        {"1e-3", NumberUnit::Seconds, NO_ERROR, 1e-3},   {"+.5", NumberUnit::None, NO_ERROR, 0.5},
        {"-2.5E+2", NumberUnit::None, NO_ERROR, -250},   {"500us", NumberUnit::Seconds, NO_ERROR, 500e-6},
        {"2 mV", NumberUnit::Volts, NO_ERROR, 2e-3},     {"1 S", NumberUnit::Seconds, NO_ERROR, 1},
        {"10 KS", NumberUnit::Seconds, NO_ERROR, 1e4},   {"5ns", NumberUnit::Seconds, NO_ERROR, 5e-9},
        {"1e", NumberUnit::None, INVALID_SUFFIX, 0},     {"2V", NumberUnit::Seconds, INVALID_SUFFIX, 0},
        {"2 s", NumberUnit::None, INVALID_SUFFIX, 0},    {"abc", NumberUnit::None, DATA_TYPE_ERROR, 0},
        {".", NumberUnit::None, DATA_TYPE_ERROR, 0},     {"inf", NumberUnit::None, DATA_TYPE_ERROR, 0},
        {"1e999", NumberUnit::None, DATA_TYPE_ERROR, 0}, {"", NumberUnit::None, DATA_TYPE_ERROR, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(ParseNumber(c.text, c.unit, value), c.error) << c.text;
        if (c.error == NO_ERROR) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ScpiReplyTest, ErrorEntriesAndBlocks) {
    EXPECT_EQ(ErrorEntry(NO_ERROR, {}), "0,\"No error\"");
    EXPECT_EQ(ErrorEntry(UNDEFINED_HEADER, ":FOO\"\x01"), "-113,\"Undefined header;:FOO??\"");
    EXPECT_EQ(DefiniteBlock("abc"), "#13abc");
    EXPECT_EQ(DefiniteBlock(std::string(1105, 'x')).substr(0, 6), "#41105");
    EXPECT_EQ(DefiniteBlock(""), "#10");
    EXPECT_EQ(Nr3(1e-5), "1.000000E-05");
}

// The program runs in the user's locale, whose numbers may have a decimal comma (Qt sets the C
// library's locale from the environment): a reply keeps SCPI's point. The locale is made for the
// test, its numbers only, in a folder of its own.
TEST(ScpiReplyTest, NumbersKeepTheirPointUnderACommaLocale) {
    char folder[] = "/tmp/vireo-comma-locale-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path root(folder);
    std::ofstream(root / "comma.def") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                         "grouping 3;3\nEND LC_NUMERIC\n";
    // It warns of the categories left out, and still writes the locale.
    const std::string make = "localedef -c -i '" + (root / "comma.def").string() + "' '" +
                             (root / "comma").string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int made = std::system(make.c_str());
    setenv("LOCPATH", folder, 1);
    const bool set = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    const std::string printed = text;
    const struct Case {
        double value;
        const char* reply;
    } cases[] = {{1e-5, "1.000000E-05"},   {-2500, "-2.500000E+03"},    {0, "0.000000E+00"},
                 {9.9e37, "9.900000E+37"}, {123456789, "1.234568E+08"}, {0.5e-300, "5.000000E-301"}};
    std::vector<std::string> replies;
    for (const Case& c : cases) replies.push_back(Nr3(c.value));
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(root);
    ASSERT_TRUE(set) << "localedef (package locales) could not make a comma locale";
    ASSERT_EQ(printed, "1,5") << "the comma locale is not in effect";
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(replies[i], cases[i].reply);
}

}  // namespace
}  // namespace vireo::scpi
