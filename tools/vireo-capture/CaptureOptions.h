// vireo-capture's command line: the instrument settings as the control panel's lists offer them,
// how long to capture, and where the captures go. Parsing only: nothing here touches the program's
// state, a device or a file. Qt-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vireo::capture {

// Exit statuses of vireo-capture.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_INSTRUMENT = 1;  // absent, unpowered or lost
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_OUTPUT = 3;

enum class OutputFormat { Csv, Waveform, Sigrok, Wav };

struct OutputFile {
    std::string path;
    OutputFormat format = OutputFormat::Csv;
};

// One channel as --ch1/--ch2 set it; an unset field keeps the program's default.
struct ChannelOptions {
    std::optional<bool> on;
    std::optional<int32_t> voltsDiv;  // index into the volts/div list
    std::optional<int32_t> coupling;  // Coupling
    std::optional<int32_t> position;  // 0..254, 127 the centre
};

enum class Until { Unset, Captures, Duration, Continuous };

struct CaptureOptions {
    std::optional<std::string> device;
    std::optional<std::string> config;

    std::optional<int32_t> timebase;  // TIME A, an index into TIMEBASE_LABELS
    std::optional<int32_t> probeFactor;
    ChannelOptions channels[2];
    std::optional<int32_t> triggerSource, triggerSlope, triggerMode, triggerCouple, triggerLevel;

    Until until = Until::Unset;
    int64_t captures = 0;
    double durationSeconds = 0.0;

    std::vector<OutputFile> outputs;
    bool measure = false;
    bool quiet = false;  // no progress line even on a terminal

    bool help = false;
    bool version = false;

    // What the parser took differently from what was written ("timebase 3ms is between the list's
    // steps: taking 2mS"), to be said on standard error.
    std::vector<std::string> notes;
};

// Parses the arguments after the program's name. False with `error` naming the argument and what
// was wrong with it; `options` is then unspecified.
bool ParseCommandLine(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error);

// The value parsers the command line uses, each from the list the panel shows: a TIME A label or a
// time ("1mS", "1ms", "0.001", "1e-3", "2min"); volts/div for the probe factor ("1V", "100mV",
// "0.5"); a duration ("90", "90s", "1.5h", "1h30m"). A value between two steps takes the nearer
// (on a logarithmic scale) and says so in `note`; one outside the list fails with `error`.
bool ParseTimebase(const std::string& text, int32_t& index, std::string& note, std::string& error);
bool ParseVoltsDiv(const std::string& text, int32_t probeFactor, int32_t& index, std::string& note,
                   std::string& error);
bool ParseDuration(const std::string& text, double& seconds, std::string& error);

// The list label of a volts/div index for the probe factor ("1V", "0.1V").
std::string VoltsLabel(int32_t index, int32_t probeFactor);

}  // namespace vireo::capture
