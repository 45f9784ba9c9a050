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
    {
        // Whatever the stopped writer left unwritten is gone with it.
        std::lock_guard lk(mTxMutex);
        mWritten = mQueued;
    }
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
    mReports.clear();
    pSequence = ComSequence::Instance(this, req->command_ptn);
    if (!pSequence) return false;
    return pSequence->AtRequested(req);
}

void CZProtocol::Response(_tCOM_RESPONSE_PARAM* rsp) {
    parent->Response(rsp);
}

void CZProtocol::Collect(const _tCOM_RESPONSE_PARAM& rsp, bool ended) {
    PendingReport r;
    r.rsp = rsp;
    r.ended = ended;
    if (rsp.pbyData) {
        // An exact-size copy: the frame buffer may be refilled before the
        // report goes out, and a reader that strays past the end is caught.
        const std::size_t n = rsp.dwDataLen > 0 ? static_cast<std::size_t>(rsp.dwDataLen) : 0;
        r.data = std::make_unique<uint8_t[]>(n ? n : 1);
        if (n) std::memcpy(r.data.get(), rsp.pbyData, n);
        r.rsp.pbyData = r.data.get();
        r.rsp.dwDataLen = static_cast<int32_t>(n);
    }
    mReports.push_back(std::move(r));
}

std::vector<CZProtocol::PendingReport> CZProtocol::TakeReports() {
    std::vector<PendingReport> out;
    out.swap(mReports);
    return out;
}

void CZProtocol::Deliver(std::vector<PendingReport>& reports) {
    for (PendingReport& r : reports)
        parent->Deliver(&r.rsp, r.ended);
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
        // Callbacks run outside this lock, so it is only ever held briefly.
        std::lock_guard lk(mSeqMutex);
        if (pSequence) pSequence->AtAbort();
        mReports.clear();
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

void CZProtocol::FlushLocked(std::unique_lock<std::mutex>& lk, int64_t timeoutMs) {
    // The buffer holds one message: one not yet written (the ACK of the answer
    // a caller is reacting to) must go out before the next replaces it.
    const bool flushed = mTxWritten.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] {
        return mWritten >= mQueued || pParam->iSndRunning == 0 || pParam->iStop != 0;
    });
    if (!flushed) zDebugOutput("CZProtocol : previous message still unwritten, replaced\n");
}

bool CZProtocol::QueueFrame(const uint8_t* text, uint16_t wTxtLen, uint16_t block, int32_t CNCT) {
    std::unique_lock lk(mTxMutex);
    FlushLocked(lk, kQueueFlushMs);
    if (!pComMain->zSendRsData(text, wTxtLen, block, CNCT, 0)) return false;
    ++mQueued;
    return true;
}

bool CZProtocol::QueueControl(uint8_t control) {
    std::unique_lock lk(mTxMutex);
    FlushLocked(lk, kQueueFlushMs);
    if (!pComMain->zSendRsData2(&control, 1)) return false;
    ++mQueued;
    return true;
}

void CZProtocol::QueueResend() {
    std::unique_lock lk(mTxMutex);
    FlushLocked(lk, kQueueFlushMs);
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
            send.Reset();
            const uint64_t queued = mQueued;
            uint32_t err = 0;
            if (!pComMain->zWriteComm(&err)) zDebugOutput("Writing is not Completed\n");
            // Armed before the message counts as written, so whoever waited
            // for the write and starts a new exchange finds this one settled.
            if (pParam->iSeqEnd == 0) {
                zDebugOutput("Open RcvThread\n");
                ++mArmCount;
                pParam->hRcvEvents[EVT_RECEIVE].Set();
            }
            mWritten = queued;
        }
        mTxWritten.notify_all();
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
    bool result = true;
    std::vector<PendingReport> reports;
    {
        std::lock_guard lk(mSeqMutex);
        ComSequence* seq = pSequence.get();
        if (!seq) return true;
        switch (ev) {
            case RcvEvent::Stx:
                // Not taken: the frame was not this exchange's, which goes on
                // waiting unless it is already over.
                result = seq->AtStxReceived() || seq->Finished();
                break;
            case RcvEvent::Ack:
                seq->AtAckReceived();
                break;
            case RcvEvent::Nak:
                seq->AtNakReceived();
                break;
            case RcvEvent::Timeout:
                result = seq->AtTimeout();
                break;
        }
        reports = TakeReports();
    }
    Deliver(reports);
    return result;
}

void CZProtocol::RcvLoop() {
    using Clock = std::chrono::steady_clock;
    zDebugOutput("zRcvThread START!\n");
    platform::Event& receive = pParam->hRcvEvents[EVT_RECEIVE];
    platform::Event& stop = pParam->hRcvEvents[EVT_STOP_RECEIVE];
    platform::Event& arrival = pComMain->ArrivalEvent();
    uint8_t msg[kNiBufSize];
    // A message that is nobody's answer does not restart the wait: the
    // deadline holds until the writer arms a new wait.
    bool holdDeadline = false;
    uint64_t deadlineArm = 0;
    Clock::time_point deadline{};
    while (pParam->iStop == 0) {
        if (platform::Event::WaitAny(receive, stop) != 0) {
            zDebugOutput("zRcvThread BREAK\n");
            break;
        }
        if (pParam->iStop != 0) break;

        const uint64_t arm = mArmCount.load();
        if (!holdDeadline || arm != deadlineArm) {
            deadline = Clock::now() + std::chrono::milliseconds(AnswerTimeout(pParam->command_ptn));
            deadlineArm = arm;
        }
        holdDeadline = false;
        bool got = false;
        for (;;) {
            // Reset before reading: a message that lands after the read sets
            // it again and ends the wait below at once.
            arrival.Reset();
            std::memset(msg, 0, sizeof msg);
            bool readAny = false;
            if (pComMain->zReadComm(msg, sizeof msg, &readAny)) {
                got = true;
                break;
            }
            // A stop ends the wait at once instead of after the time-out.
            if (pParam->iStop != 0) break;
            const auto now = Clock::now();
            if (now >= deadline) break;
            if (readAny) continue;  // something else was waiting; more may be
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            // The poll interval stays the upper bound for interfaces that
            // never signal an arrival.
            arrival.Wait(std::min<int64_t>(kPollMs, left));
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
                    holdDeadline = true;
                    break;
                }
                CutFrame(msg);
                receive.Reset();
                if (!Dispatch(RcvEvent::Stx)) {
                    // Nobody's answer: listen on, within the same wait.
                    holdDeadline = true;
                    if (pParam->iSeqEnd == 0) receive.Set();
                }
                break;
            }
            case ACK:
                Dispatch(RcvEvent::Ack);
                break;
            case NAK:
                Dispatch(RcvEvent::Nak);
                break;
            default:
                holdDeadline = true;
                break;
        }
        if (pParam->iSeqEnd != 0) receive.Reset();
    }
    zDebugOutput("zRcvThread End\n");
    pParam->iRcvRunning = 0;
    mRcvDone.Set();
}

}  // namespace ZOZ::Communication
