#pragma once

// User messages from code that has no user interface of its own. The
// window installs a handler that shows a message box; without one the
// message goes to standard error (command-line tool, tests).

#include <functional>
#include <string>

namespace platform {

// The four kinds of box, each with its fixed caption and buttons:
// "Error" (OK), "Warning" (OK), "Information" (OK), "Confirm" (Yes, No).
enum class MsgKind { Error, Warning, Information, Confirm };

enum MsgAnswer { MSG_OK = 1, MSG_YES = 6, MSG_NO = 7 };

const char* MsgCaption(MsgKind kind);

using MessageHandler = std::function<int(MsgKind kind, const std::string& text)>;

// Installs the handler (an empty one restores the default); returns the old one.
MessageHandler SetMessageHandler(MessageHandler handler);

// Shows `text`; returns MSG_OK, or MSG_YES / MSG_NO for a confirmation
// (the default handler answers No to a confirmation: nothing is done unasked).
int ShowMessage(MsgKind kind, const std::string& text);

}  // namespace platform
