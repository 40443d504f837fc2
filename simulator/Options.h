// The unit's configuration and the text that changes it: the options after "sim:" at open, and the
// commands of the control function, in one syntax of comma-separated key=value items.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Digitizer.h"
#include "FrontEnd.h"
#include "Signals.h"

namespace vireo::sim {

struct Faults {
    bool absent = false;     // nothing on the port: the data lines float
    bool unpowered = false;  // on the port but switched off
    double garbage = 0.0;    // share of status reads that deliver a wrong byte
    int slowPasses = 0;      // passes a captured block takes before it is ready

    bool operator==(const Faults&) const = default;
};

// What an input's probe is connected to. Moving it to the calibration pin or to ground leaves the
// signal generator's settings as they are, so connecting it back restores the generator's signal.
enum class Probe { Generator, CalPin, Ground };

struct UnitConfig {
    std::array<Signal, INPUT_COUNT> signals{};  // the signal generator's outputs
    std::array<Probe, INPUT_COUNT> probes{};
    std::array<UnitErrors, CHANNEL_COUNT> errors{};
    double unitNoise = 0.0;  // rms counts
    uint64_t seed = 0;
    Faults faults;

    bool operator==(const UnitConfig&) const = default;
};

// What the numeric options accept; a value outside is refused with its range. Every accepted value
// is finite, and formats and reads back as itself.
// A square wave's duty stops short of 0 and 100 %, which would be DC levels ("dc" gives those), and
// from 1 % its shorter part is never under a hundredth of the period. A rise time too long for the
// frequency and duty is generated at the longest that fits (see SquareEdgeSeconds), while the
// setting stays as given.
struct OptionRange {
    double low;
    double high;
};
inline constexpr OptionRange FREQUENCY_RANGE{1e-6, 1e9};         // hertz
inline constexpr OptionRange AMPLITUDE_RANGE{0.0, 1000.0};       // volts peak (rms for noise)
inline constexpr OptionRange OFFSET_RANGE{-1000.0, 1000.0};      // volts
inline constexpr OptionRange NOISE_RANGE{0.0, 1000.0};           // volts rms
inline constexpr OptionRange PHASE_RANGE{-3600.0, 3600.0};       // degrees
inline constexpr OptionRange DUTY_RANGE{1.0, 99.0};              // percent, of a square wave
inline constexpr OptionRange RISE_RANGE{0.0, 1000.0};            // seconds, a square wave's 10-90 % edges
inline constexpr OptionRange OFFSET_ERROR_RANGE{-255.0, 255.0};  // counts
inline constexpr OptionRange GAIN_ERROR_RANGE{-50.0, 50.0};      // percent
inline constexpr OptionRange UNIT_NOISE_RANGE{0.0, 255.0};       // counts rms
inline constexpr OptionRange GARBAGE_RANGE{0.0, 1.0};            // share of status reads
inline constexpr int64_t MAX_SEED = 1'000'000'000'000'000;
inline constexpr int64_t MAX_SLOW_PASSES = 10'000;  // about 100 s at the program's 100 passes a second
inline constexpr int64_t MAX_HANG_COMMANDS = 1'000'000'000;

inline constexpr uint64_t DEFAULT_SEED = 1;
inline constexpr double DEFAULT_UNIT_NOISE = 0.5;

// Channel A a 20 kHz sine of 4 V peak, channel B the calibration pin, the external input a 20 kHz
// square of 1 V peak in step with channel A; hidden errors drawn from the default seed.
UnitConfig DefaultConfig();

// What reaches an input through its probe: the generator's signal, the calibration pin's or 0 V.
Signal InputSignal(const UnitConfig& config, int input);

// The hidden errors a seed gives a unit.
void DrawUnitErrors(UnitConfig& config);

// A parsed text, ready to apply.
struct OptionList {
    std::optional<uint64_t> seed;                         // applied first, wherever it stands
    std::vector<std::function<void(UnitConfig&)>> steps;  // then these, left to right
    std::optional<int> hangAfter;                         // stop answering after this many more commands
    bool clearsHang = false;
    bool touchesSignals = false;
};

// Nothing is returned, and `error` says why, when any item is wrong.
std::optional<OptionList> ParseOptions(std::string_view text, std::string& error);
void ApplyOptions(const OptionList& options, UnitConfig& config);

// The whole configuration as options, every item given: applied to any configuration, they give
// this one. A hang is a state of the unit, not of its configuration, and is not among them.
std::string FormatOptions(const UnitConfig& config);
// The shortest decimal text that reads back as `value`.
std::string FormatNumber(double value);

}  // namespace vireo::sim
