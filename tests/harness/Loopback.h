// The program's remote control as a client on the same machine meets it: a free loopback port to
// start the program on, and a line client (the program's SCPI lines end in a newline) for the
// benchmarks, which measure the program and not a client library.
#pragma once

#include <string>

namespace vireo::harness {

// A TCP port on 127.0.0.1 that nothing listens on now: bound to port 0, read back and released.
// 0 when none could be had.
int FreeLoopbackPort();

class LineClient {
public:
    LineClient() = default;
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;
    ~LineClient() { Close(); }

    // Connects to 127.0.0.1:port, trying again until `seconds` have passed (the program listens
    // once it has started).
    bool Connect(int port, double seconds);
    void Close();
    bool Connected() const { return fd_ >= 0; }
    // Sends `line` and its newline.
    bool Send(const std::string& line);
    // The next line without its newline; false when none came within `seconds` or the program
    // closed the connection.
    bool ReadLine(std::string& line, double seconds);
    // Send, then ReadLine.
    bool Query(const std::string& line, std::string& reply, double seconds);

private:
    int fd_ = -1;
    std::string received_;
};

}  // namespace vireo::harness
