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
};

struct UnitConfig {
    std::array<Signal, INPUT_COUNT> signals{};
    std::array<UnitErrors, CHANNEL_COUNT> errors{};
    double unitNoise = 0.0;  // rms counts
    uint64_t seed = 0;
    Faults faults;
};

inline constexpr uint64_t DEFAULT_SEED = 1;
inline constexpr double DEFAULT_UNIT_NOISE = 0.5;

// Channel A a 20 kHz sine of 4 V peak, channel B the calibration pin, the external input a 20 kHz
// square of 1 V peak in step with channel A; hidden errors drawn from the default seed.
UnitConfig DefaultConfig();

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

}  // namespace vireo::sim
