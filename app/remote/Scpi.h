// The SCPI language as a remote client writes it: a line of program message units separated by
// ';', each a header (common "*IDN?" or a path of mnemonics ":CHANnel1:SCALe") and parameters
// separated by ','. Mnemonics match in their short or long form, in any case; a node may carry a
// numeric suffix (CHANnel2). Nothing here knows the instrument: the command table is data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::scpi {

// The longest line a client may send (the newline not counted).
inline constexpr size_t MAX_LINE_BYTES = 65536;

// The standard SCPI error numbers the program reports.
enum Error : int {
    NO_ERROR = 0,
    COMMAND_ERROR = -100,
    DATA_TYPE_ERROR = -104,
    PARAMETER_NOT_ALLOWED = -108,
    MISSING_PARAMETER = -109,
    UNDEFINED_HEADER = -113,
    HEADER_SUFFIX_OUT_OF_RANGE = -114,
    INVALID_SUFFIX = -131,
    EXECUTION_ERROR = -200,
    SETTINGS_CONFLICT = -221,
    DATA_OUT_OF_RANGE = -222,
    ILLEGAL_PARAMETER_VALUE = -224,
    DATA_STALE = -230,
    QUEUE_OVERFLOW = -350,
};
// The standard text of an error number ("Undefined header").
const char* ErrorText(int error);

// One program message unit as written.
struct Unit {
    bool common = false;                  // "*IDN?"
    bool rooted = false;                  // the header began with ':'
    bool query = false;                   // the header ended with '?'
    std::vector<std::string> mnemonics;   // without ':' and '?' (a common header: "IDN")
    std::vector<std::string> parameters;  // trimmed; quoted strings keep their quotes
    int error = NO_ERROR;                 // a syntax fault found while splitting: the unit is not executed
    std::string header;                   // as written, for the error's context
};

// The units of one line (without its newline). Empty units are left out. Never fails: a
// malformed unit carries its error.
std::vector<Unit> SplitLine(std::string_view line);

// One node of a header pattern: "CHANnel#" is short form CHAN, long form CHANNEL, with a suffix.
struct Node {
    std::string shortForm, longForm;
    bool suffix = false;
    bool optional = false;  // written in brackets: "[:NEXT]"
};

// A compiled pattern such as ":SYSTem:ERRor[:NEXT]?" or "*IDN?".
struct Pattern {
    bool common = false;
    bool query = false;
    std::vector<Node> nodes;
};
Pattern CompilePattern(std::string_view text);

// True when `word` (any case) is the short or the long form of `node`; "CHAN" and "channel" match
// "CHANnel". A suffix node takes trailing digits into `suffix` (1 when none are written); a node
// without one takes none.
bool MatchesNode(const Node& node, std::string_view word, int32_t& suffix);

// Matches `mnemonics` against the nodes of `pattern`, skipping optional nodes as needed. On
// success `suffixes` holds the suffix of each suffix node matched, in order.
bool MatchPattern(const Pattern& pattern, const std::vector<std::string>& mnemonics,
                  std::vector<int32_t>& suffixes);

// The units a number may carry: none, seconds, volts.
enum class NumberUnit { None, Seconds, Volts };
// Parses a decimal number (NR1, NR2 or NR3) with an optional unit and SI prefix ("500us", "2 mV",
// "1E-3 S"). Returns NO_ERROR, DATA_TYPE_ERROR (not a number) or INVALID_SUFFIX.
int ParseNumber(std::string_view text, NumberUnit unit, double& value);

// A keyword parameter against a list of choices written as patterns' nodes ("POSitive",
// "CHANnel#"): the index of the choice, -1 when none matches. `suffix` as in MatchesNode.
int MatchKeyword(std::string_view text, const std::vector<Node>& choices, int32_t& suffix);
// Choices from their written forms: {"AUTO", "NORMal", "SINGle"}.
std::vector<Node> Choices(std::initializer_list<const char*> forms);

// ON, OFF, 1, 0 (any case); ILLEGAL_PARAMETER_VALUE for anything else.
int ParseBoolean(std::string_view text, bool& value);

// Replies: NR3 as "1.000000E-05"; the "no value" of a measurement; an error-queue entry.
std::string Nr3(double value);
inline constexpr const char* NO_VALUE_REPLY = "9.9E37";
// `context` is made safe to quote: printable ASCII without quotes, at most a few dozen characters.
std::string ErrorEntry(int error, std::string_view context);

// An IEEE 488.2 definite-length block: '#', the digit count, the byte count, the bytes.
std::string DefiniteBlock(std::string_view bytes);

}  // namespace vireo::scpi
