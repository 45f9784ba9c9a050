#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Frame.h"
#include "platform/Event.h"

namespace ZOZ::Communication {

enum : int32_t {
    LINK_CLOSED = 0,
    LINK_IDLE = 1,
    LINK_BUSY = 2,
    LINK_ERROR = 3,
};

enum { EVT_SEND = 0, EVT_STOP_SEND = 1 };
enum { EVT_RECEIVE = 0, EVT_STOP_RECEIVE = 1 };

// The one record through which the link objects cooperate. Not byte-packed:
// it holds events and atomics shared between threads, which need their
// natural alignment; it never travels over the wire.
struct _tCOM_MANAGE_PARAM {
    std::atomic<int32_t> CNCT{0};
    std::atomic<int32_t> command_ptn{0};
    std::atomic<int32_t> iLinkState{LINK_CLOSED};
    std::atomic<int32_t> iPriority{255};
    std::atomic<int32_t> iSeqEnd{0};
    std::atomic<int32_t> iStop{0};
    std::string strDevice = "LON1";
    platform::Event hSndEvents[2];
    std::atomic<int32_t> iSndRunning{0};
    platform::Event hRcvEvents[2];
    std::atomic<int32_t> iRcvRunning{0};
    uint8_t byTxBuf[kFrameBufSize] = {};
    int32_t dwTxLen = 0;
    uint8_t byRxFrame[kFrameBufSize] = {};
    int32_t dwRxLen = 0;
};

}  // namespace ZOZ::Communication
