// Remote control of the real program under Xvfb on the simulated instrument: hostile clients on its
// socket (garbage, NUL bytes, a line of a megabyte, a hundred idle clients, a client that never reads
// its waveforms, a flood of connections) leave the capture cycle at its pace, the memory flat and a
// well-behaved client served; and the panel and the remote client see each other's changes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Loopback.h"
#include "ProgramFixture.h"
#include "ScopeControls.h"

namespace {

using namespace vireo::harness;

constexpr double START_SECONDS = 30.0;
constexpr double REPLY_SECONDS = 10.0;
constexpr double PHASE_SECONDS = 30.0;
constexpr double POLL_SECONDS = 0.02;
constexpr int64_t STEADY_BLOCKS = 3;
// The capture timer's 10 ms ticks, with the slack of a loaded machine (the soak run's bound).
constexpr double MIN_CYCLES_PER_SECOND = 95.0;
constexpr double MAX_GROWTH_MIB = 4.0;
constexpr int MAX_CLIENTS = 8;

// A raw client for what a line client would never send.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            Close();
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    bool Connected() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Sends what the socket takes within `seconds`; false once the program closed the connection.
    bool Send(const std::string& bytes, double seconds) {
        const double end = MonotonicSeconds() + seconds;
        size_t sent = 0;
        while (sent < bytes.size() && MonotonicSeconds() < end) {
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n =
                send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // At least `bytes` bytes, or what came within `seconds`.
    std::string ReadAtLeast(size_t bytes, double seconds) {
        std::string text;
        const double end = MonotonicSeconds() + seconds;
        char buffer[4096];
        while (text.size() < bytes && MonotonicSeconds() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    // Everything until the program closes the connection, or `seconds`; `closed` tells which.
    std::string ReadUntilClosed(double seconds, bool& closed) {
        std::string text;
        closed = false;
        const double end = MonotonicSeconds() + seconds;
        char buffer[65536];
        while (MonotonicSeconds() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                closed = true;
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

private:
    int fd_ = -1;
};

class RemoteControlTest : public PrivateRuntimeProgramTest {
protected:
    void SetUp() override {
        PrivateRuntimeProgramTest::SetUp();
        if (HasFatalFailure()) return;
        port = FreeLoopbackPort();
        ASSERT_NE(port, 0);
        program->AddArguments({"--remote=" + std::to_string(port)});
        ASSERT_TRUE(program->Start(""));
        ASSERT_TRUE(program->WaitForBlocks(STEADY_BLOCKS, START_SECONDS)) << "no captures arrived";
        ASSERT_TRUE(client.Connect(port, START_SECONDS));
        std::string identity;
        ASSERT_TRUE(client.Query("*IDN?", identity, REPLY_SECONDS));
        ASSERT_EQ(identity.rfind("Vireo,Vireo DSO,0,", 0), 0u) << identity;
    }

    std::string Ask(const std::string& query) {
        std::string reply;
        EXPECT_TRUE(client.Query(query, reply, REPLY_SECONDS)) << query;
        return reply;
    }

    // Waits until `query` answers `expected`.
    bool AnswersSoon(const std::string& query, const std::string& expected) {
        const double end = MonotonicSeconds() + REPLY_SECONDS;
        std::string reply;
        while (MonotonicSeconds() < end) {
            if (client.Query(query, reply, REPLY_SECONDS) && reply == expected) return true;
            SleepSeconds(POLL_SECONDS);
        }
        ADD_FAILURE() << query << " answered " << reply << ", not " << expected;
        return false;
    }

    int port = 0;
    LineClient client;
};

struct Hostile {
    const char* name;
    // Does its harm; returns false when the program did not answer it as it should.
    std::function<bool(int port)> act;
};

std::string Garbage(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(bytes, '\0');
    for (char& c : text) c = static_cast<char>(random() & 0xFF);
    return text;
}

const Hostile HOSTILE[] = {
    {"garbage",
     [](int port) {
         RawClient raw(port);
         if (!raw.Connected() || !raw.Send(Garbage(256 * 1024, 7) + "\n", PHASE_SECONDS)) return false;
         // Whatever it made of that, it still answers.
         return raw.Send(":SYST:ERR:COUN?\n", PHASE_SECONDS);
     }},
    {"NUL bytes",
     [](int port) {
         RawClient raw(port);
         std::string nuls;
         for (int i = 0; i < 1000; ++i) nuls += std::string(64, '\0') + (i % 3 ? "\n" : ";\n");
         return raw.Connected() && raw.Send(nuls, PHASE_SECONDS);
     }},
    {"a line of a megabyte",
     [](int port) {
         RawClient raw(port);
         if (!raw.Connected()) return false;
         raw.Send(std::string(1 << 20, 'A'), PHASE_SECONDS);  // refused part way: may fail
         bool closed = false;
         const std::string said = raw.ReadUntilClosed(PHASE_SECONDS, closed);
         return closed && said.find("longer than 65536") != std::string::npos;
     }},
    {"a hundred idle clients",
     [](int port) {
         std::vector<std::unique_ptr<RawClient>> idle;
         for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<RawClient>(port));
         // The good client holds one place: seven more are served, the rest told why and closed.
         std::vector<bool> closed(idle.size(), false);
         std::vector<std::string> said(idle.size());
         int count = 0;
         const double end = MonotonicSeconds() + PHASE_SECONDS;
         while (count < 100 - (MAX_CLIENTS - 1) && MonotonicSeconds() < end) {
             for (size_t i = 0; i < idle.size(); ++i) {
                 if (closed[i]) continue;
                 bool now = false;
                 said[i] += idle[i]->ReadUntilClosed(0.01, now);
                 if (now) {
                     closed[i] = true;
                     if (said[i].find("8 clients") != std::string::npos) ++count;
                 }
             }
         }
         // A client of an earlier phase may not have been seen to go yet: it holds a place a
         // little longer. Those kept are served.
         const auto kept = std::find(closed.begin(), closed.end(), false);
         if (count < 100 - (MAX_CLIENTS - 1) || kept == closed.end()) {
             std::printf("%d clients refused\n", count);
             return false;
         }
         RawClient& served = *idle[static_cast<size_t>(kept - closed.begin())];
         return served.Send("*IDN?\n", PHASE_SECONDS) &&
                served.ReadAtLeast(6, PHASE_SECONDS).rfind("Vireo,", 0) == 0;
     }},
    {"a client that never reads its waveforms",
     [](int port) {
         RawClient raw(port);
         if (!raw.Connected()) return false;
         std::string queries;
         for (int i = 0; i < 200; ++i) queries += ":WAV:FORM ASC;:WAV:DATA?;:WAV:FORM BYTE;:WAV:DATA?\n";
         // It keeps asking and never reads: the program caps what waits for it and drops it.
         const double end = MonotonicSeconds() + PHASE_SECONDS;
         while (MonotonicSeconds() < end)
             if (!raw.Send(queries, 1.0)) return true;
         return false;
     }},
    {"a flood of connections",
     [](int port) {
         for (int i = 0; i < 2000; ++i) {
             RawClient raw(port);
             if (i % 2) raw.Send("*IDN?\n", 1.0);
         }
         return true;
     }},
};

TEST_F(RemoteControlTest, HostileClientsLeaveCaptureMemoryAndOtherClientsAlone) {
    ProcessFigures before;
    ASSERT_TRUE(program->ReadProcess(before));
    for (const Hostile& hostile : HOSTILE) {
        SCOPED_TRACE(hostile.name);
        const TapCounters start = program->Counters();
        const double from = MonotonicSeconds();
        EXPECT_TRUE(hostile.act(port)) << hostile.name;
        // The capture cycle kept its pace meanwhile, and the well-behaved client is still served.
        const double seconds = MonotonicSeconds() - from;
        [[maybe_unused]] const double rate =
            static_cast<double>(program->Counters().cycles - start.cycles) / seconds;
#ifndef VIREO_SANITIZED
        if (seconds > 1.0) {
            EXPECT_GE(rate, MIN_CYCLES_PER_SECOND) << "over " << seconds << " s";
        }
#endif
        EXPECT_EQ(Ask("*OPC?"), "1");
        EXPECT_TRUE(program->Running());
    }
    EXPECT_TRUE(
        program->WaitForBlocks(program->Counters().blocksAcknowledged + STEADY_BLOCKS, REPLY_SECONDS));
    ProcessFigures after;
    ASSERT_TRUE(program->ReadProcess(after));
#ifndef VIREO_SANITIZED
    EXPECT_LE(after.residentMiB - before.residentMiB, MAX_GROWTH_MIB);
#endif
    EXPECT_TRUE(MessageBoxes(*x).empty());
}

TEST_F(RemoteControlTest, ThePanelFollowsARemoteChangeAndTheQueryAPanelChange) {
    // CH.B on from the remote: the panel's box shows it, so a click on it turns CH.B off again.
    EXPECT_EQ(Ask(":CHAN2:DISP ON;:CHAN2:DISP?"), "1");
    ASSERT_TRUE(SwitchChannelBOn(*x));
    AnswersSoon(":CHAN2:DISP?", "0");
    ASSERT_TRUE(SwitchChannelBOn(*x));
    AnswersSoon(":CHAN2:DISP?;:TRIG:SOUR?", "1;CHAN2");
    // TIME A from the panel's list shows in the next query; from the remote, in the program's pace.
    ASSERT_TRUE(ChooseTimeA(*x, 16));
    AnswersSoon(":TIM:SCAL?", "1.000000E-03");
    EXPECT_EQ(Ask(":TIM:SCAL 1;:TIM:SCAL?"), "1.000000E+00");
    // At 1 s/div the program reads roll samples: the instrument follows the remote change too.
    const TapCounters start = program->Counters();
    const double end = MonotonicSeconds() + REPLY_SECONDS;
    while (program->Counters().rollReads[0] == start.rollReads[0] && MonotonicSeconds() < end)
        SleepSeconds(POLL_SECONDS);
    EXPECT_GT(program->Counters().rollReads[0], start.rollReads[0]);
    EXPECT_EQ(Ask(":SYST:ERR?"), "0,\"No error\"");
}

TEST_F(RemoteControlTest, AutoscaleAnswersOpcWhenItHasFinishedAndOthersGoOn) {
    LineClient other;
    ASSERT_TRUE(other.Connect(port, REPLY_SECONDS));
    ASSERT_TRUE(client.Send(":TIM:SCAL 1ms;:AUToscale;*OPC?"));
    // Meanwhile another client is answered, and captures go on.
    std::string reply;
    EXPECT_TRUE(other.Query("*IDN?", reply, REPLY_SECONDS));
    const int64_t blocks = program->Counters().blocksAcknowledged;
    ASSERT_TRUE(client.ReadLine(reply, 60.0)) << "no answer to *OPC? after :AUToscale";
    EXPECT_EQ(reply, "1");
    EXPECT_GT(program->Counters().blocksAcknowledged, blocks);
    // The simulator's 20 kHz sine on channel A: automatic setup left a timebase that shows it.
    EXPECT_NE(Ask(":TIM:SCAL?"), "1.000000E-03");
    EXPECT_EQ(Ask(":SYST:ERR?"), "0,\"No error\"");
}

TEST_F(RemoteControlTest, WaveformBlockAndMeasurementsOfTheSimulatedSine) {
    const std::string points = Ask(":WAV:SOUR CHAN1;:WAV:FORM BYTE;:WAV:POIN?");
    EXPECT_EQ(points, "500");
    RawClient raw(port);
    ASSERT_TRUE(raw.Connected());
    ASSERT_TRUE(raw.Send(":WAV:SOUR CHAN1;:WAV:FORM BYTE;:WAV:DATA?\n", REPLY_SECONDS));
    // The whole block arrives: '#', three digits, 500 bytes, the newline.
    std::string block = raw.ReadAtLeast(506, REPLY_SECONDS);
    ASSERT_EQ(block.size(), 506u);
    EXPECT_EQ(block.substr(0, 5), "#3500");
    EXPECT_EQ(block.back(), '\n');
    const double frequency = std::stod(Ask(":MEAS:FREQ? CHAN1"));
    EXPECT_NEAR(frequency, 20e3, 20e3 * 0.02);
    EXPECT_EQ(Ask(":MEAS:VPP? CHAN2"), "9.9E37");
    EXPECT_EQ(Ask(":SYST:ERR?"), "-221,\"Settings conflict;no CH.B\"");
}

// A reading asked on the same line as a change of the timebase is of a capture taken at the new
// timebase, whichever came before: 1 kHz squares on both channels (CH.A made one, CH.B the
// calibration signal) read 1 kHz at 1 ms/div and 2 ms/div alike, CH.A's block loaded first in a
// dual capture included (a capture from before the change, read with the new timebase, gives 500 Hz
// or 2 kHz). *OPC? after a change answers once such a capture has come, so that :STOP then holds
// one; and :SINGle;*OPC? answers once its capture is taken.
TEST_F(RemoteControlTest, ReadingsRightAfterAChangeAreOfACaptureTakenUnderIt) {
    ASSERT_TRUE(program->Command("a=square,a.freq=1k,a.amp=1,a.offset=0", REPLY_SECONDS));
    ASSERT_EQ(Ask(":CHAN1:SCAL 0.5;COUP DC;:CHAN2:DISP ON;SCAL 0.5;COUP DC;:TRIG:SOUR CHAN1;*OPC?"), "1");
    auto frequencies = [&](const std::string& line) {
        const std::string reply = Ask(line);
        const size_t separator = reply.find(';');
        if (separator == std::string::npos) return std::pair{0.0, 0.0};
        return std::pair{std::stod(reply), std::stod(reply.substr(separator + 1))};
    };
    for (int i = 0; i < 8; ++i) {
        const std::string scale = i % 2 ? "2E-3" : "1E-3";
        const auto [a, b] = frequencies(":TIM:SCAL " + scale + ";:MEAS:FREQ? CHAN1;:MEAS:FREQ? CHAN2");
        EXPECT_NEAR(a, 1000.0, 20.0) << "CH.A at " << scale << " s/div";
        EXPECT_NEAR(b, 1000.0, 20.0) << "CH.B at " << scale << " s/div";
    }
    EXPECT_EQ(Ask(":TIM:SCAL 1E-3;*OPC?"), "1");
    EXPECT_EQ(Ask(":STOP;*OPC?"), "1");
    const auto [a, b] = frequencies(":MEAS:FREQ? CHAN1;:MEAS:FREQ? CHAN2");
    EXPECT_NEAR(a, 1000.0, 20.0);
    EXPECT_NEAR(b, 1000.0, 20.0);
    const std::string preamble = Ask(":WAV:SOUR CHAN1;:WAV:PRE?");
    EXPECT_EQ(preamble.substr(0, 10), "0,0,500,1,") << preamble;
    EXPECT_NEAR(std::stod(preamble.substr(10)), 20e-6, 1e-12) << preamble;

    EXPECT_EQ(Ask(":RUN;:TIM:SCAL 2E-3;:SINGle;*OPC?"), "1");
    EXPECT_NEAR(std::stod(Ask(":MEAS:FREQ? CHAN1")), 1000.0, 20.0);
    // Stopped with the single capture: the timebase is held.
    EXPECT_EQ(Ask(":TIM:SCAL 1E-3;:TIM:SCAL?"), "2.000000E-03");
    EXPECT_EQ(Ask(":SYST:ERR?;:SYST:ERR?"), "-221,\"Settings conflict;acquisition stopped\";0,\"No error\"");
    EXPECT_EQ(Ask(":TRIG:MODE AUTO;*OPC?"), "1");
}

}  // namespace
