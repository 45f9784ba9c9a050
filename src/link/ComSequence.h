#pragma once

#include <cstdint>
#include <memory>

#include "ComManageParam.h"
#include "ComParam.h"

namespace ZOZ::Communication {

class CZProtocol;
class CZComMain;

// The state machine of one exchange with a unit: sends the request, reacts
// to the unit's frames, ACKs, NAKs and to answer time-outs, and reports each
// result through the engine. The base class serves most commands.
class ComSequence {
public:
    static constexpr int kTextBufSize = 256;  // COM and data of one request

    explicit ComSequence(CZProtocol* protocol);
    virtual ~ComSequence();
    ComSequence(const ComSequence&) = delete;
    ComSequence& operator=(const ComSequence&) = delete;

    // The sequence for a command pattern; null if it cannot be made. The
    // engine owns the result and destroys its previous sequence first.
    static std::unique_ptr<ComSequence> Instance(CZProtocol* protocol, int32_t command_ptn);

    // Entry points of the engine.
    bool AtRequested(const _tCOM_REQUEST_PARAM* req);
    // False when the frame is not this exchange's (another unit's, another
    // request's, a block of an earlier answer): nothing was done with it and
    // the wait for the answer goes on.
    bool AtStxReceived();
    void AtAckReceived();
    void AtNakReceived();

    virtual bool AtTimeout();
    virtual bool ReturnCommErr();
    virtual bool ReturnNoResponse();
    virtual void AtAbort();
    virtual void Initialize(const _tCOM_REQUEST_PARAM* req);
    // Queues the request's first message; false when nothing was queued.
    virtual bool SendInitialRequest();
    virtual bool CheckReceivedStxData();
    virtual void ReceiveValidResponse();
    virtual void ReceiveInvalidResponse();
    virtual void ReceiveAck();
    virtual void ResendData();
    virtual void SetState(int32_t state);
    virtual int32_t GetState() const { return -1; }

    const _tCOM_REQUEST_PARAM& Request() const { return request; }
    // True once the exchange is over: its final answer reported, or given up.
    bool Finished() const { return mFinished; }

protected:
    // Results are collected by the engine and handed out once it has left the
    // sequence lock; mFinished at that moment goes with them.
    // Reports a result with CNCT, command_ptn and iPriority of the shared
    // context (the exchange in progress).
    void ReportFromContext(int32_t result, const uint8_t* data, int32_t len);
    // Reports a result with CNCT, command_ptn and iPriority of the request.
    void ReportFromRequest(int32_t result, const uint8_t* data, int32_t len);
    bool ReturnFailure(int32_t result);
    // The received frame and its length, the length kept within byRxFrame.
    const uint8_t* RxFrame() const;
    int32_t RxLen() const;

    CZProtocol* pProtocol;
    CZComMain* pComMain;
    _tCOM_MANAGE_PARAM* pParam;
    _tCOM_REQUEST_PARAM request{};
    int32_t iTimeoutCnt = 0;
    int32_t iTimeoutMax = 2;
    int32_t iResendCnt = 0;
    int32_t iResendMax = 2;
    int32_t iNakCnt = 0;
    int32_t iNakMax = 2;
    // Frames rejected in a row (bad BCC or no STX); a unit that garbles every
    // frame ends the exchange after iNakMax of them, as one that NAKs does.
    int32_t iRejectCnt = 0;
    bool mFinished = false;
    // Number of the last block of a multi-frame answer taken, 0 before the
    // first.
    int32_t iLastBlock = 0;
    uint8_t byData[kFrameBufSize] = {};
};

}  // namespace ZOZ::Communication
