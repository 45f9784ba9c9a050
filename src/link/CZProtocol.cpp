#include "CZProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CZComMain.h"
#include "CZComManage.h"
#include "ComDefs.h"
#include "ComSequence.h"
#include "platform/Message.h"
#include "platform/Pump.h"
#include "platform/Trace.h"

namespace ZOZ::Communication {
namespace {

constexpr uint32_t kPollMs = 10;
constexpr uint32_t kStartPauseMs = 200;
constexpr uint32_t kEndPollMs = 50;
// Longer than any answer time-out plus a reaction: the receive thread always
// ends within it once asked to stop.
constexpr int64_t kRcvEndBoundMs = 60000;
constexpr int64_t kAbortFlushMs = 2000;

// The engine whose link thread is running here, if any.
thread_local const CZProtocol* tLinkThreadOf = nullptr;

}  // namespace

CZProtocol::CZProtocol(CZComManage* owner, tLINK_TIMEOUTS timeouts)
    : pParam(owner->Param()), pComMain(owner->ComMain()), parent(owner), mTimeouts(timeouts) {
    InitThread();
}

CZProtocol::~CZProtocol() {
    Abort();
    std::lock_guard lk(mSeqMutex);
    pSequence.reset();
}

bool CZProtocol::OnLinkThread() const {
    return tLinkThreadOf == this;
}

int32_t CZProtocol::AnswerTimeout(int32_t command_ptn) const {
    if (command_ptn == PTN_SELF_TEST) return mTimeouts.iSelfTestMs;
    if (command_ptn == PTN_CRC_CHECK) return mTimeouts.iCrcCheckMs;
    return mTimeouts.iAnswerMs;
}

void CZProtocol::InitThread() {
    pParam->iStop = 0;
    pParam->iSeqEnd = 0;
    pParam->hRcvEvents[EVT_RECEIVE].Reset();
    pParam->hSndEvents[EVT_SEND].Reset();
    pParam->hRcvEvents[EVT_STOP_RECEIVE].Reset();
    pParam->hSndEvents[EVT_STOP_SEND].Reset();
    mRcvDone.Reset();
    // Marked running before they start, so an Abort that follows at once
    // still waits for them.
    pParam->iRcvRunning = 1;
    pParam->iSndRunning = 1;
    // The callbacks run screen code on the receive thread, so both threads
    // keep the system's default stack rather than a minimal one.
    if (!pRcvThread.Start([this] { RcvThread(this); }, platform::ThreadPriority::AboveNormal)) {
        pParam->iRcvRunning = 0;
        mRcvDone.Set();
        platform::ShowMessage(platform::MsgKind::Error, "Thread create error.");
    }
    if (!pSndThread.Start([this] { SndThread(this); }, platform::ThreadPriority::AboveNormal)) {
        pParam->iSndRunning = 0;
        platform::ShowMessage(platform::MsgKind::Error, "Thread create error.");
    }
    platform::Sleep(kStartPauseMs);
}

void CZProtocol::InitData() {
    pParam->iStop = 0;
    pParam->iSeqEnd = 0;
}

bool CZProtocol::Start(const _tCOM_REQUEST_PARAM* req) {
    std::lock_guard lk(mSeqMutex);
    pSequence.reset();
    pSequence = ComSequence::Instance(this, req->command_ptn);
    if (!pSequence) return false;
    return pSequence->AtRequested(req);
}

void CZProtocol::Response(_tCOM_RESPONSE_PARAM* rsp) {
    parent->Response(rsp);
}

int32_t CZProtocol::SequenceState() {
    std::lock_guard lk(mSeqMutex);
    return pSequence ? pSequence->GetState() : -1;
}

bool CZProtocol::Abort() {
    if (OnLinkThread()) {
        // Waiting here for this very thread to end would never return.
#ifndef NDEBUG
        std::fprintf(stderr, "CZProtocol::Abort called on a link thread\n");
        std::abort();
#endif
        zDebugOutput("CZProtocol::Abort : refused on a link thread\n");
        return false;
    }
    {
        // The receive thread may be inside a callback; keep the window
        // responsive meanwhile rather than block it.
        std::unique_lock lk(mSeqMutex, std::defer_lock);
        while (!lk.try_lock()) {
            platform::PumpOneEvent();
            platform::Sleep(1);
        }
        if (pSequence) pSequence->AtAbort();
    }
    // Whatever the sequence queued (the self-test abort frame) goes out
    // before the threads are told to stop.
    WaitQueuedWritten(kAbortFlushMs);
    pParam->iStop = 1;
    pParam->hRcvEvents[EVT_RECEIVE].Reset();
    pParam->hSndEvents[EVT_SEND].Reset();
    pParam->hRcvEvents[EVT_STOP_RECEIVE].Set();
    pParam->hSndEvents[EVT_STOP_SEND].Set();
    WaitThreadEnd();
    return true;
}

void CZProtocol::WaitThreadEnd() {
    while (pParam->iSndRunning != 0 || pParam->iRcvRunning != 0) {
        platform::Sleep(kEndPollMs);
        platform::PumpOneEvent();
        pParam->hRcvEvents[EVT_RECEIVE].Reset();
        pParam->hSndEvents[EVT_SEND].Reset();
        pParam->hRcvEvents[EVT_STOP_RECEIVE].Set();
        pParam->hSndEvents[EVT_STOP_SEND].Set();
    }
    pRcvThread.Join();
    pSndThread.Join();
}

bool CZProtocol::QueueFrame(const uint8_t* text, uint16_t wTxtLen, uint16_t block, int32_t CNCT) {
    std::lock_guard lk(mTxMutex);
    if (!pComMain->zSendRsData(text, wTxtLen, block, CNCT, 0)) return false;
    ++mQueued;
    return true;
}

bool CZProtocol::QueueControl(uint8_t control) {
    std::lock_guard lk(mTxMutex);
    if (!pComMain->zSendRsData2(&control, 1)) return false;
    ++mQueued;
    return true;
}

void CZProtocol::QueueResend() {
    std::lock_guard lk(mTxMutex);
    pComMain->zReSendRsData();
    ++mQueued;
}

bool CZProtocol::WaitQueuedWritten(int64_t timeoutMs) {
    std::unique_lock lk(mTxMutex);
    return mTxWritten.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                               [this] { return mWritten >= mQueued || pParam->iSndRunning == 0; });
}

