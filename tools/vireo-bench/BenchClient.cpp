/*
 * Finds the simulated instruments the current user has running, talks to them over their control
 * sockets and builds the scriptable command line on top of that. FindUnits scans the socket folder
 * and yields a UnitSocket for a socket that is listened on; QueryStatus and SetOptions pass one
 * request through Ask and turn the reply into an Outcome, with the reason in `error`. ParseStatus
 * makes a UnitStatus of the status text, and two of those give RatesBetween its figures.
 * RunCommandLine checks its arguments before it looks for units, then narrows the list and sends
 * the requests.
 */
#include "BenchClient.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <thread>
#include <tuple>

#include "ControlSocket.h"

namespace vireo::simbench {

namespace {

using sim::control::Exchanged;

// The last field of a status reply: what follows it, spaces included, belongs to the options.
constexpr std::string_view OPTIONS_KEY = "options=";
// The pause between two searches of the socket folder while --wait runs.
constexpr std::chrono::milliseconds WAIT_STEP{100};
constexpr double MAX_WAIT_SECONDS = 3600.0;

constexpr const char* USAGE =
    "usage: vireo-bench                    the bench window\n"
    "       vireo-bench --set OPTIONS      apply OPTIONS to the running simulated instrument\n"
    "       vireo-bench --status           print each running unit's statistics and options\n"
    "       --unit PID-N                   with --set or --status: the unit of that name\n"
    "                                      (needed with --set while several units run)\n"
    "       --wait SECONDS                 with --set or --status: first wait that long for a unit\n"
    "       vireo-bench --help | --version\n"
    "OPTIONS take the syntax of the simulated instrument's options, for example 'a.probe=cal'\n"
    "(see the manual, man vireo).\n"
    "Exit status: 0 done, 1 no unit running, several and none named, options refused or a unit\n"
    "that did not answer, 2 a wrong command line. The manual: man vireo-bench.\n";

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end has to be compared too:
    // "12x" parses as 12 but leaves the x over and is refused, as is an empty text.
    if (failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A socket name "PID-N.sock": the process id and the unit number.
std::optional<std::pair<int64_t, int>> SocketName(std::string_view name) {
    if (!name.ends_with(sim::control::SOCKET_SUFFIX)) return std::nullopt;
    name.remove_suffix(sim::control::SOCKET_SUFFIX.size());
    // The first dash splits the name, so "12-3.sock" gives (12, 3), while "-5-1.sock" has nothing
    // before its dash and is refused.
    size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::optional<int64_t> pid = ParseNumber<int64_t>(name.substr(0, dash));
    std::optional<int> unit = ParseNumber<int>(name.substr(dash + 1));
    if (!pid || !unit || *pid <= 0) return std::nullopt;
    return std::pair(*pid, *unit);
}

// One request to a unit: its reply in `reply`. A unit that no longer listens has closed; a socket
// that nobody listens on is removed.
Outcome Ask(const UnitSocket& unit, std::string_view request, std::string& reply, std::string& error) {
    Exchanged exchanged = sim::control::Exchange(unit.address, request);
    switch (exchanged.outcome) {
        case Exchanged::Outcome::Answered: reply = std::move(exchanged.reply); return Outcome::Done;
        case Exchanged::Outcome::NotListening:
            // A failed exchange alone does not remove the socket; a second probe must find it
            // stale as well. The suffix is put back because FindUnits cut it off the name, and the
            // removal goes through the folder's descriptor, not its path.
            if (unit.folder && sim::control::Probe(unit.address) == sim::control::Listener::Stale)
                unlinkat(unit.folder->Descriptor(),
                         (unit.name + std::string(sim::control::SOCKET_SUFFIX)).c_str(), 0);
            error = "the unit has closed";
            return Outcome::Closed;
        case Exchanged::Outcome::Failed: break;
    }
    error = exchanged.error;
    return Outcome::Failed;
}

// The reason of an "error: WHY" reply.
std::string Refusal(const std::string& reply) {
    constexpr std::string_view ERROR = "error: ";
    return reply.starts_with(ERROR) ? reply.substr(ERROR.size()) : "unexpected reply: " + reply;
}

// Searches at least once, even with 0 seconds, because the deadline is tested after the search. An
// unusable folder ends the wait at once with nothing, while a wait that runs out returns an empty
// list and leaves it to the caller to report that.
std::optional<std::vector<UnitSocket>> WaitForUnits(double seconds, std::string& error) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::optional<std::vector<UnitSocket>> units = FindUnits(error);
        if (!units || !units->empty() || std::chrono::steady_clock::now() >= deadline) return units;
        std::this_thread::sleep_for(WAIT_STEP);
    }
}

// The running units, one a line, with the program that opened each.
std::string RunningList(const std::vector<UnitSocket>& units) {
    std::string list;
    for (const UnitSocket& unit : units) {
        // The line break comes first, so the list can be appended straight to a message and an
        // empty list adds nothing. A unit that does not answer keeps its bare name.
        list += "\n  " + unit.name;
        UnitStatus status;
        std::string ignored;
        if (QueryStatus(unit, status, ignored) == Outcome::Done)
            list += ": " + status.program + " (pid " + std::to_string(status.pid) + ")";
    }
    return list;
}

void PrintStatus(const UnitSocket& unit, const UnitStatus& status, std::ostream& out) {
    out << unit.name << ": " << status.program << " (pid " << status.pid << "), "
        << (status.hung ? "stopped answering" : "answering") << "\n  statistics:";
    for (const auto& [name, value] : status.statistics) out << ' ' << name << '=' << sim::FormatNumber(value);
    out << "\n  options: " << status.options << '\n';
}

}  // namespace

