#include "Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "ScopeProgram.h"

namespace vireo::harness {

namespace {

constexpr double RETRY_SECONDS = 0.05;

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool LineClient::Connect(int port, double seconds) {
    Close();
    const double end = MonotonicSeconds() + seconds;
    const sockaddr_in address = Loopback(port);
    do {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // A query is one short line: send it at once, as a client's round trip needs.
            const int on = 1;
            setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return true;
        }
        Close();
        SleepSeconds(RETRY_SECONDS);
    } while (MonotonicSeconds() < end);
    return false;
}

void LineClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    received_.clear();
}

bool LineClient::Send(const std::string& line) {
    if (fd_ < 0) return false;
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t wrote = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

bool LineClient::ReadLine(std::string& line, double seconds) {
    if (fd_ < 0) return false;
    const double end = MonotonicSeconds() + seconds;
    for (;;) {
        if (const size_t newline = received_.find('\n'); newline != std::string::npos) {
            line = received_.substr(0, newline);
            received_.erase(0, newline + 1);
            return true;
        }
        const double left = end - MonotonicSeconds();
        if (left <= 0) return false;
        pollfd ready{fd_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::ceil(left * 1e3)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        char chunk[4096];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        received_.append(chunk, static_cast<size_t>(got));
    }
}

bool LineClient::Query(const std::string& line, std::string& reply, double seconds) {
    return Send(line) && ReadLine(reply, seconds);
}

}  // namespace vireo::harness
