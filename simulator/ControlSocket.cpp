/*
 * Carries one request line and one reply line between processes of the same user over a Unix
 * socket. SocketFolder::Open settles on a private folder and keeps it open, and Address names the
 * sockets in it through that descriptor. Exchange is the client's path: connect, check the peer,
 * send the line, read the reply, and begin again on a new socket when the unit had no room. Reads
 * and writes wait in WaitFor against an absolute deadline, so partial transfers and interrupted
 * calls do not add to the time allowed.
 */
#include "ControlSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vireo::sim::control {

namespace {

constexpr mode_t PRIVATE_FOLDER = 0700;
constexpr mode_t OTHERS_MAY_ACCESS = 0077;
constexpr size_t READ_CHUNK = 4096;
// How often a client asks again a unit that had no room for its connection.
constexpr std::chrono::milliseconds RETRY_STEP{10};

// Takes the reason from errno, so it must follow the failed call directly; a caller that makes
// other calls in between has to put the saved value back first.
std::string Why(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// An unset variable, which getenv reports as null, counts as not absolute.
bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

// $XDG_RUNTIME_DIR as the desktop's base directory rules ask: a folder of this user's, 0700.
FileHandle UsableRuntimeFolder(const char* runtime) {
    if (!IsAbsolute(runtime)) return FileHandle();
    FileHandle folder(open(runtime, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The checks look at the opened descriptor, not at the path again, so they hold for the very
    // folder that is returned.
    if (!folder || fstat(folder.Get(), &info) != 0 || info.st_uid != geteuid() ||
        (info.st_mode & OTHERS_MAY_ACCESS) != 0)
        return FileHandle();
    return folder;
}

// The entry `name` of the folder `parent` as a folder of this user's that only this user may
// enter, made when missing. Everything is done through descriptors: the entry is opened once,
// never through a link, and checked and made private as opened.
std::shared_ptr<const SocketFolder> PrivateFolder(const FileHandle& parent, const std::string& parentPath,
                                                  const std::string& name, std::string& error) {
    const std::string path = parentPath + "/" + name;
    // An entry that already exists is no error here; the checks below decide whether it can be
    // used.
    if (mkdirat(parent.Get(), name.c_str(), PRIVATE_FOLDER) != 0 && errno != EEXIST) {
        error = Why("cannot make " + path);
        return nullptr;
    }
    FileHandle folder(openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        // The fstatat below may overwrite errno, so the reason of the failed open is kept for the
        // messages.
        int openError = errno;
        struct stat entry {};
        // The link is looked for before ENOTDIR is judged, because opening a link with these flags
        // can report ENOTDIR too. This lookup only chooses the message; the entry is refused
        // either way.
        if (fstatat(parent.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
            error = path + " is a link; a link is never used as the socket folder";
        } else if (openError == ENOTDIR) {
            error = path + " is not a folder";
        } else {
            errno = openError;
            error = Why(path + " cannot serve as the socket folder");
        }
        return nullptr;
    }
    struct stat info {};
    if (fstat(folder.Get(), &info) != 0) {
        error = Why(path);
        return nullptr;
    }
    // Ownership comes before the mode, because a process running as root could otherwise change
    // the mode of another user's folder and go on to use it.
    if (info.st_uid != geteuid()) {
        error = path + " belongs to another user";
        return nullptr;
    }
    // A folder of this user's with wider rights is narrowed, not refused: 0755 has the bits 0055
    // in common with the mask, so it becomes 0700.
    if ((info.st_mode & OTHERS_MAY_ACCESS) != 0 && fchmod(folder.Get(), PRIVATE_FOLDER) != 0) {
        error = Why("cannot make " + path + " private");
        return nullptr;
    }
    return std::make_shared<const SocketFolder>(path, std::move(folder));
}

// Waits until `fd` is ready for `events`; false on the deadline, an error, or a readable `cancel`.
bool WaitFor(int fd, short events, Deadline deadline, int cancel) {
    for (;;) {
        // Worked out anew on each round, so that interrupted polls do not extend the wait. The
        // cast drops fractions: with 0.9 ms left the count is 0 and the deadline counts as
        // reached.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fds[2] = {{fd, events, 0}, {cancel, POLLIN, 0}};
        int ready = poll(fds, cancel >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // A stop request wins even when `fd` is ready as well.
        if (cancel >= 0 && fds[1].revents != 0) return false;
        // An error or hang-up also counts as ready; the recv or send that follows then reports it.
        return fds[0].revents != 0;
    }
}

// Closed is kept apart from Failed because Exchange may ask again after a close, but not after a
// timeout or an overlong line.
enum class LineRead { Line, Closed, Failed };

// Whatever the result, `line` holds the text gathered so far, which Exchange uses to tell an
// unanswered close from a broken reply. Bytes after the newline in the same chunk are dropped,
// which suits one line per direction and connection.
LineRead ReadLineUntil(int fd, std::string& line, Deadline deadline, int cancel) {
    line.clear();
    char chunk[READ_CHUNK];
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline, cancel)) return LineRead::Failed;
        // MSG_DONTWAIT keeps a blocking descriptor from waiting here past the deadline; when there
        // is nothing to read after all, the loop goes back to WaitFor.
        ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got == 0) return LineRead::Closed;
        // A reset means that the peer closed with data still unread, so it counts as a close.
        if (got < 0) return errno == ECONNRESET ? LineRead::Closed : LineRead::Failed;
        const char* start = chunk;
        const char* end = start + got;
        const char* newline = std::find(start, end, '\n');
        line.append(start, newline);
        // Checked after every chunk, so a peer that never sends a newline cannot make the line
        // grow without bound. A carriage return before the newline counts towards the length.
        if (line.size() > MAX_LINE) return LineRead::Failed;
        if (newline != end) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LineRead::Line;
        }
    }
}

bool WriteAll(int fd, const std::string& text, Deadline deadline) {
    size_t sent = 0;
    while (sent < text.size()) {
        if (!WaitFor(fd, POLLOUT, deadline, -1)) return false;
        // send may take only part of the text, so `sent` marks where the next round goes on.
        // Without MSG_NOSIGNAL, a peer that has closed would end the process by SIGPIPE.
        ssize_t wrote = send(fd, text.data() + sent, text.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (wrote <= 0) return false;
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

// A socket address for `address`; false when it does not fit.
bool SocketAddress(const std::string& address, sockaddr_un& socketAddress) {
    socketAddress = sockaddr_un{};
    socketAddress.sun_family = AF_UNIX;
    // An address as long as the array is refused too, since the terminating null needs the last
    // byte.
    if (address.size() >= sizeof socketAddress.sun_path) return false;
    std::memcpy(socketAddress.sun_path, address.c_str(), address.size() + 1);
    return true;
}

}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0) close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test, a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

// The caller owns the descriptor from here on and must close it; the handle is left empty.
int FileHandle::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

std::shared_ptr<const SocketFolder> SocketFolder::Open(std::string& error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Once this folder is usable, the choice is final: a failure inside it is reported and does
    // not lead to the temporary folder.
    if (FileHandle base = UsableRuntimeFolder(runtime))
        return PrivateFolder(base, runtime, "vireo-sim", error);
    const char* temporary = std::getenv("TMPDIR");
    std::string basePath = IsAbsolute(temporary) ? temporary : "/tmp";
    FileHandle base(open(basePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base) {
        error = Why(basePath);
        return nullptr;
    }
    // The user id is part of the name because several users may share the temporary folder.
    return PrivateFolder(base, basePath, "vireo-sim-" + std::to_string(geteuid()), error);
}

// With descriptor 5, the name "a.sock" gives "/proc/self/fd/5/a.sock". The address means something
// only in this process and while this object lives, since the number may be reused after the
// close.
std::string SocketFolder::Address(std::string_view name) const {
    return "/proc/self/fd/" + std::to_string(folder_.Get()) + "/" + std::string(name);
}

bool PeerRunsAs(int fd, uid_t user) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == user;
}

bool ReadLine(int fd, std::string& line, Deadline deadline, int cancel) {
    return ReadLineUntil(fd, line, deadline, cancel) == LineRead::Line;
}

std::string WireLine(std::string_view line) {
    std::string text(line);
    // The reader stops at the first newline, so a break left inside would cut the line short. Each
    // character is replaced by itself: "a\r\nb" goes out with two spaces.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    text += '\n';
    return text;
}

// Connects and hangs up without sending anything, so a listening unit sees a connection that ends
// without a request.
Listener Probe(const std::string& address) {
    sockaddr_un socketAddress{};
    if (!SocketAddress(address, socketAddress)) return Listener::Missing;
    FileHandle connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!connection) return Listener::Missing;
    if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) ==
            0 ||
        errno == EAGAIN)
        return Listener::Listening;
    return errno == ECONNREFUSED ? Listener::Stale : Listener::Missing;
}