void CZProtocol::SndThread(CZProtocol* self) {
    tLinkThreadOf = self;
    self->SndLoop();
    tLinkThreadOf = nullptr;
}

void CZProtocol::RcvThread(CZProtocol* self) {
    tLinkThreadOf = self;
    self->RcvLoop();
    tLinkThreadOf = nullptr;
}

void CZProtocol::SndLoop() {
    zDebugOutput("zSndThread START\n");
    platform::Event& send = pParam->hSndEvents[EVT_SEND];
    platform::Event& stop = pParam->hSndEvents[EVT_STOP_SEND];
    for (;;) {
        // However the stop is noticed (flag or event), the same ending runs.
        if (pParam->iStop != 0 || platform::Event::WaitAny(send, stop) != 0) break;
        pComMain->zInitDevice();
        {
            std::lock_guard lk(mTxMutex);
            // Cleared before writing: a message queued during the write
            // sets it again and is written next, never lost.
            send.Reset();
            const uint64_t queued = mQueued;
            uint32_t err = 0;
            if (!pComMain->zWriteComm(&err)) zDebugOutput("Writing is not Completed\n");
            mWritten = queued;
        }
        mTxWritten.notify_all();
        if (pParam->iSeqEnd == 0) {
            zDebugOutput("Open RcvThread\n");
            pParam->hRcvEvents[EVT_RECEIVE].Set();
        }
    }
    zDebugOutput("zSndThread BREAK\n");
    if (pParam->iLinkState != LINK_CLOSED) {
        // The interface is closed only once nothing reads from it.
        mRcvDone.Wait(kRcvEndBoundMs);
        pComMain->zCloseComm();
        pComMain->zOpenComm();
    }
    zDebugOutput("zSndThread End\n");
    {
        std::lock_guard lk(mTxMutex);
        pParam->iSndRunning = 0;
    }
    mTxWritten.notify_all();
}

