// The one seam through which the program shows message boxes. The window program installs a handler
// that opens a real message box; tests install one that records and answers.
#pragma once

#include <functional>
#include <string>

namespace vireo {

enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

struct MessageRequest {
    std::string text;
    std::string title;
    MessageButtons buttons = MessageButtons::Ok;
};

using MessageHandler = std::function<MessageAnswer(const MessageRequest&)>;

// Replaces the handler; an empty handler restores the default, which writes the text to standard
// error and answers Ok.
void SetMessageHandler(MessageHandler handler);

// Shows a message and returns the user's answer.
MessageAnswer ShowMessage(const std::string& text, const std::string& title = "Vireo",
                          MessageButtons buttons = MessageButtons::Ok);

}  // namespace vireo
