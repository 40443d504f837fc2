/*
 * Turns option text into changes of a UnitConfig, and a UnitConfig back into text. ParseOptions
 * cuts the text into items and hands them to a Parser, which checks each value and records the
 * change in an OptionList, as a closure or, for the seed and a hang, as a field. ApplyOptions
 * later runs the closures on a configuration, so parsing touches none, and one wrong item discards
 * the whole text. A seed draws the hidden errors anew, so it is applied before the steps that set
 * single errors. FormatOptions writes its items in an order that can be replayed to the same
 * configuration.
 */
#include "Options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace vireo::sim {

namespace {

constexpr double DEFAULT_FREQUENCY = 20e3;
constexpr double DEFAULT_A_AMPLITUDE = 4.0;
constexpr double DEFAULT_EXTERNAL_AMPLITUDE = 1.0;
// Hidden errors of a seeded unit: well inside what the trims can correct.
constexpr double MAX_DRAWN_OFFSET_COUNTS = 8.0;
constexpr double MAX_DRAWN_GAIN_PERCENT = 3.0;

struct SiPrefix {
    char letter;
    double factor;
    int exponent;  // of ten
};
// Kept in ascending order, because LimitText walks it from the back to find the largest fitting
// prefix first. The letters are case-sensitive: m is a thousandth and M a million.
constexpr SiPrefix SI_PREFIXES[] = {{'p', 1e-12, -12}, {'n', 1e-9, -9}, {'u', 1e-6, -6}, {'m', 1e-3, -3},
                                    {'k', 1e3, 3},     {'M', 1e6, 6},   {'G', 1e9, 9}};
// Beyond any exponent a double can reach, however a prefix moves it.
constexpr long MAX_EXPONENT = 100'000;

// The order has to follow the Probe enumerators, since FormatOptions uses the enumerator's value
// as the index here.
constexpr std::array<std::pair<std::string_view, Probe>, 3> PROBE_NAMES = {{
    {"gen", Probe::Generator},
    {"cal", Probe::CalPin},
    {"gnd", Probe::Ground},
}};
// A name's position is the input number that indexes signals and probes; the leading CHANNEL_COUNT
// entries also serve as channel names.
constexpr std::array<std::string_view, INPUT_COUNT> INPUT_NAMES = {"a", "b", "ext"};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// True for a plain decimal number: an optional sign, digits with an optional point, an optional
// exponent. No hexadecimal, no "inf" or "nan": what the options accept, they also give back.
bool IsDecimal(std::string_view text) {
    size_t i = 0;
    auto digits = [&] {
        size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point will do: "5." and ".5" pass, while a lone sign or point
    // does not.
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// A decimal number with an optional SI prefix letter: "20k", "500m", "1.5", "-2". Only finite
// numbers that are 0 or of full precision (no subnormal number), so that every value formats and
// reads back as itself.
std::optional<double> ParseNumber(std::string_view text) {
    std::string digits(text);
    if (digits.empty()) return std::nullopt;
    int prefixExponent = 0;
    for (const SiPrefix& prefix : SI_PREFIXES) {
        if (digits.back() == prefix.letter) {
            prefixExponent = prefix.exponent;
            digits.pop_back();
            break;
        }
    }
    if (!IsDecimal(digits)) return std::nullopt;
    if (prefixExponent != 0) {
        // The prefix joins the decimal exponent, so that "20u" reads as the number nearest to
        // 20e-6, as "2e-05" does, and not as 20 times the number nearest to 1e-6.
        long exponent = 0;
        // For "1.5e3k" the exponent 3 is read and cut off, and 3 + 3 gives "1.5e6"; "20u" has none
        // and becomes "20e-6". strtol saturates on an enormous exponent, and the clamp then keeps
        // the sum from overflowing.
        size_t e = digits.find_first_of("eE");
        if (e != std::string::npos) {
            exponent =
                std::clamp(std::strtol(digits.c_str() + e + 1, nullptr, 10), -MAX_EXPONENT, MAX_EXPONENT);
            digits.resize(e);
        }
        digits += "e" + std::to_string(exponent + prefixExponent);
    }
    // strtol above may have left an error behind, and strtod does not clear errno itself.
    errno = 0;
    double value = std::strtod(digits.c_str(), nullptr);
    // An overflow such as 1e999 is caught by errno. The comparison with DBL_MIN finds subnormal
    // results even where the library leaves errno alone, and lets a plain 0 through.
    if (errno != 0 || !std::isfinite(value) || (value != 0.0 && std::fabs(value) < DBL_MIN))
        return std::nullopt;
    return value;
}

// A number within the range.
std::optional<double> ParseNumberIn(std::string_view text, OptionRange range) {
    std::optional<double> value = ParseNumber(text);
    if (!value || *value < range.low || *value > range.high) return std::nullopt;
    return value;
}

// A limit as a user writes it: with an SI prefix only where plain digits would be long.
std::string LimitText(double value) {
    double size = std::fabs(value);
    // A limit of 1e9 comes out as "1G" and 1e-6 as "1u", while 1000 and 0.001 stay plain. The size
    // picks the prefix but the signed value is divided, so a negative limit keeps its sign.
    if (size != 0.0 && (size < 1e-3 || size >= 1e6)) {
        // The largest prefix that leaves a whole part.
        for (auto prefix = std::rbegin(SI_PREFIXES); prefix != std::rend(SI_PREFIXES); ++prefix) {
            if (size / prefix->factor >= 1.0) return FormatNumber(value / prefix->factor) + prefix->letter;
        }
    }
    return FormatNumber(value);
}

std::string Expected(std::string_view quantity, OptionRange range) {
    return "expected " + std::string(quantity) + " from " + LimitText(range.low) + " to " +
           LimitText(range.high);
}

// A whole number within [0, high].
std::optional<int64_t> ParseCount(std::string_view text, int64_t high) {
    // Going through ParseNumber lets "10k" and "1.5k" stand for 10000 and 1500, while "1.5" is
    // refused. The largest limit used, MAX_SEED, is 1e15 and so below 2^53, which means a double
    // holds each whole number up to it exactly.
    std::optional<double> value = ParseNumber(text);
    if (!value || *value < 0 || *value != std::floor(*value) || *value > static_cast<double>(high))
        return std::nullopt;
    return static_cast<int64_t>(*value);
}

std::optional<bool> ParseSwitch(std::string_view text) {
    if (text == "1" || text == "on" || text == "yes") return true;
    if (text == "0" || text == "off" || text == "no") return false;
    return std::nullopt;
}

std::optional<int> InputNamed(std::string_view name) {
    for (int input = 0; input < INPUT_COUNT; ++input) {
        if (INPUT_NAMES[input] == name) return input;
    }
    return std::nullopt;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Checks items one at a time and records them in the caller's list, which has to outlive the
// parser. The steps hold copies of the parsed values and not views of the text, because they may
// run after the text is gone.
class Parser {
public:
    explicit Parser(OptionList& list) : list_(list) {}

    // Adds the item `key=value` (or a bare `key`) to the list; false with `error` set when wrong.
    bool Item(std::string_view key, std::optional<std::string_view> value, std::string& error) {
        // A bare key and an empty value both give empty text. The switches look at value itself to
        // tell them apart, so "ideal" means on but "ideal=" is an error.
        std::string_view text = value.value_or("");
        // Gives false, so that a caller can report and leave in one statement. For a.duty=200 the
        // message reads: option 'a.duty=200': expected percent from 1 to 99.
        auto bad = [&](const std::string& expected) {
            error = "option '" + std::string(key) + (value ? "=" + std::string(text) : "") + "': " + expected;
            return false;
        };
        // Without a dot, substr gets npos and the whole key is the name. So "a=sine" goes to
        // WaveformItem, and "a.freq=20k" to InputItem with the field "freq".
        size_t dot = key.find('.');
        if (std::optional<int> input = InputNamed(key.substr(0, dot))) {
            return dot == std::string_view::npos ? WaveformItem(*input, text, bad)
                                                 : InputItem(*input, key.substr(dot + 1), text, bad);
        }
        if (key == "seed") {
            std::optional<int64_t> seed = ParseCount(text, MAX_SEED);
            if (!seed) return bad("expected a whole number from 0 to " + std::to_string(MAX_SEED));
            // Held apart from the steps, as drawing the errors in place would wipe out errors set
            // by earlier items. With several seeds the last one counts.
            list_.seed = static_cast<uint64_t>(*seed);
            return true;
        }
        if (key == "unitnoise") {
            std::optional<double> counts = ParseNumberIn(text, UNIT_NOISE_RANGE);
            if (!counts) return bad(Expected("counts", UNIT_NOISE_RANGE));
            Add([v = *counts](UnitConfig& c) { c.unitNoise = v; });
            return true;
        }
        if (key == "ideal") {
            std::optional<bool> on = value ? ParseSwitch(text) : true;
            if (!on) return bad("expected 1 or 0");
            // Position matters: "ideal,a.gainerr=2" ends with 2 % on channel A, the reverse order
            // with 0. Switching it off adds no step and brings no earlier errors back.
            if (*on) {
                Add([](UnitConfig& c) {
                    c.errors = {};
                    c.unitNoise = 0.0;
                });
            }
            return true;
        }
        if (key == "absent" || key == "off") {
            std::optional<bool> on = value ? ParseSwitch(text) : true;
            if (!on) return bad("expected 1 or 0");
            bool absent = key == "absent";
            Add([absent, v = *on](UnitConfig& c) { (absent ? c.faults.absent : c.faults.unpowered) = v; });
            return true;
        }
        if (key == "hang") {
            // A hang has no field in UnitConfig, so it goes into the list and not into a step.
            // Each branch undoes the other's member, so the later item decides: "hang=5,hang=off"
            // ends with no count and clearsHang set.
            if (text == "off" || text == "no") {
                list_.clearsHang = true;
                list_.hangAfter.reset();
                return true;
            }
            std::optional<int64_t> commands = ParseCount(text, MAX_HANG_COMMANDS);
            if (!commands)
                return bad("expected a number of commands from 0 to " + std::to_string(MAX_HANG_COMMANDS) +
                           ", or 'off'");
            list_.hangAfter = static_cast<int>(*commands);
            list_.clearsHang = false;
            return true;
        }
        if (key == "garbage") {
            std::optional<double> share = ParseNumberIn(text, GARBAGE_RANGE);
            if (!share) return bad(Expected("a share", GARBAGE_RANGE));
            Add([v = *share](UnitConfig& c) { c.faults.garbage = v; });
            return true;
        }
        if (key == "slow") {
            std::optional<int64_t> passes = ParseCount(text, MAX_SLOW_PASSES);
            if (!passes)
                return bad("expected a number of passes from 0 to " + std::to_string(MAX_SLOW_PASSES));
            Add([v = static_cast<int>(*passes)](UnitConfig& c) { c.faults.slowPasses = v; });
            return true;
        }
        // This clears the hang as well as the configuration's faults, and later items can set them
        // again: "faults=none,slow=3" leaves just the 3 slow passes.
        if (key == "faults") {
            if (text != "none") return bad("expected 'none'");
            Add([](UnitConfig& c) { c.faults = Faults{}; });
            list_.clearsHang = true;
            list_.hangAfter.reset();
            return true;
        }
        return bad("unknown option");
    }

private:
    void Add(std::function<void(UnitConfig&)> step) { list_.steps.push_back(std::move(step)); }

    template <typename Bad>
    bool WaveformItem(int input, std::string_view text, Bad& bad) {
        std::optional<Waveform> waveform = WaveformNamed(Lower(text));
        if (!waveform) return bad("expected sine, square, triangle, dc, noise or cal");
        // SetWaveform is used and not a plain assignment because "cal" brings its own parameters,
        // so an item such as a.freq belongs after the waveform.
        Add([input, w = *waveform](UnitConfig& c) { SetWaveform(c.signals[input], w); });
        list_.touchesSignals = true;
        return true;
    }

    template <typename Bad>
    bool InputItem(int input, std::string_view field, std::string_view text, Bad& bad) {
        if (field == "probe") {
            std::string name = Lower(text);
            for (const auto& [probeName, probe] : PROBE_NAMES) {
                if (probeName != name) continue;
                Add([input, p = probe](UnitConfig& c) { c.probes[input] = p; });
                list_.touchesSignals = true;
                return true;
            }
            return bad("expected gen (the signal generator), cal (the calibration pin) or gnd (ground)");
        }
        if (field == "offseterr" || field == "gainerr") {
            if (input == EXTERNAL_INPUT) return bad("the external input has no unit errors");
            bool offset = field == "offseterr";
            OptionRange range = offset ? OFFSET_ERROR_RANGE : GAIN_ERROR_RANGE;
            std::optional<double> number = ParseNumberIn(text, range);
            if (!number) return bad(Expected(offset ? "counts" : "percent", range));
            Add([input, offset, v = *number](UnitConfig& c) {
                (offset ? c.errors[input].offsetCounts : c.errors[input].gainPercent) = v;
            });
            return true;
        }
        // The pointer to member lets one path look up, check and store all these numbers. A new
        // one needs a row in FIELDS, and a line in FormatOptions to survive a round trip.
        struct Field {
            std::string_view name;
            double Signal::*member;
            const char* quantity;
            OptionRange range;
        };
        static constexpr Field FIELDS[] = {
            {"freq", &Signal::frequency, "a frequency in hertz", FREQUENCY_RANGE},
            {"amp", &Signal::amplitude, "volts", AMPLITUDE_RANGE},
            {"offset", &Signal::offset, "volts", OFFSET_RANGE},
            {"noise", &Signal::noise, "volts", NOISE_RANGE},
            {"phase", &Signal::phase, "degrees", PHASE_RANGE},
            {"duty", &Signal::duty, "percent", DUTY_RANGE},
            {"rise", &Signal::rise, "seconds", RISE_RANGE},
        };
        const Field* found = std::find_if(std::begin(FIELDS), std::end(FIELDS),
                                          [field](const Field& f) { return f.name == field; });
        if (found == std::end(FIELDS)) return bad("unknown option");
        std::optional<double> number = ParseNumberIn(text, found->range);
        if (!number) return bad(Expected(found->quantity, found->range));
        double Signal::*member = found->member;
        double v = *number;
        Add([input, member, v](UnitConfig& c) { c.signals[input].*member = v; });
        list_.touchesSignals = true;
        return true;
    }

    OptionList& list_;
};

}  // namespace

UnitConfig DefaultConfig() {
    UnitConfig config;
    Signal& a = config.signals[CHANNEL_A];
    a.waveform = Waveform::Sine;
    a.frequency = DEFAULT_FREQUENCY;
    a.amplitude = DEFAULT_A_AMPLITUDE;
    SetWaveform(config.signals[CHANNEL_B], Waveform::Cal);
    Signal& external = config.signals[EXTERNAL_INPUT];
    external.waveform = Waveform::Square;
    external.frequency = DEFAULT_FREQUENCY;
    external.amplitude = DEFAULT_EXTERNAL_AMPLITUDE;
    config.unitNoise = DEFAULT_UNIT_NOISE;
    config.seed = DEFAULT_SEED;
    DrawUnitErrors(config);
    return config;
}

void DrawUnitErrors(UnitConfig& config) {
    // The errors have a random stream of their own. The draws run offset then gain, channel by
    // channel; changing that order or adding a draw between them would give existing seeds other
    // errors.
    Random random(StreamSeed(config.seed, RandomStream::UnitErrors));
    for (UnitErrors& errors : config.errors) {
        errors.offsetCounts = random.Uniform(-MAX_DRAWN_OFFSET_COUNTS, MAX_DRAWN_OFFSET_COUNTS);
        errors.gainPercent = random.Uniform(-MAX_DRAWN_GAIN_PERCENT, MAX_DRAWN_GAIN_PERCENT);
    }
}

Signal InputSignal(const UnitConfig& config, int input) {
    Signal signal;
    switch (config.probes[input]) {
        case Probe::Generator: return config.signals[input];
        case Probe::CalPin: SetWaveform(signal, Waveform::Cal); return signal;
        case Probe::Ground:
            signal.waveform = Waveform::Dc;
            signal.amplitude = 0.0;
            signal.offset = 0.0;
            return signal;
    }
    return config.signals[input];
}

std::optional<OptionList> ParseOptions(std::string_view text, std::string& error) {
    OptionList list;
    Parser parser(list);
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty()) continue;
        size_t equals = item.find('=');
        // The key is lowered but the value is not, because the case of a prefix letter carries
        // meaning: 1m and 1M differ by a factor of 1e9.
        std::string key = Lower(Trim(item.substr(0, equals)));
        std::optional<std::string_view> value;
        if (equals != std::string_view::npos) value = Trim(item.substr(equals + 1));
        if (!parser.Item(key, value, error)) return std::nullopt;
    }
    return list;
}

void ApplyOptions(const OptionList& options, UnitConfig& config) {
    // For "a.offseterr=3,seed=7" the draw comes first and the 3 then replaces channel A's offset,
    // the other errors staying as drawn. hangAfter and clearsHang are not acted on here; the
    // caller has to read them.
    if (options.seed) {
        config.seed = *options.seed;
        DrawUnitErrors(config);
    }
    for (const auto& step : options.steps) step(config);
}

std::string FormatNumber(double value) {
    // The shortest form of a double has at most 24 characters, so 32 suffice. Large values come
    // out like 1e+09, which ParseNumber reads as well.
    std::array<char, 32> text{};
    auto [end, failed] = std::to_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc()) return "0";
    return std::string(text.data(), end);
}

