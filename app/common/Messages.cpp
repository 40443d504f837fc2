/*
 * Sends message boxes and file dialogs to two replaceable handlers, each held in a function-local
 * static that is built on first use, so a handler can be installed even during another file's
 * static initialisation.
 */
#include "Messages.h"

#include <cstdio>
#include <utility>

namespace vireo {

namespace {

MessageHandler& Handler() {
    static MessageHandler handler;
    return handler;
}

}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons) {
    MessageHandler& handler = Handler();
    // Without a handler, text "Disk full" under title "Vireo" prints "Vireo: Disk full", and an
    // OkCancel question also gets Ok.
    if (handler) return handler(MessageRequest{text, title, buttons});
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return MessageAnswer::Ok;
}

namespace {

FileDialogHandler& DialogHandler() {
    static FileDialogHandler handler;
    return handler;
}

}  // namespace

void SetFileDialogHandler(FileDialogHandler handler) { DialogHandler() = std::move(handler); }

std::string AskFileName(const FileDialogRequest& request) {
    FileDialogHandler& handler = DialogHandler();
    return handler ? handler(request) : std::string();
}

}  // namespace vireo
