#include "ControlChannel.h"

#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "Options.h"

namespace vireo::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr mode_t OWNER_ONLY = 0600;
// Connections waiting to be accepted; the listener takes them as fast as they come.
constexpr int BACKLOG = SOMAXCONN;
constexpr size_t READ_CHUNK = 4096;
// Connections taken in one go before those already open are served again.
constexpr size_t MAX_ACCEPTS_AT_ONCE = 256;
// Part of an unknown request quoted in the reply.
constexpr size_t QUOTED_REQUEST = 40;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The program's name as one word of the status line.
std::string ProgramName() {
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    for (char& c : name) {
        if (!std::isgraph(static_cast<unsigned char>(c))) c = '_';
    }
    return name.empty() ? "?" : name;
}

// The start of a request, fit to be quoted in a reply line.
std::string Quoted(std::string_view request) {
    std::string quoted(request.substr(0, QUOTED_REQUEST));
    for (char& c : quoted) {
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    }
    return request.size() > QUOTED_REQUEST ? quoted + "..." : quoted;
}

// One client's connection: its request as it arrives, then the reply as it leaves.
struct Connection {
    control::FileHandle socket;
    Clock::time_point deadline;
    std::string received;
    std::string reply;  // once the request is answered
    size_t sent = 0;
    bool done = false;

    bool Replying() const { return !reply.empty(); }
};

// Moves the connection on as far as it goes without waiting: reads what has arrived, answers a
// whole request line, sends what the socket takes.
template <typename AnswerFn>
void Progress(Connection& connection, AnswerFn&& answer) {
    int fd = connection.socket.Get();
    while (!connection.Replying()) {
        char chunk[READ_CHUNK];
        ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        if (got <= 0) {
            // Closed before its request was whole: nobody is left to answer.
            connection.done = true;
            return;
        }
        const char* start = chunk;
        const char* end = start + got;
        const char* newline = std::find(start, end, '\n');
        connection.received.append(start, newline);
        if (connection.received.size() > control::MAX_LINE) {
            connection.reply = control::WireLine("error: the request is longer than " +
                                                 std::to_string(control::MAX_LINE) + " bytes");
        } else if (newline != end) {
            std::string_view request = connection.received;
            if (request.ends_with('\r')) request.remove_suffix(1);
            connection.reply = control::WireLine(answer(fd, request));
        }
    }
    while (connection.sent < connection.reply.size()) {
        ssize_t wrote = send(fd, connection.reply.data() + connection.sent,
                             connection.reply.size() - connection.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN) return;
        if (wrote <= 0) break;
        connection.sent += static_cast<size_t>(wrote);
    }
    // One request per connection.
    connection.done = true;
}

}  // namespace