std::string FormatOptions(const UnitConfig& config) {
    std::string text = "seed=" + std::to_string(config.seed);
    auto add = [&text](std::string_view key, const std::string& value) {
        text += ',';
        text += key;
        text += '=';
        text += value;
    };
    // Applying the seed draws new errors, so both errors of each channel are written out too and
    // replace the drawn ones. This keeps errors that were set by hand.
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        std::string name(INPUT_NAMES[channel]);
        add(name + ".offseterr", FormatNumber(config.errors[channel].offsetCounts));
        add(name + ".gainerr", FormatNumber(config.errors[channel].gainPercent));
    }
    add("unitnoise", FormatNumber(config.unitNoise));
    for (int input = 0; input < INPUT_COUNT; ++input) {
        const Signal& signal = config.signals[input];
        std::string name(INPUT_NAMES[input]);
        // The waveform before its parameters: "cal" sets them.
        add(name, std::string(WaveformName(signal.waveform)));
        add(name + ".freq", FormatNumber(signal.frequency));
        add(name + ".amp", FormatNumber(signal.amplitude));
        add(name + ".offset", FormatNumber(signal.offset));
        add(name + ".noise", FormatNumber(signal.noise));
        add(name + ".phase", FormatNumber(signal.phase));
        add(name + ".duty", FormatNumber(signal.duty));
        add(name + ".rise", FormatNumber(signal.rise));
        add(name + ".probe", std::string(PROBE_NAMES[static_cast<size_t>(config.probes[input])].first));
    }
    // The faults are written even at their defaults, so that applying the text also switches off a
    // fault the target has.
    add("absent", config.faults.absent ? "1" : "0");
    add("off", config.faults.unpowered ? "1" : "0");
    add("garbage", FormatNumber(config.faults.garbage));
    add("slow", std::to_string(config.faults.slowPasses));
    return text;
}

}  // namespace vireo::sim
