#pragma once

// The request and answer records every screen exchanges with the link, and
// the callback types built around them.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Message.h"

namespace ZOZ::Communication {

// Not byte-packed: both records carry a pointer and never leave the
// process, and a misaligned pointer field would trap every caller that takes
// a reference to it.

// Filled by the requesting screen. The link copies the data before Request
// returns, so a buffer on the caller's stack suffices.
struct _tCOM_REQUEST_PARAM {
    int32_t CNCT = 0;         // _tCONNECT_PTN
    int32_t command_ptn = 0;  // _tCOMMAND_PTN
    int32_t iPriority = 255;  // lower is more urgent
    uint32_t dwDataLen = 0;
    const uint8_t* pbyData = nullptr;  // may be null when dwDataLen is 0
};

// Built by the link. The record and the bytes it points to are valid only
// while the callback runs; a receiver copies what it keeps.
struct _tCOM_RESPONSE_PARAM {
    int32_t CNCT = 0;
    int32_t command_ptn = 0;
    int32_t iResult = 0;
    int32_t iPriority = 255;
    int32_t dwDataLen = 0;
    const uint8_t* pbyData = nullptr;  // received frame, progress data, or null
};

// Called with every answer to a request, on the link's receive thread (or on
// the requesting thread when the interface fails to open).
using ResponseDelegate = std::function<void(_tCOM_RESPONSE_PARAM* rsp)>;

// Work handed to another thread: the asynchronous abort, closing the window.
using CommonDelegate = std::function<void()>;

// How the download progress window posts its own ending: dialog result,
// message text, caption and the icon of the box.
using ExitDownloadDelegate = std::function<void(
    int dialogResult, const std::string& text, const std::string& caption, platform::MsgKind icon)>;

}  // namespace ZOZ::Communication
