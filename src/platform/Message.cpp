/*
 * Routes user messages through one process-wide handler: SetMessageHandler swaps it under a mutex,
 * and ShowMessage copies it under the lock and calls it unlocked, or without one prints "Caption:
 * text" to standard error.
 */
#include "Message.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex gMutex;
MessageHandler gHandler;
}  // namespace

const char* MsgCaption(MsgKind kind) {
    switch (kind) {
        case MsgKind::Error:
            return "Error";
        case MsgKind::Warning:
            return "Warning";
        case MsgKind::Information:
            return "Information";
        case MsgKind::Confirm:
            return "Confirm";
    }
    return "";
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    std::lock_guard lk(gMutex);
    std::swap(gHandler, handler);
    return handler;
}

int ShowMessage(MsgKind kind, const std::string& text) {
    MessageHandler handler;
    {
        std::lock_guard lk(gMutex);
        handler = gHandler;
    }
    // Run unlocked, so a handler may show a message or swap the handler itself without deadlock.
    if (handler) return handler(kind, text);
    std::fprintf(stderr, "%s: %s\n", MsgCaption(kind), text.c_str());
    return kind == MsgKind::Confirm ? MSG_NO : MSG_OK;
}

}  // namespace platform
