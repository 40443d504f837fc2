// The unit's control channel: while the unit is open, a thread of its own listens on a Unix socket
// in the user's private socket folder and answers one request per connection. It serves several
// connections at once, each for a short time, so that clients that connect and send nothing cannot
// keep others out. Socket calls never run on the thread that makes the port requests; a request
// reaches the unit through the same short lock as the control function.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "ControlSocket.h"
#include "SimulatedInstrument.h"

namespace vireo::sim {

class ControlChannel {
public:
    // Listens for `unit` at SOCKET_FOLDER/PID-NUMBER.sock (mode 0600). None, and `error` says why,
    // when no private socket can be made; the unit then works without one.
    static std::unique_ptr<ControlChannel> Open(SimulatedInstrument& unit, int number, std::string& error);
    // Stops listening and removes the socket.
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    const std::string& Path() const { return path_; }

    // The reply line to a request line: "set OPTIONS" answers "ok", or "error: WHY" and changes
    // nothing; "status" answers "ok" and the unit's identity, statistics and options.
    static std::string Answer(SimulatedInstrument& unit, int number, std::string_view request);

    // Connections served at once; a new one beyond them lets the oldest go.
    static constexpr size_t MAX_CONNECTIONS = 16;
    // The time a connection has to send its request line and take the reply.
    static constexpr std::chrono::milliseconds CONNECTION_TIME{1000};

private:
    ControlChannel(SimulatedInstrument& unit, int number, std::shared_ptr<const control::SocketFolder> folder,
                   std::string name, control::FileHandle listener, control::FileHandle wake);
    void Listen() const;

    SimulatedInstrument& unit_;
    int number_;
    std::shared_ptr<const control::SocketFolder> folder_;
    std::string name_;  // the socket's name in the folder
    std::string path_;
    control::FileHandle listener_;
    control::FileHandle wake_;  // readable once the channel is to stop
    std::thread thread_;
};

}  // namespace vireo::sim
