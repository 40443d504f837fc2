// The bench's side of the control channel, without the window: finding this user's running
// simulated instruments, setting their options, reading their status, and the command line that
// does the same for scripts.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ControlSocket.h"
#include "Options.h"

namespace vireo::simbench {

// A running unit's socket; `name` is "PID-N", the N-th unit its process opened.
struct UnitSocket {
    std::string name;
    std::string path;     // for messages
    std::string address;  // reaches the socket through the folder the bench opened
    int64_t pid = 0;
    std::shared_ptr<const sim::control::SocketFolder> folder;
};

// The sockets of this user's running units, ordered by process and unit. A socket that nobody
// listens on was left by a unit whose process ended, and is removed on the way. None, and `error`
// says why, when the socket folder is unusable.
std::optional<std::vector<UnitSocket>> FindUnits(std::string& error);

struct UnitStatus {
    std::string program;
    int64_t pid = 0;
    int unit = 0;
    bool hung = false;
    std::vector<std::pair<std::string, double>> statistics;  // in the unit's order
    std::string options;                                     // as the unit gave them
    sim::UnitConfig config;                                  // those options, read back

    double Statistic(std::string_view name) const;  // 0 for a name the unit did not give
};

// Reads a unit's reply to "status"; none, and `error` says why, when it is not one.
std::optional<UnitStatus> ParseStatus(std::string_view reply, std::string& error);

enum class Outcome {
    Done,
    Closed,  // the unit closed since it was found
    Failed,  // `error` says why: the unit's own reply for a wrong item, or what kept it from replying
};
// Asks a unit for its status.
Outcome QueryStatus(const UnitSocket& unit, UnitStatus& status, std::string& error);
// Applies `options` to a unit.
Outcome SetOptions(const UnitSocket& unit, std::string_view options, std::string& error);

// What a unit did per second between two of its statuses.
struct Rates {
    double captures = 0.0;
    double blocks = 0.0;
    double statusReads = 0.0;
};
// None when no time passed between them (or the later one is of a newer unit).
std::optional<Rates> RatesBetween(const UnitStatus& earlier, const UnitStatus& later);

// True when the arguments ask for the command line rather than the window.
bool IsCommandLine(const std::vector<std::string>& arguments);
// The command line: --set OPTIONS, --status, --wait SECONDS, --help; returns the exit status.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_REFUSED = 1;  // no unit running, a wrong item, a unit that did not answer
inline constexpr int EXIT_USAGE = 2;

}  // namespace vireo::simbench
