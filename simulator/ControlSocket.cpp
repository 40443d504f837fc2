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

namespace vireo::sim::control {

namespace {

constexpr mode_t PRIVATE_FOLDER = 0700;
constexpr mode_t OTHERS_MAY_ACCESS = 0077;
constexpr size_t READ_CHUNK = 1024;

std::string Why(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

// Opens `path` as a folder without following a link in its last part.
FileHandle OpenFolder(const std::string& path) {
    return FileHandle(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// $XDG_RUNTIME_DIR as the desktop's base directory rules ask: a folder of this user's, 0700.
bool RuntimeFolderUsable(const char* runtime) {
    if (!IsAbsolute(runtime)) return false;
    FileHandle folder = OpenFolder(runtime);
    struct stat info {};
    return folder && fstat(folder.Get(), &info) == 0 && info.st_uid == geteuid() &&
           (info.st_mode & OTHERS_MAY_ACCESS) == 0;
}

// `path` as a folder of this user's that only this user may enter, made when missing.
std::optional<std::string> PrivateFolder(const std::string& path, std::string& error) {
    if (mkdir(path.c_str(), PRIVATE_FOLDER) != 0 && errno != EEXIST) {
        error = Why("cannot make " + path);
        return std::nullopt;
    }
    FileHandle folder = OpenFolder(path);
    if (!folder) {
        error = Why(path + " cannot serve as a private folder");
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(folder.Get(), &info) != 0) {
        error = Why(path);
        return std::nullopt;
    }
    if (info.st_uid != geteuid()) {
        error = path + " belongs to another user";
        return std::nullopt;
    }
    if ((info.st_mode & OTHERS_MAY_ACCESS) != 0 && fchmod(folder.Get(), PRIVATE_FOLDER) != 0) {
        error = Why("cannot make " + path + " private");
        return std::nullopt;
    }
    return path;
}

// Waits until `fd` is ready for `events`; false on the deadline, an error, or a readable `cancel`.
bool WaitFor(int fd, short events, Deadline deadline, int cancel) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fds[2] = {{fd, events, 0}, {cancel, POLLIN, 0}};
        int ready = poll(fds, cancel >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        if (cancel >= 0 && fds[1].revents != 0) return false;
        return fds[0].revents != 0;
    }
}

}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0) close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

int FileHandle::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

std::optional<std::string> SocketFolder(std::string& error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (RuntimeFolderUsable(runtime)) return PrivateFolder(std::string(runtime) + "/vireo-sim", error);
    const char* temporary = std::getenv("TMPDIR");
    std::string base = IsAbsolute(temporary) ? temporary : "/tmp";
    return PrivateFolder(base + "/vireo-sim-" + std::to_string(geteuid()), error);
}

bool PeerRunsAs(int fd, uid_t user) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == user;
}

bool ReadLine(int fd, std::string& line, Deadline deadline, int cancel) {
    line.clear();
    char chunk[READ_CHUNK];
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline, cancel)) return false;
        ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        const char* start = chunk;
        const char* end = start + got;
        const char* newline = std::find(start, end, '\n');
        line.append(start, newline);
        if (line.size() > MAX_LINE) return false;
        if (newline != end) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
    }
}

bool WriteLine(int fd, std::string_view line, Deadline deadline, int cancel) {
    std::string text(line);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    text += '\n';
    size_t sent = 0;
    while (sent < text.size()) {
        if (!WaitFor(fd, POLLOUT, deadline, cancel)) return false;
        ssize_t wrote = send(fd, text.data() + sent, text.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (wrote <= 0) return false;
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

Exchanged Exchange(const std::string& path, std::string_view request) {
    Exchanged result;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        result.error = path + ": the path is too long for a socket";
        return result;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    FileHandle connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!connection) {
        result.error = Why("socket");
        return result;
    }
    if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ECONNREFUSED || errno == ENOENT) {
            result.outcome = Exchanged::Outcome::NotListening;
        } else {
            result.error = Why(path);
        }
        return result;
    }
    if (!PeerRunsAs(connection.Get(), geteuid())) {
        result.error = path + ": the unit there runs as another user";
        return result;
    }
    Deadline deadline = std::chrono::steady_clock::now() + EXCHANGE_TIME;
    if (!WriteLine(connection.Get(), request, deadline) ||
        !ReadLine(connection.Get(), result.reply, deadline)) {
        result.error = path + ": the unit did not answer";
        return result;
    }
    result.outcome = Exchanged::Outcome::Answered;
    return result;
}

}  // namespace vireo::sim::control
