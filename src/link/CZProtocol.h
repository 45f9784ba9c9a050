#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ComManageParam.h"
#include "ComParam.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace ZOZ::Communication {

class CZComMain;
class CZComManage;
class ComSequence;

// Answer time-outs by command pattern. The defaults are the units' real
// answer times; tests pass shorter ones.
struct tLINK_TIMEOUTS {
    int32_t iSelfTestMs = 20000;  // PTN_SELF_TEST
    int32_t iCrcCheckMs = 15000;  // PTN_CRC_CHECK
    int32_t iAnswerMs = 500;      // every other pattern
};

// Runs the link's send and receive threads and feeds the current command
// sequence with frames, ACKs, NAKs and time-outs.
class CZProtocol {
public:
    explicit CZProtocol(CZComManage* parent, tLINK_TIMEOUTS timeouts = {});
    ~CZProtocol();
    CZProtocol(const CZProtocol&) = delete;
    CZProtocol& operator=(const CZProtocol&) = delete;

    void InitThread();
    void InitData();
    // Creates the sequence for the request and queues its first message;
    // false when nothing could be started.
    bool Start(const _tCOM_REQUEST_PARAM* request);
    // Forwards a result to the request manager at once.
    void Response(_tCOM_RESPONSE_PARAM* rsp);
    // Keeps a result of the current sequence (data copied) until the engine
    // has left the sequence lock; `ended` says the exchange is over even if
    // the result alone would leave the link busy.
    void Collect(const _tCOM_RESPONSE_PARAM& rsp, bool ended);
    // Stops both threads and waits for them. Refused (false) on a link
    // thread, which would wait for itself; debug builds stop there loudly.
    bool Abort();
    void WaitThreadEnd();

    static void SndThread(CZProtocol* self);
    static void RcvThread(CZProtocol* self);

    // True on this engine's send or receive thread.
    bool OnLinkThread() const;

    int32_t AnswerTimeout(int32_t command_ptn) const;
    _tCOM_MANAGE_PARAM* Param() const { return pParam; }
    CZComMain* ComMain() const { return pComMain; }

    // Message queueing for the sequences: serialised against the send
    // thread so a message is never rewritten while it is being written.
    bool QueueFrame(const uint8_t* text, uint16_t wTxtLen, uint16_t block, int32_t CNCT);
    bool QueueControl(uint8_t control);
    void QueueResend();
    // Waits (bounded) until everything queued so far has been written.
    bool WaitQueuedWritten(int64_t timeoutMs);
    // Bound of the wait before a message replaces one not yet written.
    static constexpr int64_t kQueueFlushMs = 1000;

    // The current sequence's state, for inspection; -1 without one.
    int32_t SequenceState();

private:
    void SndLoop();
    void RcvLoop();
    // Hands one event to the current sequence; returns its AtTimeout result
    // for a time-out, false for a frame that was not the running exchange's,
    // true otherwise.
    enum class RcvEvent { Stx, Ack, Nak, Timeout };
    bool Dispatch(RcvEvent ev);
    void CutFrame(const uint8_t* msg);

    struct PendingReport {
        _tCOM_RESPONSE_PARAM rsp;
        std::unique_ptr<uint8_t[]> data;  // exactly rsp.dwDataLen bytes
        bool ended = false;
    };
    // Hands collected results to the manager; never under mSeqMutex, so a
    // callback that takes its time holds up no request or abort.
    void Deliver(std::vector<PendingReport>& reports);
    std::vector<PendingReport> TakeReports();
    // Under mTxMutex: waits until the message in byTxBuf has been written.
    void FlushLocked(std::unique_lock<std::mutex>& lk, int64_t timeoutMs);

    platform::Thread pRcvThread;
    platform::Thread pSndThread;
    _tCOM_MANAGE_PARAM* pParam;
    CZComMain* pComMain;
    CZComManage* parent;
    std::unique_ptr<ComSequence> pSequence;

    tLINK_TIMEOUTS mTimeouts;
    // Guards pSequence and every call into it: the receive thread's
    // reactions and the requesting thread's AtRequested / AtAbort.
    std::mutex mSeqMutex;
    std::vector<PendingReport> mReports;  // under mSeqMutex
    // Guards byTxBuf / dwTxLen between the queueing side and the writer.
    std::mutex mTxMutex;
    std::condition_variable mTxWritten;
    uint64_t mQueued = 0;   // messages queued (under mTxMutex)
    uint64_t mWritten = 0;  // of those, written (under mTxMutex)
    // Times the send thread armed the receive thread: a new answer wait.
    std::atomic<uint64_t> mArmCount{0};
    // Set when the receive thread has ended, so the send thread closes the
    // interface only after the last read.
    platform::Event mRcvDone;
};

}  // namespace ZOZ::Communication
