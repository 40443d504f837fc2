// The option syntax on its own: the range of every value, and that whatever is accepted formats
// and reads back as the same unit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "Options.h"

namespace vireo::sim::test {

namespace {

// The configuration is passed by value, so the caller's own stays as it was. The whole text is
// parsed before anything is applied: a wrong option gives no unit at all, with the reason in
// error, and never a half-changed one.
std::optional<UnitConfig> Applied(const std::string& text, UnitConfig config, std::string& error) {
    std::optional<OptionList> options = ParseOptions(text, error);
    if (!options) return std::nullopt;
    ApplyOptions(*options, config);
    return config;
}

}  // namespace

TEST(SimOptions, ValuesOutsideTheirRangeOrNotPlainNumbersAreRefused) {
    struct Row {
        const char* text;
        const char* reason;
    };
    // Besides plain range errors, the rows hold numbers that are no plain decimals (hexadecimal,
    // inf, nan, a lone point, an exponent without digits) and numbers that only the prefix moves
    // out of range: 1.5k seconds are 1500, above 1000. 1e-310 does lie between -1000 and 1000 but
    // is below the smallest normal double, about 2.2e-308, and is refused as well.
    const Row rows[] = {
        {"a.freq=1e-300p", "expected a frequency in hertz from 1u to 1G"},
        {"a.freq=0x1p-1074", "expected a frequency in hertz from 1u to 1G"},
        {"b.freq=inf", "expected a frequency in hertz from 1u to 1G"},
        {"a.freq=2G", "expected a frequency in hertz from 1u to 1G"},
        {"a.amp=nan", "expected volts from 0 to 1000"},
        {"a.amp=-1", "expected volts from 0 to 1000"},
        {"a.offset=1e-310", "expected volts from -1000 to 1000"},
        {"a.offset=1e-300p", "expected volts from -1000 to 1000"},
        {"ext.noise=1e400", "expected volts from 0 to 1000"},
        {"a.phase=1e6", "expected degrees from -3600 to 3600"},
        {"a.phase=.", "expected degrees"},
        {"a.phase=1e", "expected degrees"},
        {"a.duty=0", "expected percent from 1 to 99"},
        {"b.duty=99.5", "expected percent from 1 to 99"},
        {"ext.duty=100", "expected percent from 1 to 99"},
        {"a.rise=-1n", "expected seconds from 0 to 1000"},
        {"a.rise=1.5k", "expected seconds from 0 to 1000"},
        {"b.rise=inf", "expected seconds from 0 to 1000"},
        {"a.offseterr=300", "expected counts from -255 to 255"},
        {"b.gainerr=-51", "expected percent from -50 to 50"},
        {"unitnoise=1k", "expected counts from 0 to 255"},
        {"seed=1.5", "expected a whole number from 0 to 1000000000000000"},
        {"seed=2e15", "expected a whole number from 0 to 1000000000000000"},
        {"slow=2147483647", "expected a number of passes from 0 to 10000"},
        {"slow=-1", "expected a number of passes from 0 to 10000"},
        {"hang=1e10", "expected a number of commands from 0 to 1000000000, or 'off'"},
        {"garbage=1.01", "expected a share from 0 to 1"},
        {"garbage=0x0.8", "expected a share from 0 to 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        EXPECT_FALSE(ParseOptions(row.text, error));
        // The reason is searched as a part of the message, so a row may give only its beginning,
        // as "expected degrees" does.
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
        // Position 0 means that the message opens with the option exactly as it was written, so a
        // user can find it in a long list.
        EXPECT_EQ(error.find("option '" + std::string(row.text) + "'"), 0u) << error;
    }
}

// An SI prefix scales the written decimal itself: "20u" is the number nearest to 20e-6, which the
// unit reports as "2e-05", not 20 times the number nearest to 1e-6.
TEST(SimOptions, APrefixedNumberIsTheWrittenDecimal) {
    // In "-1.5E+2m" the exponent and the prefix both count: -150 thousandths are -0.15.
    const std::pair<const char*, const char*> rows[] = {
        {"a.rise=20u", "a.rise=2e-05"},          {"b.rise=0.1n", "b.rise=1e-10"},
        {"a.freq=1.1k", "a.freq=1100"},          {"ext.amp=0.3k", "ext.amp=300"},
        {"a.offset=-1.5E+2m", "a.offset=-0.15"}, {"b.freq=7e-1M", "b.freq=7e+05"},
    };
    for (const auto& [text, reported] : rows) {
        SCOPED_TRACE(text);
        std::string error;
        std::optional<UnitConfig> unit = Applied(text, DefaultConfig(), error);
        ASSERT_TRUE(unit) << error;
        // With a comma on both sides only a whole option matches, so "a.freq=1100" is not found
        // inside "a.freq=11000". The last option needs the added comma for this.
        const std::string formatted = FormatOptions(*unit) + ",";
        EXPECT_NE(formatted.find("," + std::string(reported) + ","), std::string::npos) << formatted;
    }
}

TEST(SimOptions, WhateverIsAcceptedFormatsAndReadsBackAsTheSameUnit) {
    // The rows go to the limits of the ranges and to values that are easily lost in text:
    // 33.333333333333336 needs all 17 digits to come back as the same double, and 1e-300 must not
    // turn into 0.
    const char* rows[] = {
        "",
        "ideal",
        "seed=1000000000000000",
        "a.freq=1u,b.freq=1G,ext.freq=0.1m",
        "a.gainerr=0.07,b.gainerr=-50,a.offseterr=255,b.offseterr=-0.3",
        "a.offset=-0,a.amp=1000,a.noise=1e-300,b.offset=1e-200",
        "a.phase=-3600,b.phase=33.333333333333336,ext.phase=1e-5",
        "a=noise,a.amp=0.25,b=cal,b.freq=3k,ext=triangle",
        "a.probe=cal,b.probe=gnd,ext.probe=gen",
        "a.duty=1,b.duty=99,ext.duty=33.333333333333336,a.rise=1e-300,b.rise=1000,ext.rise=2.5u",
        "b=cal,b.duty=10,b.rise=20u",
        "garbage=0.1,slow=10000,unitnoise=255,absent=1,off=1",
        "seed=7,a=dc,a.offset=1.5E+2m",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        std::string error;
        std::optional<UnitConfig> unit = Applied(text, DefaultConfig(), error);
        ASSERT_TRUE(unit) << error;
        const std::string formatted = FormatOptions(*unit);
        // Read back into a unit that differs in everything the text gives.
        std::optional<UnitConfig> readBack =
            Applied(formatted, *Applied("seed=99,a=square,b=noise", {}, error), error);
        ASSERT_TRUE(readBack) << formatted << ": " << error;
        // The two checks find different losses. Equal texts show that formatting is stable; equal
        // units also reveal a field that the text leaves out, as long as the two starting
        // configurations differ in it.
        EXPECT_EQ(FormatOptions(*readBack), formatted);
        EXPECT_TRUE(*unit == *readBack);
    }
}

}  // namespace vireo::sim::test