double UnitStatus::Statistic(std::string_view name) const {
    for (const auto& [key, value] : statistics) {
        if (key == name) return value;
    }
    // A missing name counts as 0, so RatesBetween sees no time pass when neither status has an
    // uptime.
    return 0.0;
}

std::optional<std::vector<UnitSocket>> FindUnits(std::string& error) {
    std::shared_ptr<const sim::control::SocketFolder> folder = sim::control::SocketFolder::Open(error);
    if (!folder) return std::nullopt;
    // fdopendir takes over the descriptor it is given and closedir closes it. The listing
    // therefore gets a duplicate, and the folder's own descriptor stays open for fstatat, unlinkat
    // and the units that share the folder.
    sim::control::FileHandle listingHandle(fcntl(folder->Descriptor(), F_DUPFD_CLOEXEC, 0));
    DIR* listing = listingHandle ? fdopendir(listingHandle.Get()) : nullptr;
    if (!listing) {
        error = folder->Path() + ": cannot be read";
        return std::nullopt;
    }
    listingHandle.Release();  // the listing owns it now
    std::vector<std::pair<std::pair<int64_t, int>, UnitSocket>> found;
    while (const dirent* entry = readdir(listing)) {
        std::optional<std::pair<int64_t, int>> name = SocketName(entry->d_name);
        if (!name) continue;
        UnitSocket unit{std::string(entry->d_name), folder->Path() + "/" + entry->d_name,
                        folder->Address(entry->d_name), name->first, folder};
        // Cut only now, since the path and the address above need the full file name.
        unit.name.resize(unit.name.size() - sim::control::SOCKET_SUFFIX.size());
        struct stat info {};
        // Checked before the probe and the removal below, so that neither touches a plain file, a
        // symbolic link or another user's socket. Without AT_SYMLINK_NOFOLLOW a link would be
        // judged by its target.
        if (fstatat(folder->Descriptor(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISSOCK(info.st_mode) || info.st_uid != geteuid())
            continue;
        // Whether its unit still runs is for the socket to say, not the process id: a unit of a
        // process in another process namespace has an id that means nothing here.
        switch (sim::control::Probe(unit.address)) {
            case sim::control::Listener::Listening: found.emplace_back(*name, std::move(unit)); break;
            case sim::control::Listener::Stale:
                // Left by a process that ended without closing its unit (killed, say).
                unlinkat(folder->Descriptor(), entry->d_name, 0);
                break;
            case sim::control::Listener::Missing: break;
        }
    }
    closedir(listing);
    // Sorts by the parsed numbers, not the text: 9-2 comes before 10-1, which a comparison of
    // names would turn round.
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<UnitSocket> units;
    for (auto& [order, unit] : found) units.push_back(std::move(unit));
    return units;
}

// Splits "ok program=vireo pid=12 unit=1 uptime=3.5 options=..." at its spaces until an item
// starts with the options key. Known keys fill their fields, other keys with a numeric value
// become statistics, and the rest is dropped.
std::optional<UnitStatus> ParseStatus(std::string_view reply, std::string& error) {
    if (!reply.starts_with("ok ")) {
        error = Refusal(std::string(reply));
        return std::nullopt;
    }
    UnitStatus status;
    std::string_view rest = reply.substr(3);
    while (!rest.empty() && !rest.starts_with(OPTIONS_KEY)) {
        size_t space = rest.find(' ');
        std::string_view item = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        size_t equals = item.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = item.substr(0, equals);
        std::string_view value = item.substr(equals + 1);
        if (key == "program") {
            status.program = value;
        } else if (key == "pid") {
            // A number that cannot be read becomes 0 and does not refuse the whole status.
            status.pid = ParseNumber<int64_t>(value).value_or(0);
        } else if (key == "unit") {
            status.unit = ParseNumber<int>(value).value_or(0);
        } else if (key == "hung") {
            status.hung = value == "1";
        } else if (std::optional<double> number = ParseNumber<double>(value)) {
            status.statistics.emplace_back(std::string(key), *number);
        }
    }
    // The loop used up the reply without meeting the options key. A reply that ends in a bare
    // "options=" passes this test, as the key itself is still in `rest`.
    if (rest.empty()) {
        error = "the status gives no options";
        return std::nullopt;
    }
    status.options = rest.substr(OPTIONS_KEY.size());
    std::optional<sim::OptionList> options = sim::ParseOptions(status.options, error);
    if (!options) return std::nullopt;
    // Starts from the defaults, so a setting the unit does not mention keeps its default value.
    status.config = sim::DefaultConfig();
    sim::ApplyOptions(*options, status.config);
    return status;
}

Outcome QueryStatus(const UnitSocket& unit, UnitStatus& status, std::string& error) {
    std::string reply;
    Outcome outcome = Ask(unit, "status", reply, error);
    if (outcome != Outcome::Done) return outcome;
    std::optional<UnitStatus> read = ParseStatus(reply, error);
    if (!read) return Outcome::Failed;
    // Written only on success: after a failure the caller's `status` is as it was.
    status = std::move(*read);
    return Outcome::Done;
}

Outcome SetOptions(const UnitSocket& unit, std::string_view options, std::string& error) {
    std::string reply;
    Outcome outcome = Ask(unit, "set " + std::string(options), reply, error);
    // A request that did not get through keeps its own outcome, with the `error` Ask has set. An
    // answer other than "ok" is turned into a failure below.
    if (outcome != Outcome::Done || reply == "ok") return outcome;
    error = Refusal(reply);
    return Outcome::Failed;
}

// With uptimes 10 and 12 and captures 100 and 150, the rate is 50 / 2 = 25 per second. An uptime
// that went backwards also gives none.
std::optional<Rates> RatesBetween(const UnitStatus& earlier, const UnitStatus& later) {
    double seconds = later.Statistic("uptime") - earlier.Statistic("uptime");
    if (seconds <= 0.0 || later.pid != earlier.pid || later.unit != earlier.unit) return std::nullopt;
    auto rate = [&](std::string_view name) {
        return (later.Statistic(name) - earlier.Statistic(name)) / seconds;
    };
    return Rates{rate("captures"), rate("blocks_acknowledged"), rate("status_reads")};
}

bool IsCommandLine(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        // Matching the prefix catches "--set=..." and also a slip such as "--sett", which
        // RunCommandLine then refuses with the usage text.
        return argument.starts_with("--set") || argument.starts_with("--status") ||
               argument.starts_with("--wait") || argument == "--help" || argument == "-h" ||
               argument == "--version";
    });
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::optional<std::string> options;
    std::optional<std::string> named;
    bool status = false;
    double waitSeconds = 0.0;
    auto usage = [&err](const std::string& why) {
        err << "vireo-bench: " << why << '\n' << USAGE;
        return EXIT_USAGE;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--set OPTIONS" or "--set=OPTIONS"; likewise --wait.
        auto value = [&](std::string_view flag) -> std::optional<std::string> {
            // The separate form takes the next argument and moves `i` past it, so the loop does
            // not read the value as a flag. The joined form skips the flag and its equals sign.
            if (argument == flag) {
                if (i + 1 < arguments.size()) return arguments[++i];
                return std::nullopt;
            }
            return argument.substr(flag.size() + 1);
        };
        if (argument == "--help" || argument == "-h") {
            out << USAGE;
            return EXIT_DONE;
        }
        if (argument == "--version") {
            out << "vireo-bench " << VIREO_VERSION << '\n';
            return EXIT_DONE;
        }
        if (argument == "--status") {
            status = true;
        } else if (argument == "--set" || argument.starts_with("--set=")) {
            std::optional<std::string> text = value("--set");
            if (!text) return usage("--set needs the options");
            // Repeated --set flags add up: "a.probe=cal" and then "b.probe=gnd" are sent as
            // "a.probe=cal,b.probe=gnd" in one request.
            options = options ? *options + "," + *text : *text;
        } else if (argument == "--unit" || argument.starts_with("--unit=")) {
            named = value("--unit");
            // Adding the suffix lets SocketName judge the name by the same rule as the files in
            // the folder.
            if (!named || !SocketName(*named + std::string(sim::control::SOCKET_SUFFIX)))
                return usage("--unit needs a unit's name, PID-N, as --status lists them");
        } else if (argument == "--wait" || argument.starts_with("--wait=")) {
            std::optional<std::string> text = value("--wait");
            std::optional<double> seconds = text ? ParseNumber<double>(*text) : std::nullopt;
            // Written as a negated range so that "nan", which from_chars accepts, is refused too:
            // both comparisons are false for it.
            if (!seconds || !(*seconds >= 0.0 && *seconds <= MAX_WAIT_SECONDS))
                return usage("--wait needs seconds, from 0 to 3600");
            waitSeconds = *seconds;
        } else {
            return usage("unknown argument '" + argument + "'");
        }
    }
    if (!options && !status) return usage("--wait and --unit go with --set or --status");

    std::string error;
    // A wrong item reaches no unit at all.
    if (options && !sim::ParseOptions(*options, error)) {
        err << "vireo-bench: " << error << '\n';
        return EXIT_REFUSED;
    }
    std::optional<std::vector<UnitSocket>> units = WaitForUnits(waitSeconds, error);
    if (!units) {
        err << "vireo-bench: " << error << '\n';
        return EXIT_REFUSED;
    }
    if (named) {
        auto it = std::find_if(units->begin(), units->end(),
                               [&named](const UnitSocket& unit) { return unit.name == *named; });
        if (it == units->end()) {
            err << "vireo-bench: no simulated instrument " << *named << " is running" << RunningList(*units)
                << '\n';
            return EXIT_REFUSED;
        }
        // The chosen unit is copied into the new vector before the old one, which `it` points
        // into, is replaced.
        units = std::vector<UnitSocket>{*it};
    } else if (options && units->size() > 1) {
        // A change meant for one unit must not reach another program's (a running test's, say).
        err << "vireo-bench: " << units->size() << " simulated instruments are running; name one with --unit"
            << RunningList(*units) << '\n';
        return EXIT_REFUSED;
    }
    // Counts the units that took every request made of them.
    int reached = 0;
    bool failed = false;
    // A unit that closes meanwhile was not running; any other failure is reported.
    auto report = [&](const UnitSocket& unit, Outcome outcome) {
        // `error` is captured by reference. The request is an argument of this call, so it has run
        // and filled `error` before this body reads it.
        if (outcome == Outcome::Failed) {
            err << "vireo-bench: " << unit.name << ": " << error << '\n';
            failed = true;
        }
        return outcome == Outcome::Done;
    };
    for (const UnitSocket& unit : *units) {
        // Options go first, so that with both flags the status printed is the one after the
        // change. A unit that refuses them is not asked for its status.
        if (options) {
            if (!report(unit, SetOptions(unit, *options, error))) continue;
            out << unit.name << ": ok\n";
        }
        UnitStatus read;
        if (status) {
            if (!report(unit, QueryStatus(unit, read, error))) continue;
            PrintStatus(unit, read, out);
        }
        ++reached;
    }
    // Reached with an empty list, or when the units found closed before they answered. A failure
    // has already been reported, so it does not get this message as well.
    if (reached == 0 && !failed) {
        err << "vireo-bench: no simulated instrument is running\n";
        return EXIT_REFUSED;
    }
    // One failed unit decides the exit status, even when others succeeded.
    return failed ? EXIT_REFUSED : EXIT_DONE;
}

}  // namespace vireo::simbench