Exchanged Exchange(const std::string& address, std::string_view request) {
    Exchanged result;
    if (request.size() > MAX_LINE) {
        result.error = "the request is longer than " + std::to_string(MAX_LINE) + " bytes";
        return result;
    }
    sockaddr_un socketAddress{};
    if (!SocketAddress(address, socketAddress)) {
        result.error = address + ": the path is too long for a socket";
        return result;
    }
    const std::string wire = WireLine(request);
    // One deadline covers all attempts together.
    const Deadline deadline = std::chrono::steady_clock::now() + EXCHANGE_TIME;
    for (;;) {
        FileHandle connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!connection) {
            result.error = Why("socket");
            return result;
        }
        bool retry = false;
        if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&socketAddress),
                    sizeof socketAddress) != 0) {
            // A unit that is gone is an outcome of its own, not a failure.
            if (errno == ECONNREFUSED || errno == ENOENT) {
                result.outcome = Exchanged::Outcome::NotListening;
                return result;
            }
            if (errno != EAGAIN) {
                result.error = Why(address);
                return result;
            }
            result.error = address + ": the unit is too busy to take the connection";
            retry = true;
        } else {
            // Checked before anything is sent, so a process of another user never sees the
            // request.
            if (!PeerRunsAs(connection.Get(), geteuid())) {
                result.error = address + ": the unit there runs as another user";
                return result;
            }
            // A unit that refuses the request closes as soon as it has answered, maybe before all
            // of it was sent: its reply is read all the same.
            WriteAll(connection.Get(), wire, deadline);
            switch (ReadLineUntil(connection.Get(), result.reply, deadline, -1)) {
                case LineRead::Line: result.outcome = Exchanged::Outcome::Answered; return result;
                // Only a close without a single byte of reply is retried; part of a reply shows
                // that the unit had begun to answer.
                case LineRead::Closed:
                    // A unit that serves many clients at once lets the oldest go for a new one.
                    retry = result.reply.empty();
                    break;
                case LineRead::Failed: break;
            }
            result.error = address + ": the unit did not answer";
        }
        // Gives up when the pause would reach the deadline, and returns the error of the last
        // attempt.
        if (!retry || std::chrono::steady_clock::now() + RETRY_STEP >= deadline) return result;
        std::this_thread::sleep_for(RETRY_STEP);
    }
}

}  // namespace vireo::sim::control
