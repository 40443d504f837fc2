// The unit's control channel: while the unit is open, a thread of its own listens on a Unix socket
// in the user's private socket folder and answers one request per connection. Socket calls never
// run on the thread that makes the port requests; a request reaches the unit through the same short
// lock as the control function.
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
    std::string Answer(std::string_view request) const;

private:
    ControlChannel(SimulatedInstrument& unit, int number, std::string path, control::FileHandle listener,
                   control::FileHandle wake);
    void Listen() const;
    void Serve(int connection) const;

    SimulatedInstrument& unit_;
    int number_;
    std::string path_;
    control::FileHandle listener_;
    control::FileHandle wake_;  // readable once the channel is to stop
    std::thread thread_;
};

}  // namespace vireo::sim
