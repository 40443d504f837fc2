#include "CaptureOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "acquisition/InstrumentState.h"

namespace vireo::capture {

namespace {

// The seconds per division of TIME A's rows, as the panel's labels say them.
constexpr std::array<double, TIMEBASE_COUNT> SECONDS_PER_DIV = {
    5e-9, 1e-8, 2e-8, 5e-8, 1e-7, 2e-7, 5e-7, 1e-6, 2e-6, 5e-6, 1e-5, 2e-5,
    5e-5, 1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 5e-2, 0.1,  0.2,
    0.5,  1,    2,    5,    10,   30,   60,   120,  300,  600,  1800, 3600};
constexpr std::array<double, VOLTS_DIV_COUNT> VOLTS_PER_DIV_1X = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5};
// A written value this close to a step is that step (a decimal such as 0.1 is not exact in binary).
constexpr double SAME_STEP = 1e-6;
constexpr int32_t PROBE_1X = 1, PROBE_10X = 10;
// Position and trigger level in divisions from the centre line, 32 counts each.
constexpr double COUNTS_PER_DIV = COUNTS_PER_DIVISION;
constexpr int64_t MOST_CAPTURES = int64_t{1} << 40;
constexpr double LONGEST_DURATION = 100.0 * 365 * 24 * 3600;  // a hundred years

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// A decimal number at the start of `text` (C locale: "." whatever the user's locale); the rest in
// `unit`. False when there is no number or it is not finite.
bool LeadingNumber(const std::string& text, double& value, std::string& unit) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
    const auto [stop, problem] = std::from_chars(begin, end, value);
    if (problem != std::errc() || !std::isfinite(value)) return false;
    unit.assign(stop, end);
    return true;
}

// A number with a unit out of `units` (lower-case names, the factor each stands for); no unit is
// the factor `plain`. False for text that is not a number or names another unit.
struct UnitFactor {
    const char* name;
    double factor;
};
template <size_t N>
bool NumberInUnits(const std::string& text, const std::array<UnitFactor, N>& units, double plain,
                   double& value) {
    std::string unit;
    if (!LeadingNumber(text, value, unit)) return false;
    unit = Lower(unit);
    if (unit.empty()) {
        value *= plain;
        return true;
    }
    for (const UnitFactor& u : units) {
        if (unit == u.name) {
            value *= u.factor;
            return true;
        }
    }
    return false;
}

// The index of the step nearest to `value` on a logarithmic scale; -1 outside the table (beyond
// its first or last step by more than rounding). `exact` tells whether it is that step.
template <size_t N>
int32_t NearestStep(const std::array<double, N>& steps, double value, bool& exact) {
    exact = false;
    if (!(value > 0.0)) return -1;
    if (value < steps.front() * (1 - SAME_STEP) || value > steps.back() * (1 + SAME_STEP)) return -1;
    int32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < N; ++i) {
        const double distance = std::fabs(std::log(value / steps[i]));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
    }
    exact = bestDistance < SAME_STEP;
    return best;
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// A level in divisions from the centre ("1.5", "-2") as the 0..254 scale of positions and the
// trigger level.
bool ParseLevel(const std::string& text, const char* what, int32_t& level, std::string& error) {
    double divisions = 0.0;
    std::string rest;
    if (!LeadingNumber(text, divisions, rest) || !(rest.empty() || Lower(rest) == "div")) {
        error = std::string(what) + " wants divisions from the centre line, such as 1.5 or -2, not " +
                Quote(text);
        return false;
    }
    const double counts = CENTRE_LEVEL + std::nearbyint(divisions * COUNTS_PER_DIV);
    if (counts < 0 || counts > MAX_LEVEL) {
        char range[64];
        std::snprintf(range, sizeof range, "%.2f to %.2f", -CENTRE_LEVEL / COUNTS_PER_DIV,
                      (MAX_LEVEL - CENTRE_LEVEL) / COUNTS_PER_DIV);
        error = std::string(what) + " " + Quote(text) + " is off the screen: " + range + " divisions";
        return false;
    }
    level = static_cast<int32_t>(counts);
    return true;
}

bool ParseCoupling(const std::string& word, int32_t& coupling) {
    const std::string w = Lower(word);
    if (w == "dc")
        coupling = COUPLING_DC;
    else if (w == "ac")
        coupling = COUPLING_AC;
    else if (w == "gnd" || w == "ground")
        coupling = COUPLING_GND;
    else
        return false;
    return true;
}

struct ChannelText {
    std::string option;  // "--ch1"
    std::string text;
};

