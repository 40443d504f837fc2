#include "ControlChannel.h"

#include <errno.h>  // program_invocation_short_name
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "Options.h"

namespace vireo::sim {

namespace {

constexpr mode_t OWNER_ONLY = 0600;
constexpr int BACKLOG = 8;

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

}  // namespace

std::unique_ptr<ControlChannel> ControlChannel::Open(SimulatedInstrument& unit, int number,
                                                     std::string& error) {
    std::optional<std::string> folder = control::SocketFolder(error);
    if (!folder) return nullptr;
    std::string path = *folder + "/" + std::to_string(getpid()) + "-" + std::to_string(number) +
                       std::string(control::SOCKET_SUFFIX);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = path + ": the path is too long for a socket";
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // A socket of this name was left by an ended process that had this process id.
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            error = path + " exists and is not a socket";
            return nullptr;
        }
        unlink(path.c_str());
    }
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
    if (chmod(path.c_str(), OWNER_ONLY) != 0 || listen(listener.Get(), BACKLOG) != 0 || !wake) {
        error = path + ": " + std::strerror(errno);
        unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<ControlChannel>(
        new ControlChannel(unit, number, std::move(path), std::move(listener), std::move(wake)));
}

ControlChannel::ControlChannel(SimulatedInstrument& unit, int number, std::string path,
                               control::FileHandle listener, control::FileHandle wake)
    : unit_(unit),
      number_(number),
      path_(std::move(path)),
      listener_(std::move(listener)),
      wake_(std::move(wake)) {
    thread_ = std::thread([this] { Listen(); });
}

ControlChannel::~ControlChannel() {
    uint64_t stop = 1;
    while (write(wake_.Get(), &stop, sizeof stop) < 0 && errno == EINTR) {
    }
    thread_.join();
    unlink(path_.c_str());
}

void ControlChannel::Listen() const {
    for (;;) {
        pollfd fds[2] = {{listener_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        control::FileHandle connection(
            accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection) Serve(connection.Get());
    }
}

void ControlChannel::Serve(int connection) const {
    control::Deadline deadline = std::chrono::steady_clock::now() + control::EXCHANGE_TIME;
    // The request is read before anything is decided, so that every client gets its reply rather
    // than a connection reset over a request left unread.
    std::string request;
    if (!control::ReadLine(connection, request, deadline, wake_.Get())) return;
    // The folder already keeps other users out; a peer that got in anyway is refused all the same.
    std::string reply = control::PeerRunsAs(connection, geteuid())
                            ? Answer(request)
                            : "error: refused: the unit belongs to another user";
    control::WriteLine(connection, reply, deadline, wake_.Get());
}

std::string ControlChannel::Answer(std::string_view request) const {
    request = Trim(request);
    size_t space = request.find(' ');
    std::string_view verb = request.substr(0, space);
    std::string_view rest =
        space == std::string_view::npos ? std::string_view() : Trim(request.substr(space));
    if (verb == "set") {
        std::string error;
        std::optional<OptionList> options = ParseOptions(rest, error);
        if (!options) return "error: " + error;
        unit_.Apply(*options);
        return "ok";
    }
    if (verb == "status" && rest.empty()) {
        UnitSnapshot snapshot = unit_.Snapshot();
        std::string reply = "ok program=" + ProgramName() + " pid=" + std::to_string(getpid()) +
                            " unit=" + std::to_string(number_) + " hung=" + (snapshot.hung ? "1" : "0");
        for (const auto& [name, value] : snapshot.statistics) {
            reply += ' ';
            reply += name;
            reply += '=';
            reply += FormatNumber(value);
        }
        return reply + " options=" + FormatOptions(snapshot.config);
    }
    return "error: unknown request '" + std::string(verb.substr(0, 40)) +
           "': expected 'set OPTIONS' or 'status'";
}

}  // namespace vireo::sim