std::unique_ptr<ControlChannel> ControlChannel::Open(SimulatedInstrument& unit, int number,
                                                     std::string& error) {
    std::shared_ptr<const control::SocketFolder> folder = control::SocketFolder::Open(error);
    if (!folder) return nullptr;
    const int dir = folder->Descriptor();
    const std::string stem = std::to_string(getpid()) + "-" + std::to_string(number);
    const std::string name = stem + std::string(control::SOCKET_SUFFIX);
    const std::string path = folder->Path() + "/" + name;
    // The socket is bound and listening under a name the bench does not list, and only then takes
    // its own: a bench never meets it between the two and takes it for one nobody listens on.
    const std::string pending = "." + stem + ".binding";

    // Another unit may already listen under this name: one of a process with this process id in
    // another process namespace. A socket nobody listens on was left by an ended process.
    struct stat existing {};
    if (fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            error = path + " exists and is not a socket";
            return nullptr;
        }
        if (control::Probe(folder->Address(name)) == control::Listener::Listening) {
            error = path + ": another unit listens there";
            return nullptr;
        }
        unlinkat(dir, name.c_str(), 0);
    }
    unlinkat(dir, pending.c_str(), 0);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string pendingAddress = folder->Address(pending);
    if (pendingAddress.size() >= sizeof address.sun_path) {
        error = path + ": the path is too long for a socket";
        return nullptr;
    }
    std::memcpy(address.sun_path, pendingAddress.c_str(), pendingAddress.size() + 1);
    control::FileHandle listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) {
        error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    if (bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    control::FileHandle wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (fchmodat(dir, pending.c_str(), OWNER_ONLY, AT_SYMLINK_NOFOLLOW) != 0 ||
        listen(listener.Get(), BACKLOG) != 0 || !wake ||
        renameat(dir, pending.c_str(), dir, name.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        unlinkat(dir, pending.c_str(), 0);
        return nullptr;
    }
    return std::unique_ptr<ControlChannel>(
        new ControlChannel(unit, number, std::move(folder), name, std::move(listener), std::move(wake)));
}

ControlChannel::ControlChannel(SimulatedInstrument& unit, int number,
                               std::shared_ptr<const control::SocketFolder> folder, std::string name,
                               control::FileHandle listener, control::FileHandle wake)
    : unit_(unit),
      number_(number),
      folder_(std::move(folder)),
      name_(std::move(name)),
      path_(folder_->Path() + "/" + name_),
      listener_(std::move(listener)),
      wake_(std::move(wake)) {
    thread_ = std::thread([this] { Listen(); });
}

ControlChannel::~ControlChannel() {
    uint64_t stop = 1;
    while (write(wake_.Get(), &stop, sizeof stop) < 0 && errno == EINTR) {
    }
    thread_.join();
    unlinkat(folder_->Descriptor(), name_.c_str(), 0);
}

void ControlChannel::Listen() const {
    // The request is read before anything is decided, so that every client gets its reply rather
    // than a connection reset over a request left unread. The folder already keeps other users out;
    // a peer that got in anyway is refused all the same.
    auto answer = [this](int fd, std::string_view request) {
        return control::PeerRunsAs(fd, geteuid()) ? Answer(unit_, number_, request)
                                                  : "error: refused: the unit belongs to another user";
    };
    std::deque<Connection> connections;  // oldest first
    std::vector<pollfd> fds;
    for (;;) {
        const Clock::time_point now = Clock::now();
        std::erase_if(connections, [now](const Connection& c) { return c.done || c.deadline <= now; });
        fds.assign({{listener_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}});
        int timeout = -1;
        for (const Connection& connection : connections) {
            fds.push_back(
                {connection.socket.Get(), static_cast<short>(connection.Replying() ? POLLOUT : POLLIN), 0});
            auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline - now).count();
            timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
        }
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        // Connections first, in the order of `fds`, before new ones change the list.
        for (size_t i = 0; i < connections.size(); ++i) {
            if (fds[i + 2].revents != 0) Progress(connections[i], answer);
        }
        if (fds[0].revents == 0) continue;
        // Every waiting connection is taken at once; each is answered right away when its request
        // is already there, which is how a well-behaved client sends it.
        for (size_t taken = 0; taken < MAX_ACCEPTS_AT_ONCE; ++taken) {
            control::FileHandle socket(
                accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!socket) break;
            if (connections.size() >= MAX_CONNECTIONS) connections.pop_front();
            Connection& connection = connections.emplace_back();
            connection.socket = std::move(socket);
            connection.deadline = Clock::now() + CONNECTION_TIME;
            Progress(connections.back(), answer);
            if (connections.back().done) connections.pop_back();
        }
    }
}

std::string ControlChannel::Answer(SimulatedInstrument& unit, int number, std::string_view request) {
    request = Trim(request);
    size_t space = request.find(' ');
    std::string_view verb = request.substr(0, space);
    std::string_view rest =
        space == std::string_view::npos ? std::string_view() : Trim(request.substr(space));
    if (verb == "set") {
        std::string error;
        std::optional<OptionList> options = ParseOptions(rest, error);
        if (!options) return "error: " + error;
        unit.Apply(*options);
        return "ok";
    }
    if (verb == "status" && rest.empty()) {
        UnitSnapshot snapshot = unit.Snapshot();
        std::string reply = "ok program=" + ProgramName() + " pid=" + std::to_string(getpid()) +
                            " unit=" + std::to_string(number) + " hung=" + (snapshot.hung ? "1" : "0");
        for (const auto& [name, value] : snapshot.statistics) {
            reply += ' ';
            reply += name;
            reply += '=';
            reply += FormatNumber(value);
        }
        return reply + " options=" + FormatOptions(snapshot.config);
    }
    if (verb == "status")
        return "error: unknown request '" + Quoted(request) + "': 'status' takes nothing after it";
    return "error: unknown request '" + Quoted(request) + "': expected 'set OPTIONS' or 'status'";
}

}  // namespace vireo::sim