// "--ch1 1V,DC,pos=0.5", "--ch1 off", "--ch1 on,AC". The volts need the probe factor, so channels
// are read once every argument is known.
bool ParseChannel(const ChannelText& given, int32_t probeFactor, ChannelOptions& channel,
                  CaptureOptions& options, std::string& error) {
    const std::vector<std::string> items = SplitCommas(given.text);
    const std::string first = Lower(items.front());
    if (items.size() == 1 && first == "off") {
        channel.on = false;
        return true;
    }
    channel.on = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string item = Lower(items[i]);
        int32_t coupling = 0;
        if (i == 0 && item == "on") continue;
        if (ParseCoupling(item, coupling)) {
            channel.coupling = coupling;
        } else if (item.starts_with("pos=")) {
            int32_t position = 0;
            if (!ParseLevel(items[i].substr(4), (given.option + " pos=").c_str(), position, error))
                return false;
            channel.position = position;
        } else if (i == 0) {
            int32_t index = 0;
            std::string note;
            if (!ParseVoltsDiv(items[i], probeFactor, index, note, error)) {
                error = given.option + ": " + error;
                return false;
            }
            if (!note.empty()) options.notes.push_back(given.option + ": " + note);
            channel.voltsDiv = index;
        } else {
            error = given.option + " " + Quote(given.text) + ": " + Quote(items[i]) +
                    " is neither a coupling (DC, AC, GND) nor pos=DIVISIONS";
            return false;
        }
    }
    return true;
}

// "--trigger ch1,rising,normal": source, slope, mode and coupling in any order, and level=DIVISIONS.
bool ParseTrigger(const std::string& text, CaptureOptions& options, std::string& error) {
    for (const std::string& original : SplitCommas(text)) {
        const std::string item = Lower(original);
        if (item == "ch1" || item == "a")
            options.triggerSource = SOURCE_CH1;
        else if (item == "ch2" || item == "b")
            options.triggerSource = SOURCE_CH2;
        else if (item == "ext")
            options.triggerSource = SOURCE_EXT;
        else if (item == "rising" || item == "positive" || item == "+")
            options.triggerSlope = 0;
        else if (item == "falling" || item == "negative" || item == "-")
            options.triggerSlope = 1;
        else if (item == "auto")
            options.triggerMode = TRIGGER_AUTO;
        else if (item == "normal" || item == "norm")
            options.triggerMode = TRIGGER_NORM;
        else if (item == "single")
            options.triggerMode = TRIGGER_SINGLE;
        else if (item == "ac")
            options.triggerCouple = TRIGCOUPLE_AC;
        else if (item == "tv-h" || item == "tvh")
            options.triggerCouple = TRIGCOUPLE_TVH;
        else if (item == "tv-v" || item == "tvv")
            options.triggerCouple = TRIGCOUPLE_TVV;
        else if (item.starts_with("level=")) {
            int32_t level = 0;
            if (!ParseLevel(original.substr(6), "--trigger level=", level, error)) return false;
            options.triggerLevel = level;
        } else {
            error = "--trigger " + Quote(text) + ": " + Quote(original) +
                    " is not a source (CH1, CH2, EXT), slope (rising, falling), mode (auto, normal, "
                    "single), coupling (AC, TV-H, TV-V) or level=DIVISIONS";
            return false;
        }
    }
    return true;
}

bool FormatOf(const std::string& path, OutputFormat& format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string extension = Lower(path.substr(dot));
    if (extension == ".csv")
        format = OutputFormat::Csv;
    else if (extension == ".vro")
        format = OutputFormat::Waveform;
    else if (extension == ".sr")
        format = OutputFormat::Sigrok;
    else if (extension == ".wav")
        format = OutputFormat::Wav;
    else
        return false;
    return true;
}

bool ParseCount(const std::string& text, int64_t& count) {
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, count);
    return problem == std::errc() && stop == end && count >= 1 && count <= MOST_CAPTURES;
}

}  // namespace

std::string VoltsLabel(int32_t index, int32_t probeFactor) {
    if (index < 0 || index >= VOLTS_DIV_COUNT) return "";
    return probeFactor == PROBE_1X ? VOLTS_LABELS_1X[static_cast<size_t>(index)]
                                   : VOLTS_LABELS_10X[static_cast<size_t>(index)];
}

