// The values of vireo-capture's command line as the panel's lists offer them: labels, times and
// volts written the ways people write them, steps in between, and what lies outside the lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaptureOptions.h"
#include "acquisition/InstrumentState.h"

namespace vireo::capture {
namespace {

int32_t TimebaseOf(const char* label) {
    for (int32_t i = 0; i < TIMEBASE_COUNT; ++i)
        if (std::string(TIMEBASE_LABELS[static_cast<size_t>(i)]) == label) return i;
    return -1;
}

struct StepCase {
    const char* text;
    const char* label;  // the step taken; nullptr: refused
    bool between;       // a note says the nearest step was taken
};

TEST(CaptureValues, TimebasesAsWrittenTakeTheirStep) {
    const StepCase cases[] = {
        {"1mS", "1mS", false},     {"1ms", "1mS", false},     {"1e-3", "1mS", false},
        {"0.001", "1mS", false},   {"0.001s", "1mS", false},  {"1MS", "1mS", false},
        {"0.1uS", "0.1uS", false}, {"100ns", "0.1uS", false}, {"0.5us", "0.5uS", false},
        {"5nS", "5nS", false},     {"1Hour", "1Hour", false}, {"1h", "1Hour", false},
        {"2min", "2min", false},   {"120", "2min", false},    {"30s", "30S", false},
        {"3ms", "2mS", true},      {"4ms", "5mS", true},      {"15min", "10min", true},
        {"1.1ms", "1mS", true},    {"4ns", nullptr, false},   {"2h", nullptr, false},
        {"0", nullptr, false},     {"-1ms", nullptr, false},  {"1m", nullptr, false},
        {"fast", nullptr, false},  {"1 ms", nullptr, false},  {"nan", nullptr, false},
        {"inf", nullptr, false},   {"", nullptr, false},      {"1e999", nullptr, false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t index = -1;
        std::string note, error;
        const bool ok = ParseTimebase(c.text, index, note, error);
        if (!c.label) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error, "");
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(index, TimebaseOf(c.label));
        EXPECT_EQ(!note.empty(), c.between) << note;
        if (c.between) {
            EXPECT_NE(note.find(c.label), std::string::npos) << note;
        }
    }
}

struct VoltsCase {
    const char* text;
    int32_t probe;
    int32_t index;  // -1: refused
    bool between;
};

TEST(CaptureValues, VoltsPerDivisionFollowTheProbesList) {
    const VoltsCase cases[] = {
        {"1V", 1, 6, false},     {"1v", 1, 6, false},   {"100mV", 1, 3, false}, {"0.1", 1, 3, false},
        {"10mV", 1, 0, false},   {"5V", 1, 8, false},   {"0.3V", 1, 4, true},   {"0.4V", 1, 5, true},
        {"5mV", 1, -1, false},   {"6V", 1, -1, false},  {"1V", 10, 3, false},   {"50V", 10, 8, false},
        {"10mV", 10, -1, false}, {"1 V", 1, -1, false}, {"1A", 1, -1, false},   {"-1V", 1, -1, false},
    };
    for (const VoltsCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " probe " + std::to_string(c.probe));
        int32_t index = -1;
        std::string note, error;
        const bool ok = ParseVoltsDiv(c.text, c.probe, index, note, error);
        if (c.index < 0) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error, "");
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(!note.empty(), c.between) << note;
    }
}

TEST(CaptureValues, Durations) {
    const struct {
        const char* text;
        double seconds;  // 0: refused
    } cases[] = {{"90", 90},      {"90s", 90},    {"10min", 600},  {"10m", 600}, {"2h", 7200},
                 {"1h30m", 5400}, {"1.5h", 5400}, {"250ms", 0.25}, {"0", 0},     {"-5", 0},
                 {"h", 0},        {"5x", 0},      {"", 0},         {"1e3", 0},   {"1h-5m", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double seconds = 0.0;
        std::string error;
        const bool ok = ParseDuration(c.text, seconds, error);
        EXPECT_EQ(ok, c.seconds > 0) << error;
        if (ok) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        }
    }
}

TEST(CaptureCommandLine, SettingsOfAFullLine) {
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(
        {"--device", "sim", "--timebase", "1ms", "--ch1", "1V,DC", "--ch2", "off", "--trigger",
         "ch1,rising,normal,level=0.5", "--captures", "10", "--output", "a.CSV", "-o", "b.vro", "--measure"},
        options, error))
        << error;
    EXPECT_EQ(options.device, "sim");
    EXPECT_EQ(options.timebase, TimebaseOf("1mS"));
    EXPECT_EQ(options.channels[0].on, true);
    EXPECT_EQ(options.channels[0].voltsDiv, 6);
    EXPECT_EQ(options.channels[0].coupling, COUPLING_DC);
    EXPECT_EQ(options.channels[1].on, false);
    EXPECT_EQ(options.triggerSource, SOURCE_CH1);
    EXPECT_EQ(options.triggerSlope, 0);
    EXPECT_EQ(options.triggerMode, TRIGGER_NORM);
    EXPECT_EQ(options.triggerLevel, CENTRE_LEVEL + 16);
    EXPECT_EQ(options.until, Until::Captures);
    EXPECT_EQ(options.captures, 10);
    ASSERT_EQ(options.outputs.size(), 2u);
    EXPECT_EQ(options.outputs[0].format, OutputFormat::Csv);
    EXPECT_EQ(options.outputs[1].format, OutputFormat::Waveform);
    EXPECT_TRUE(options.measure);
    EXPECT_TRUE(options.notes.empty());
}

TEST(CaptureCommandLine, VoltsAreReadForTheProbeWhereverItStands) {
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--ch1", "10V,pos=-1", "--probe", "10", "--continuous", "--measure"},
                                 options, error))
        << error;
    EXPECT_EQ(options.channels[0].voltsDiv, 6);
    EXPECT_EQ(options.channels[0].position, CENTRE_LEVEL - 32);
    EXPECT_EQ(options.probeFactor, 10);
}

}  // namespace
}  // namespace vireo::capture
