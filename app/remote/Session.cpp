#include "Session.h"

#include <utility>

namespace vireo::scpi {

namespace {

constexpr const char* TOO_LONG_LINE = "ERROR: line longer than 65536 bytes; Vireo closes this connection\n";

int32_t EventBitOf(int error) {
    if (error <= -100 && error > -200) return ESR_COMMAND_ERROR;
    if (error <= -200 && error > -300) return ESR_EXECUTION_ERROR;
    if (error <= -400 && error > -500) return ESR_QUERY_ERROR;
    return ESR_DEVICE_ERROR;
}

}  // namespace

void ErrorQueue::Push(int error, std::string_view context) {
    if (entries_.size() >= ERROR_QUEUE_LENGTH) {
        entries_.back() = ErrorEntry(QUEUE_OVERFLOW, {});
        return;
    }
    entries_.push_back(ErrorEntry(error, context));
}

std::string ErrorQueue::Pop() {
    if (entries_.empty()) return ErrorEntry(NO_ERROR, {});
    std::string entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
}

void CommandTable::Add(const char* pattern, Handler handler) {
    commands_.push_back({CompilePattern(pattern), std::move(handler)});
}

const Command* CommandTable::Find(const Unit& unit, const std::vector<std::string>& path,
                                  std::vector<int32_t>& suffixes,
                                  std::vector<std::string>& matchedPath) const {
    auto find = [&](const std::vector<std::string>& mnemonics) -> const Command* {
        for (const Command& command : commands_) {
            if (command.pattern.common != unit.common || command.pattern.query != unit.query) continue;
            if (MatchPattern(command.pattern, mnemonics, suffixes)) {
                matchedPath.assign(mnemonics.begin(), mnemonics.end() - 1);
                return &command;
            }
        }
        return nullptr;
    };
    if (!unit.common && !unit.rooted && !path.empty()) {
        std::vector<std::string> relative = path;
        relative.insert(relative.end(), unit.mnemonics.begin(), unit.mnemonics.end());
        if (const Command* command = find(relative)) return command;
    }
    return find(unit.mnemonics);
}

Session::Session(RemoteHost& host, const CommandTable& table) : host_(host), table_(table) {}

Session::~Session() {
    *alive_ = false;
}

void Session::Receive(std::string_view bytes) {
    while (!bytes.empty() && !closing_) {
        const size_t newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        if (partial_.size() + piece.size() > MAX_LINE_BYTES) {
            // Nothing more is read or executed: what was asked before the long line is answered.
            closing_ = true;
            output_ += TOO_LONG_LINE;
            partial_.clear();
            lines_.clear();
            units_.clear();
            return;
        }
        partial_.append(piece);
        if (newline == std::string_view::npos) return;
        queuedBytes_ += partial_.size();
        lines_.push_back(std::move(partial_));
        partial_.clear();
        bytes.remove_prefix(newline + 1);
    }
}

bool Session::Run(size_t maxUnits, size_t outputRoom) {
    room_ = outputRoom;
    size_t ran = 0;
    if (awaitingCapture_ && !closing_ && !overflowed_) {
        if (host_.CaptureCurrent()) {
            awaitingCapture_ = false;
        } else if (host_.Now() >= captureDeadline_) {
            awaitingCapture_ = false;
            captureWaitExpired_ = true;
        } else {
            return false;
        }
    }
    while (!Held() && !closing_ && !overflowed_) {
        if (!inLine_) {
            if (lines_.empty()) return false;
            std::string line = std::move(lines_.front());
            lines_.pop_front();
            queuedBytes_ -= line.size();
            std::vector<Unit> units = SplitLine(line);
            units_.assign(std::make_move_iterator(units.begin()), std::make_move_iterator(units.end()));
            inLine_ = true;
            path_.clear();
        }
        if (units_.empty()) {
            EndLine();
            continue;
        }
        if (ran == maxUnits) return true;
        Unit unit = std::move(units_.front());
        units_.pop_front();
        const std::vector<std::string> path = path_;
        Execute(unit);
        if (awaitingCapture_) {
            // It runs again from where it stood, once the capture has come or the wait has run out.
            path_ = path;
            units_.push_front(std::move(unit));
        }
        ++ran;
    }
    return false;
}

void Session::EndLine() {
    inLine_ = false;
    if (replies_.empty()) return;
    for (size_t i = 0; i < replies_.size(); ++i) {
        if (i > 0) output_ += ';';
        output_ += replies_[i];
    }
    output_ += '\n';
    replies_.clear();
    replyBytes_ = 0;
}

void Session::Execute(const Unit& unit) {
    if (unit.error != NO_ERROR) {
        Fail(unit.error, unit.header);
        return;
    }
    std::vector<int32_t> suffixes;
    std::vector<std::string> matchedPath;
    const Command* command = table_.Find(unit, path_, suffixes, matchedPath);
    if (!command) {
        Fail(UNDEFINED_HEADER, unit.header);
        return;
    }
    if (!unit.common) path_ = std::move(matchedPath);
    Call call{*this, host_, suffixes, unit.parameters};
    command->handler(call);
}

void Session::Reply(std::string text) {
    // A line's replies go out together: they must fit beside what waits already.
    if (output_.size() + replyBytes_ + text.size() + 1 > room_) {
        overflowed_ = true;
        return;
    }
    replyBytes_ += text.size() + 1;
    replies_.push_back(std::move(text));
}

void Session::Fail(int error, std::string_view context) {
    errors_.Push(error, context);
    eventStatus |= EventBitOf(error);
}

void Session::Hold() {
    held_ = true;
}

void Session::Release() {
    if (!held_) return;
    held_ = false;
    if (resumed_) resumed_();
}

void Session::AwaitCapture(double limitSeconds) {
    awaitingCapture_ = true;
    captureDeadline_ = host_.Now() + limitSeconds;
}

void Session::CaptureCompleted() {
    captureWaitExpired_ = false;
    if (awaitingCapture_ && host_.CaptureCurrent() && resumed_) resumed_();
}

}  // namespace vireo::scpi
