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

// File dialogs go through the same kind of seam.
enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::string filter;  // "Description (*.ext)", as the dialog shows it
    std::string initialName;
};

// Returns the chosen path, or an empty string when the user cancelled.
using FileDialogHandler = std::function<std::string(const FileDialogRequest&)>;

// Replaces the handler; an empty handler restores the default, which cancels every dialog.
void SetFileDialogHandler(FileDialogHandler handler);

std::string AskFileName(const FileDialogRequest& request);

}  // namespace vireo
