// The control channel's transport, shared by the simulated instrument and its clients: the private
// folder that holds one Unix socket per open unit, the check that the process at the other end runs
// as this user, and one request line answered by one reply line, each bounded in time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::sim::control {

inline constexpr std::string_view SOCKET_SUFFIX = ".sock";
inline constexpr size_t MAX_LINE = 64 * 1024;
inline constexpr std::chrono::milliseconds EXCHANGE_TIME{2000};

using Deadline = std::chrono::steady_clock::time_point;

// A file descriptor, closed when it goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int Get() const { return fd_; }
    int Release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder of this user's unit sockets: $XDG_RUNTIME_DIR/vireo-sim when XDG_RUNTIME_DIR is a
// folder of this user's that nobody else may enter, else $TMPDIR/vireo-sim-UID (/tmp without
// TMPDIR). It is opened once, without following links, and every later use goes through that
// descriptor: whoever renames or replaces the folder's path afterwards redirects nothing.
class SocketFolder {
public:
    // Made 0700 when missing. None, and `error` says why, when it is a link, not a folder, belongs
    // to another user, or cannot be made private.
    static std::shared_ptr<const SocketFolder> Open(std::string& error);

    const std::string& Path() const { return path_; }  // for messages
    int Descriptor() const { return folder_.Get(); }
    // An address that reaches the entry `name` of this very folder through its descriptor, short
    // enough for a socket address whatever the folder's path.
    std::string Address(std::string_view name) const;

    SocketFolder(std::string path, FileHandle folder) : path_(std::move(path)), folder_(std::move(folder)) {}

private:
    std::string path_;
    FileHandle folder_;
};

// True when the process at the other end of the connected Unix socket `fd` runs as `user`.
bool PeerRunsAs(int fd, uid_t user);

// One line without its newline, read until `deadline`. False on a timeout, an end or error before
// the newline, a line longer than MAX_LINE, or when `cancel` (a descriptor, -1 for none) becomes
// readable.
bool ReadLine(int fd, std::string& line, Deadline deadline, int cancel = -1);
// `line` as one line on the wire: any line break inside it becomes a space, and a newline ends it.
std::string WireLine(std::string_view line);

// Whether a unit listens at a socket address.
enum class Listener {
    Listening,  // a unit accepts connections there (or its queue of them is full)
    Stale,      // a socket that nobody listens on: left by a unit whose process ended
    Missing,    // nothing there, or no socket
};
Listener Probe(const std::string& address);

struct Exchanged {
    enum class Outcome {
        Answered,      // `reply` holds the unit's reply line
        NotListening,  // nothing listens on the socket: its unit has closed or its process ended
        Failed,        // `error` says why
    };
    Outcome outcome = Outcome::Failed;
    std::string reply;
    std::string error;
};

// Sends `request` to the unit listening at `address` and reads its reply, within EXCHANGE_TIME;
// a unit too busy to take the connection, or one that closed it unanswered, is asked again within
// that time. A listener that runs as another user is not asked; a request longer than MAX_LINE is
// not sent.
Exchanged Exchange(const std::string& address, std::string_view request);

}  // namespace vireo::sim::control
