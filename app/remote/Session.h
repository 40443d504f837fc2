// One remote client's conversation: its bytes in, its lines split into units and executed against
// the command table, its replies out, its error queue and status registers. Bounded everywhere: a
// line over MAX_LINE_BYTES ends the conversation, and the replies waiting to be sent never grow past
// the room the transport gives. Knows nothing of sockets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "RemoteHost.h"
#include "Scpi.h"

namespace vireo::scpi {

inline constexpr size_t ERROR_QUEUE_LENGTH = 20;
// Input lines waiting to be executed; the transport stops reading while they fill it.
inline constexpr size_t INPUT_ROOM_BYTES = 2 * MAX_LINE_BYTES;

enum class WaveformFormat { Byte, Ascii };

// The error queue: oldest first; when full, the newest entry gives way to "Queue overflow".
class ErrorQueue {
public:
    void Push(int error, std::string_view context);
    // The oldest entry, taken off; `0,"No error"` when empty.
    std::string Pop();
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    std::deque<std::string> entries_;
};

class Session;

// What a handler gets: the matched suffixes, the parameters, and its session.
struct Call {
    Session& session;
    RemoteHost& host;
    const std::vector<int32_t>& suffixes;
    const std::vector<std::string>& parameters;
};
using Handler = std::function<void(Call&)>;

struct Command {
    Pattern pattern;
    Handler handler;
};

// The command table: patterns mapped to handlers.
class CommandTable {
public:
    void Add(const char* pattern, Handler handler);
    // The command `unit` names, tried from `path` (the relative path of a compound line) and
    // then from the root; nullptr when none. `matchedPath` becomes the path a following unit starts
    // from.
    const Command* Find(const Unit& unit, const std::vector<std::string>& path,
                        std::vector<int32_t>& suffixes, std::vector<std::string>& matchedPath) const;
    const std::vector<Command>& Commands() const { return commands_; }

private:
    std::vector<Command> commands_;
};

class Session {
public:
    Session(RemoteHost& host, const CommandTable& table);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Bytes from the client. Complete lines wait for Run; a line longer than MAX_LINE_BYTES closes
    // the conversation (Closing) with a last line telling why.
    void Receive(std::string_view bytes);
    // Whether the transport may read more for this session now.
    bool WantsInput() const { return !closing_ && queuedBytes_ + partial_.size() < INPUT_ROOM_BYTES; }

    // Executes waiting units, at most `maxUnits`, while not held and while the replies fit in
    // `outputRoom` bytes beside what is already waiting in Output. Returns true when units are left
    // that could run now.
    bool Run(size_t maxUnits, size_t outputRoom);
    // Held by this client's own AUTO SET until it has finished, or waiting for a capture.
    bool Held() const { return held_ || awaitingCapture_; }
    // Called when a hold ends: the transport runs the session again.
    void SetResumed(std::function<void()> resumed) { resumed_ = std::move(resumed); }
    // Waiting for a capture at the present settings (AwaitCapture): the transport tells the session
    // of every completed capture, and runs it now and then so that it notices when the wait has run
    // out.
    bool AwaitingCapture() const { return awaitingCapture_; }
    void CaptureCompleted();

    // Replies ready to send; the transport takes them.
    std::string& Output() { return output_; }
    // The conversation is over: send Output, then close.
    bool Closing() const { return closing_; }
    // The replies outgrew the room the transport gave: drop the client.
    bool Overflowed() const { return overflowed_; }

    // For the handlers.
    void Reply(std::string text);
    void Fail(int error, std::string_view context = {});
    ErrorQueue& Errors() { return errors_; }
    void Hold();
    // Ends a hold from outside (the AUTO SET has finished).
    void Release();
    // For a handler whose reply reads the capture while the host's is not current: the unit runs
    // again, and the units after it wait, until the host has a current capture or `limitSeconds`
    // have passed on its clock. The handler must not have replied.
    void AwaitCapture(double limitSeconds);
    // True from a wait for a capture that ran out until the next capture completes: meanwhile the
    // replies that read the capture say at once that there is none, rather than wait in turn.
    bool CaptureWaitExpired() const { return captureWaitExpired_; }
    WaveformFormat waveformFormat = WaveformFormat::Byte;
    int waveformSource = 0;            // 0 CH.A, 1 CH.B
    int32_t eventStatus = 0;           // *ESR
    int32_t eventStatusEnable = 0;     // *ESE
    int32_t serviceRequestEnable = 0;  // *SRE
    // The token a queued action holds to tell whether its session still exists.
    std::weak_ptr<bool> Alive() const { return alive_; }

private:
    void Execute(const Unit& unit);
    void EndLine();

    RemoteHost& host_;
    const CommandTable& table_;
    std::string partial_;  // the line being received
    std::deque<std::string> lines_;
    size_t queuedBytes_ = 0;
    std::deque<Unit> units_;  // of the line being executed
    bool inLine_ = false;
    std::vector<std::string> path_;     // the relative path of the line's compound units
    std::vector<std::string> replies_;  // of the line being executed, joined by ';' at its end
    size_t replyBytes_ = 0;
    size_t room_ = 0;
    std::string output_;
    ErrorQueue errors_;
    bool held_ = false;
    bool awaitingCapture_ = false;
    bool captureWaitExpired_ = false;
    double captureDeadline_ = 0.0;
    bool closing_ = false;
    bool overflowed_ = false;
    std::function<void()> resumed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The Standard Event Status Register's bits.
inline constexpr int32_t ESR_OPERATION_COMPLETE = 1 << 0;
inline constexpr int32_t ESR_QUERY_ERROR = 1 << 2;
inline constexpr int32_t ESR_DEVICE_ERROR = 1 << 3;
inline constexpr int32_t ESR_EXECUTION_ERROR = 1 << 4;
inline constexpr int32_t ESR_COMMAND_ERROR = 1 << 5;

}  // namespace vireo::scpi
