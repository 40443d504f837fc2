#include "Scpi.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vireo::scpi {

namespace {

constexpr size_t MAX_CONTEXT = 40;
constexpr size_t MAX_SUFFIX_DIGITS = 6;

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsUpper(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Upper(word[i]) != upper[i]) return false;
    return true;
}

// Splits `text` at `separator` outside quoted strings; false when a quote is left open.
bool SplitOutsideQuotes(std::string_view text, char separator, std::vector<std::string_view>& parts) {
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return quote == 0;
}

// A header's mnemonics: letters first, then letters, digits or '_'.
bool ValidMnemonic(std::string_view word) {
    if (word.empty() || !IsLetter(word.front())) return false;
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

Unit ParseUnit(std::string_view text) {
    Unit unit;
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    std::string_view header = text.substr(0, end);
    unit.header = std::string(header.substr(0, std::min(header.size(), MAX_CONTEXT)));
    const std::string_view rest = Trim(text.substr(end));
    if (!rest.empty()) {
        std::vector<std::string_view> parts;
        SplitOutsideQuotes(rest, ',', parts);
        for (std::string_view part : parts) {
            part = Trim(part);
            if (part.empty()) unit.error = COMMAND_ERROR;  // "a,,b" or a trailing comma
            unit.parameters.emplace_back(part);
        }
    }
    if (!header.empty() && header.back() == '?') {
        unit.query = true;
        header.remove_suffix(1);
    }
    if (!header.empty() && header.front() == '*') {
        unit.common = true;
        header.remove_prefix(1);
        if (!ValidMnemonic(header)) unit.error = COMMAND_ERROR;
        unit.mnemonics.emplace_back(header);
        return unit;
    }
    if (!header.empty() && header.front() == ':') {
        unit.rooted = true;
        header.remove_prefix(1);
    }
    std::vector<std::string_view> words;
    SplitOutsideQuotes(header, ':', words);
    for (std::string_view word : words) {
        if (!ValidMnemonic(word)) unit.error = COMMAND_ERROR;
        unit.mnemonics.emplace_back(word);
    }
    return unit;
}

}  // namespace

const char* ErrorText(int error) {
    switch (error) {
        case NO_ERROR: return "No error";
        case COMMAND_ERROR: return "Command error";
        case DATA_TYPE_ERROR: return "Data type error";
        case PARAMETER_NOT_ALLOWED: return "Parameter not allowed";
        case MISSING_PARAMETER: return "Missing parameter";
        case UNDEFINED_HEADER: return "Undefined header";
        case HEADER_SUFFIX_OUT_OF_RANGE: return "Header suffix out of range";
        case INVALID_SUFFIX: return "Invalid suffix";
        case EXECUTION_ERROR: return "Execution error";
        case SETTINGS_CONFLICT: return "Settings conflict";
        case DATA_OUT_OF_RANGE: return "Data out of range";
        case ILLEGAL_PARAMETER_VALUE: return "Illegal parameter value";
        case DATA_STALE: return "Data corrupt or stale";
        case QUEUE_OVERFLOW: return "Queue overflow";
        default: return "Error";
    }
}

std::vector<Unit> SplitLine(std::string_view line) {
    std::vector<Unit> units;
    std::vector<std::string_view> texts;
    const bool closed = SplitOutsideQuotes(line, ';', texts);
    for (std::string_view text : texts) {
        text = Trim(text);
        if (text.empty()) continue;
        units.push_back(ParseUnit(text));
    }
    // A quote left open swallows the rest of the line: its unit cannot be taken as written.
    if (!closed && !units.empty()) units.back().error = COMMAND_ERROR;
    return units;
}

Pattern CompilePattern(std::string_view text) {
    Pattern pattern;
    if (!text.empty() && text.back() == '?') {
        pattern.query = true;
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '*') {
        pattern.common = true;
        text.remove_prefix(1);
    }
    size_t i = 0;
    while (i < text.size()) {
        Node node;
        if (text[i] == '[') {
            node.optional = true;
            ++i;
        }
        if (i < text.size() && text[i] == ':') ++i;
        while (i < text.size() && IsLetter(text[i])) {
            if (text[i] >= 'A' && text[i] <= 'Z') node.shortForm += text[i];
            node.longForm += Upper(text[i]);
            ++i;
        }
        if (i < text.size() && text[i] == '#') {
            node.suffix = true;
            ++i;
        }
        if (i < text.size() && text[i] == ']') ++i;
        // Anything else in a pattern is a fault of the table: skipped, so that the loop ends.
        if (node.longForm.empty() && !node.suffix && i < text.size()) {
            ++i;
            continue;
        }
        pattern.nodes.push_back(node);
    }
    return pattern;
}

bool MatchesNode(const Node& node, std::string_view word, int32_t& suffix) {
    size_t letters = word.size();
    while (letters > 0 && IsDigit(word[letters - 1])) --letters;
    const std::string_view digits = word.substr(letters);
    const std::string_view name = word.substr(0, letters);
    if (!EqualsUpper(name, node.shortForm) && !EqualsUpper(name, node.longForm)) return false;
    if (!node.suffix) return digits.empty();
    suffix = 1;
    if (digits.empty()) return true;
    if (digits.size() > MAX_SUFFIX_DIGITS) {
        suffix = -1;  // matched, but no suffix the instrument has
        return true;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), suffix);
    return true;
}