bool ParseTimebase(const std::string& text, int32_t& index, std::string& note, std::string& error) {
    note.clear();
    const std::string lower = Lower(text);
    for (int32_t i = 0; i < TIMEBASE_COUNT; ++i) {
        if (lower == Lower(TIMEBASE_LABELS[static_cast<size_t>(i)])) {
            index = i;
            return true;
        }
    }
    static constexpr std::array<UnitFactor, 11> UNITS = {{{"ns", 1e-9},
                                                          {"us", 1e-6},
                                                          {"\xc2\xb5s", 1e-6},
                                                          {"ms", 1e-3},
                                                          {"s", 1},
                                                          {"sec", 1},
                                                          {"min", 60},
                                                          {"h", 3600},
                                                          {"hour", 3600},
                                                          {"s/div", 1},
                                                          {"ms/div", 1e-3}}};
    double seconds = 0.0;
    if (!NumberInUnits(text, UNITS, 1.0, seconds)) {
        std::string unit;
        double ignored = 0.0;
        if (LeadingNumber(text, ignored, unit) && Lower(unit) == "m")
            error = "timebase " + Quote(text) + ": say ms or min";
        else
            error = "timebase " + Quote(text) + " is not a time per division such as 1ms, 1mS, 0.001 or 2min";
        return false;
    }
    bool exact = false;
    const int32_t nearest = NearestStep(SECONDS_PER_DIV, seconds, exact);
    if (nearest < 0) {
        error = "timebase " + Quote(text) + " is outside the list, " + TIMEBASE_LABELS.front() + " to " +
                TIMEBASE_LABELS.back() + " per division";
        return false;
    }
    index = nearest;
    if (!exact)
        note = "timebase " + Quote(text) + " is between the list's steps: taking the nearest, " +
               TIMEBASE_LABELS[static_cast<size_t>(nearest)];
    return true;
}

bool ParseVoltsDiv(const std::string& text, int32_t probeFactor, int32_t& index, std::string& note,
                   std::string& error) {
    note.clear();
    static constexpr std::array<UnitFactor, 4> UNITS = {
        {{"v", 1}, {"mv", 1e-3}, {"v/div", 1}, {"mv/div", 1e-3}}};
    double volts = 0.0;
    if (!NumberInUnits(text, UNITS, 1.0, volts)) {
        error = "volts per division " + Quote(text) + " is not a voltage such as 1V, 100mV or 0.5";
        return false;
    }
    std::array<double, VOLTS_DIV_COUNT> steps = VOLTS_PER_DIV_1X;
    for (double& step : steps) step *= probeFactor;
    bool exact = false;
    const int32_t nearest = NearestStep(steps, volts, exact);
    if (nearest < 0) {
        error = "volts per division " + Quote(text) + " is outside the list" +
                (probeFactor == PROBE_1X ? "" : " for the 10:1 probe") + ", " + VoltsLabel(0, probeFactor) +
                " to " + VoltsLabel(VOLTS_DIV_COUNT - 1, probeFactor);
        return false;
    }
    index = nearest;
    if (!exact)
        note = "volts per division " + Quote(text) + " is between the list's steps: taking the nearest, " +
               VoltsLabel(nearest, probeFactor);
    return true;
}

bool ParseDuration(const std::string& text, double& seconds, std::string& error) {
    static constexpr std::array<UnitFactor, 9> UNITS = {{{"ms", 1e-3},
                                                         {"s", 1},
                                                         {"sec", 1},
                                                         {"m", 60},
                                                         {"min", 60},
                                                         {"h", 3600},
                                                         {"hour", 3600},
                                                         {"d", 86400},
                                                         {"day", 86400}}};
    const std::string wrong =
        "--duration " + Quote(text) + " is not a time such as 90, 90s, 10min, 2h or 1h30m";
    // One or more number-unit pairs ("1h30m"); a lone number is seconds.
    double total = 0.0;
    size_t at = 0;
    if (text.empty()) {
        error = wrong;
        return false;
    }
    while (at < text.size()) {
        size_t unitStart = at;
        while (unitStart < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[unitStart])) || text[unitStart] == '.'))
            ++unitStart;
        size_t unitEnd = unitStart;
        while (unitEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[unitEnd]))) ++unitEnd;
        if (unitStart == at || (unitEnd == unitStart && unitEnd != text.size())) {
            error = wrong;
            return false;
        }
        double part = 0.0;
        if (!NumberInUnits(text.substr(at, unitEnd - at), UNITS, 1.0, part)) {
            error = wrong;
            return false;
        }
        total += part;
        at = unitEnd;
    }
    if (!(total > 0.0) || total > LONGEST_DURATION) {
        error = "--duration " + Quote(text) + " must be more than 0 and at most a hundred years";
        return false;
    }
    seconds = total;
    return true;
}