void CZProtocol::CutFrame(const uint8_t* msg) {
    std::memset(pParam->byRxFrame, 0, sizeof pParam->byRxFrame);
    const uint16_t len = zGetBE16(msg + kNiHeaderLen + 1);
    // The frame continues at byte 20 of the message; only what the message
    // buffer really holds is copied, so a LEN beyond it leaves zeros and the
    // check of the frame fails.
    const int32_t available = kNiBufSize - (kNiHeaderLen + 3);
    const int32_t want = len + 5;
    pParam->byRxFrame[FRM_STX] = STX;
    pParam->byRxFrame[FRM_LEN] = msg[kNiHeaderLen + 1];
    pParam->byRxFrame[FRM_LEN + 1] = msg[kNiHeaderLen + 2];
    std::memcpy(pParam->byRxFrame + FRM_TYPE, msg + kNiHeaderLen + 3,
                static_cast<std::size_t>(std::min(want, available)));
    pParam->dwRxLen = len + kFrameOverhead;
}

bool CZProtocol::Dispatch(RcvEvent ev) {
    std::lock_guard lk(mSeqMutex);
    ComSequence* seq = pSequence.get();
    if (!seq) return true;
    switch (ev) {
        case RcvEvent::Stx:
            seq->AtStxReceived();
            return true;
        case RcvEvent::Ack:
            seq->AtAckReceived();
            return true;
        case RcvEvent::Nak:
            seq->AtNakReceived();
            return true;
        case RcvEvent::Timeout:
            return seq->AtTimeout();
    }
    return true;
}

void CZProtocol::RcvLoop() {
    zDebugOutput("zRcvThread START!\n");
    platform::Event& receive = pParam->hRcvEvents[EVT_RECEIVE];
    platform::Event& stop = pParam->hRcvEvents[EVT_STOP_RECEIVE];
    uint8_t msg[kNiBufSize];
    while (pParam->iStop == 0) {
        if (platform::Event::WaitAny(receive, stop) != 0) {
            zDebugOutput("zRcvThread BREAK\n");
            break;
        }
        if (pParam->iStop != 0) break;

        const int32_t timeout = AnswerTimeout(pParam->command_ptn);
        int64_t remaining = timeout;
        uint32_t last = platform::GetTickCount();
        bool got = false;
        for (;;) {
            std::memset(msg, 0, sizeof msg);
            if (pComMain->zReadComm(msg, sizeof msg)) {
                got = true;
                break;
            }
            // A stop ends the wait at once instead of after the time-out.
            if (remaining <= 0 || pParam->iStop != 0) break;
            platform::Sleep(kPollMs);
            const uint32_t now = platform::GetTickCount();
            remaining -= static_cast<int64_t>(now - last);
            last = now;
        }
        if (pParam->iStop != 0) break;

        if (!got) {
            if (!Dispatch(RcvEvent::Timeout)) break;
            continue;
        }
        switch (msg[kNiHeaderLen]) {
            case STX: {
                const uint16_t len = zGetBE16(msg + kNiHeaderLen + 1);
                if (len > kMaxRxLen) {
                    zDebugOutput("zRcvThread : LEN[%u] dropped\n", len);
                    break;
                }
                CutFrame(msg);
                receive.Reset();
                Dispatch(RcvEvent::Stx);
                break;
            }
            case ACK:
                Dispatch(RcvEvent::Ack);
                break;
            case NAK:
                Dispatch(RcvEvent::Nak);
                break;
            default:
                break;
        }
        if (pParam->iSeqEnd != 0) receive.Reset();
        platform::Sleep(kPollMs);
    }
    zDebugOutput("zRcvThread End\n");
    pParam->iRcvRunning = 0;
    mRcvDone.Set();
}

}  // namespace ZOZ::Communication