namespace {

bool MatchFrom(const std::vector<Node>& nodes, size_t n, const std::vector<std::string>& words, size_t w,
               std::vector<int32_t>& suffixes) {
    if (n == nodes.size()) return w == words.size();
    const Node& node = nodes[n];
    int32_t suffix = 0;
    if (w < words.size() && MatchesNode(node, words[w], suffix)) {
        const size_t held = suffixes.size();
        if (node.suffix) suffixes.push_back(suffix);
        if (MatchFrom(nodes, n + 1, words, w + 1, suffixes)) return true;
        suffixes.resize(held);
    }
    return node.optional && MatchFrom(nodes, n + 1, words, w, suffixes);
}

}  // namespace

bool MatchPattern(const Pattern& pattern, const std::vector<std::string>& mnemonics,
                  std::vector<int32_t>& suffixes) {
    suffixes.clear();
    return MatchFrom(pattern.nodes, 0, mnemonics, 0, suffixes);
}

int ParseNumber(std::string_view text, NumberUnit unit, double& value) {
    text = Trim(text);
    size_t end = 0;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const size_t mantissaStart = end;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end < text.size() && text[end] == '.') ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const std::string_view mantissa = text.substr(mantissaStart, end - mantissaStart);
    if (mantissa.empty() || mantissa == ".") return DATA_TYPE_ERROR;
    // An exponent: 'E', an optional sign and at least one digit (else the E begins a suffix).
    if (end < text.size() && Upper(text[end]) == 'E') {
        size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && IsDigit(text[e])) {
            while (e < text.size() && IsDigit(text[e])) ++e;
            end = e;
        }
    }
    std::string number(text.substr(0, end));
    if (!number.empty() && number.front() == '+') number.erase(0, 1);
    double parsed = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() || !std::isfinite(parsed))
        return DATA_TYPE_ERROR;
    std::string_view suffix = Trim(text.substr(end));
    if (!suffix.empty()) {
        const char* base = unit == NumberUnit::Seconds ? "S" : unit == NumberUnit::Volts ? "V" : nullptr;
        if (!base) return INVALID_SUFFIX;
        double multiplier = 1.0;
        if (!EqualsUpper(suffix, base)) {
            if (suffix.size() != 2 || Upper(suffix[1]) != base[0]) return INVALID_SUFFIX;
            switch (Upper(suffix[0])) {
                case 'K': multiplier = 1e3; break;
                case 'M': multiplier = 1e-3; break;  // SCPI's M is milli
                case 'U': multiplier = 1e-6; break;
                case 'N': multiplier = 1e-9; break;
                case 'P': multiplier = 1e-12; break;
                default: return INVALID_SUFFIX;
            }
        }
        parsed *= multiplier;
    }
    value = parsed;
    return NO_ERROR;
}

std::vector<Node> Choices(std::initializer_list<const char*> forms) {
    std::vector<Node> nodes;
    for (const char* form : forms) nodes.push_back(CompilePattern(form).nodes.front());
    return nodes;
}

int MatchKeyword(std::string_view text, const std::vector<Node>& choices, int32_t& suffix) {
    text = Trim(text);
    for (size_t i = 0; i < choices.size(); ++i)
        if (MatchesNode(choices[i], text, suffix)) return static_cast<int>(i);
    return -1;
}

int ParseBoolean(std::string_view text, bool& value) {
    text = Trim(text);
    if (EqualsUpper(text, "ON") || text == "1") {
        value = true;
        return NO_ERROR;
    }
    if (EqualsUpper(text, "OFF") || text == "0") {
        value = false;
        return NO_ERROR;
    }
    return ILLEGAL_PARAMETER_VALUE;
}

std::string Nr3(double value) {
    // Not printf: the program runs in the user's locale, whose decimal separator may be a comma.
    constexpr int DIGITS_AFTER_POINT = 6;
    char text[40];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, DIGITS_AFTER_POINT);
    std::string reply(text, result.ptr);
    for (char& c : reply) c = Upper(c);  // 1.000000E-05; INF and NAN as printf's %E writes them
    return reply;
}

std::string ErrorEntry(int error, std::string_view context) {
    std::string entry = std::to_string(error) + ",\"" + ErrorText(error);
    if (!context.empty()) {
        entry += ';';
        for (char c : context.substr(0, std::min(context.size(), MAX_CONTEXT)))
            entry += (c >= ' ' && c <= '~' && c != '"') ? c : '?';
    }
    return entry + "\"";
}

std::string DefiniteBlock(std::string_view bytes) {
    const std::string count = std::to_string(bytes.size());
    std::string block = "#" + std::to_string(count.size()) + count;
    block.append(bytes);
    return block;
}

}  // namespace vireo::scpi