bool ParseCommandLine(const std::vector<std::string>& arguments, CaptureOptions& options,
                      std::string& error) {
    options = CaptureOptions{};
    std::vector<ChannelText> channelTexts[2];
    int untilGiven = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        std::string value;
        auto takeValue = [&] {
            if (i + 1 >= arguments.size()) {
                error = arg + " needs a value";
                return false;
            }
            value = arguments[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--device") {
            if (!takeValue()) return false;
            if (value.empty()) {
                error = "--device needs a device name";
                return false;
            }
            options.device = value;
        } else if (arg == "--config") {
            if (!takeValue()) return false;
            options.config = value;
        } else if (arg == "--timebase") {
            if (!takeValue()) return false;
            int32_t index = 0;
            std::string note;
            if (!ParseTimebase(value, index, note, error)) return false;
            if (!note.empty()) options.notes.push_back(note);
            options.timebase = index;
        } else if (arg == "--ch1" || arg == "--ch2") {
            if (!takeValue()) return false;
            if (value.empty()) {
                error = arg + " needs a value such as 1V,DC or off";
                return false;
            }
            channelTexts[arg == "--ch1" ? 0 : 1].push_back({arg, value});
        } else if (arg == "--probe") {
            if (!takeValue()) return false;
            const std::string probe = Lower(value);
            if (probe == "1" || probe == "1x" || probe == "1:1")
                options.probeFactor = PROBE_1X;
            else if (probe == "10" || probe == "10x" || probe == "10:1")
                options.probeFactor = PROBE_10X;
            else {
                error = "--probe is 1 or 10 (1:1 or 10:1), not " + Quote(value);
                return false;
            }
        } else if (arg == "--trigger") {
            if (!takeValue()) return false;
            if (!ParseTrigger(value, options, error)) return false;
        } else if (arg == "--captures") {
            if (!takeValue()) return false;
            if (!ParseCount(value, options.captures)) {
                error = "--captures wants a whole number of captures from 1, not " + Quote(value);
                return false;
            }
            options.until = Until::Captures;
            ++untilGiven;
        } else if (arg == "--duration") {
            if (!takeValue()) return false;
            if (!ParseDuration(value, options.durationSeconds, error)) return false;
            options.until = Until::Duration;
            ++untilGiven;
        } else if (arg == "--continuous") {
            options.until = Until::Continuous;
            ++untilGiven;
        } else if (arg == "--output" || arg == "-o") {
            if (!takeValue()) return false;
            OutputFile output{value, OutputFormat::Csv};
            if (!FormatOf(value, output.format)) {
                error = "--output " + Quote(value) + ": the name must end in .csv, .vro, .sr or .wav";
                return false;
            }
            for (const OutputFile& other : options.outputs) {
                if (other.path == value) {
                    error = "--output " + Quote(value) + " is given twice";
                    return false;
                }
                if (other.format == output.format) {
                    error = "--output " + Quote(value) + ": only one file of each format";
                    return false;
                }
            }
            options.outputs.push_back(output);
        } else if (arg == "--measure") {
            options.measure = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else {
            error = arg.starts_with("-") ? "unknown option " + arg : "unexpected argument " + Quote(arg);
            return false;
        }
    }
    if (options.help || options.version) return true;

    const int32_t probe = options.probeFactor.value_or(PROBE_1X);
    for (int c = 0; c < 2; ++c)
        for (const ChannelText& text : channelTexts[c])
            if (!ParseChannel(text, probe, options.channels[c], options, error)) return false;

    if (untilGiven == 0) {
        error = "say how long to capture: --captures N, --duration TIME or --continuous";
        return false;
    }
    if (untilGiven > 1) {
        error = "give only one of --captures, --duration and --continuous";
        return false;
    }
    if (options.outputs.empty() && !options.measure) {
        error = "nothing to do: give --output FILE or --measure";
        return false;
    }
    // The default is CH.A on and CH.B off, as the panel starts.
    if (!options.channels[0].on.value_or(true) && !options.channels[1].on.value_or(false)) {
        error = "both channels are off: switch one on with --ch1 or --ch2";
        return false;
    }
    if (options.until == Until::Captures && options.timebase && IsRollTimebase(*options.timebase)) {
        error = std::string("--captures: at roll timebases (") + TIMEBASE_LABELS[FIRST_ROLL_TIMEBASE] +
                " and slower) the samples come one by one, not in captures; give --duration or --continuous";
        return false;
    }
    if (options.until == Until::Captures && options.triggerMode == TRIGGER_SINGLE && options.captures != 1) {
        error = "--trigger single takes one capture; --captures " + std::to_string(options.captures) +
                " asks for more";
        return false;
    }
    return true;
}

}  // namespace vireo::capture
