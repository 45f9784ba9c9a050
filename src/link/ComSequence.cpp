#include "ComSequence.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "AnswerRule.h"
#include "CZProtocol.h"
#include "ComDefs.h"
#include "ExchangeLimits.h"
#include "Frame.h"
#include "SeqSelfTest.h"
#include "SeqSoftDownZoz.h"
#include "SeqSoftVer.h"
#include "platform/Trace.h"

namespace ZOZ::Communication {

ComSequence::ComSequence(CZProtocol* protocol)
    : pProtocol(protocol), pComMain(protocol->ComMain()), pParam(protocol->Param()) {}

ComSequence::~ComSequence() = default;

std::unique_ptr<ComSequence> ComSequence::Instance(CZProtocol* protocol, int32_t command_ptn) {
    std::unique_ptr<ComSequence> seq;
    switch (command_ptn) {
        case PTN_SELF_TEST:
            seq.reset(new (std::nothrow) SeqSelfTest(protocol));
            break;
        case PTN_SOFT_VER:
        case PTN_DATA_VER:
            seq.reset(new (std::nothrow) SeqSoftVer(protocol));
            break;
        case PTN_DOWN_START:
        case PTN_DOWN_INFO:
        case PTN_DOWN_DATA:
        case PTN_DOWN_RESUME:
        case PTN_DOWN_FINAL_ACK:
            seq.reset(new (std::nothrow) SeqSoftDownZoz(protocol));
            break;
        default:
            seq.reset(new (std::nothrow) ComSequence(protocol));
            break;
    }
    return seq;
}

bool ComSequence::AtRequested(const _tCOM_REQUEST_PARAM* req) {
    Initialize(req);
    return SendInitialRequest();
}

void ComSequence::Initialize(const _tCOM_REQUEST_PARAM* req) {
    request = *req;
    std::memset(byData, 0, sizeof byData);
    // The caller's length is not trusted beyond the private buffer.
    uint32_t len = 0;
    if (req->pbyData) len = std::min<uint32_t>(req->dwDataLen, sizeof byData);
    if (len) std::memcpy(byData, req->pbyData, len);
    request.dwDataLen = len;
    request.pbyData = byData;
    iTimeoutCnt = iResendCnt = iNakCnt = iRejectCnt = 0;
    iTimeoutMax = kBaseWaits;
    iResendMax = kBaseResends;
    iNakMax = 2;
    mFinished = false;
    iLastBlock = 0;
}

bool ComSequence::SendInitialRequest() {
    uint8_t text[kTextBufSize] = {};
    text[0] = zCommandCode(request.command_ptn);
    const uint32_t n = std::min<uint32_t>(request.dwDataLen, sizeof text - 1);
    std::memcpy(text + 1, request.pbyData, n);
    return pProtocol->QueueFrame(text, static_cast<uint16_t>(n + 1 + 2), kSingleBlock,
                                 request.CNCT);
}

const uint8_t* ComSequence::RxFrame() const {
    return pParam->byRxFrame;
}

int32_t ComSequence::RxLen() const {
    return std::clamp<int32_t>(pParam->dwRxLen, 0, kFrameBufSize);
}

bool ComSequence::CheckReceivedStxData() {
    const uint8_t* f = RxFrame();
    const int32_t len = RxLen();
    zDebugOutput("ComSequence::CheckReceivedStxData : [NODE:%02X][EM:%02X][COM:%02X][N:%02X]\n",
                 f[FRM_NODE], f[FRM_EM], f[FRM_COM], f[FRM_DATA]);
    if (len < 2 || zCalcBCC(f, len - 1) != f[len - 1]) {
        zDebugOutput("!!!!! BCC Error !!!!!\n");
        return false;
    }
    return f[FRM_STX] == STX;
}

bool ComSequence::AtStxReceived() {
    // An exchange that is over takes nothing more; the frame is as good as
    // one that came after it.
    if (mFinished) {
        zDebugOutput("ComSequence::AtStxReceived : exchange over, frame ignored\n");
        return false;
    }
    if (!CheckReceivedStxData()) {
        iTimeoutCnt = iResendCnt = iNakCnt = 0;
        // Every frame restarts the other counters, so only this one can end an
        // exchange with a unit whose every frame is bad.
        if (++iRejectCnt >= iNakMax) {
            ReturnNoResponse();
            return true;
        }
        ReceiveInvalidResponse();
        return true;
    }
    const uint8_t* f = RxFrame();
    // A late answer, another unit's frame or the answer to another CRC area
    // is no event of this exchange: its counters run on as if it never came.
    const tANSWER_CHECK check = zCheckAnswer(request, f, RxLen());
    if (check != tANSWER_CHECK::Answer) {
        zDebugOutput(
            "ComSequence::AtStxReceived : not the answer (%s) [EM:%02X][COM:%02X][N:%02X]\n",
            zAnswerCheckText(check), f[FRM_EM], f[FRM_COM], f[FRM_DATA]);
        return false;
    }
    if (zAnswerInBlocks(request.command_ptn)) {
        const int32_t block = zGetBE16(f + FRM_BLOCK) & 0x7FFF;
        if (iLastBlock == 0 && block != 1) {
            // No answer starts further on: a block of an earlier answer.
            zDebugOutput("ComSequence::AtStxReceived : block %d before block 1 ignored\n", block);
            return false;
        }
        if (iLastBlock != 0 && block == iLastBlock) {
            // The unit missed the ACK and sent the block again (or the
            // network doubled it): acknowledged again, taken once.
            iTimeoutCnt = iResendCnt = iNakCnt = iRejectCnt = 0;
            zDebugOutput("ComSequence::AtStxReceived : block %d again, ACK again\n", block);
            pProtocol->QueueControl(ACK);
            return true;
        }
        if (iLastBlock != 0 && block != iLastBlock + 1) {
            // A gap or a step back: what follows cannot be trusted to be
            // this answer's, so the exchange ends as failed, not as records.
            zDebugOutput("ComSequence::AtStxReceived : block %d after block %d, exchange failed\n",
                         block, iLastBlock);
            pParam->hRcvEvents[EVT_RECEIVE].Reset();
            mFinished = true;
            ReportFromRequest(RSP_NO_RESPONSE, nullptr, 0);
            return true;
        }
        iLastBlock = block;
    }
    iTimeoutCnt = iResendCnt = iNakCnt = iRejectCnt = 0;
    ReceiveValidResponse();
    return true;
}

void ComSequence::AtAckReceived() {
    iTimeoutCnt = iResendCnt = iNakCnt = iRejectCnt = 0;
    ReceiveAck();
}

void ComSequence::AtNakReceived() {
    iTimeoutCnt = iResendCnt = 0;
    ++iNakCnt;
    if (iNakCnt < iNakMax)
        ResendData();
    else
        ReturnNoResponse();
}

bool ComSequence::AtTimeout() {
    ++iTimeoutCnt;
    if (iTimeoutCnt < iTimeoutMax) return true;
    iTimeoutCnt = 0;
    ++iResendCnt;
    if (iResendCnt < iResendMax) {
        ResendData();
        return true;
    }
    return ReturnNoResponse();
}

void ComSequence::ResendData() {
    pParam->hRcvEvents[EVT_RECEIVE].Reset();
    pProtocol->QueueResend();
}

void ComSequence::ReportFromContext(int32_t result, const uint8_t* data, int32_t len) {
    _tCOM_RESPONSE_PARAM rsp;
    rsp.CNCT = pParam->CNCT;
    rsp.command_ptn = pParam->command_ptn;
    rsp.iPriority = pParam->iPriority;
    rsp.iResult = result;
    rsp.dwDataLen = len;
    rsp.pbyData = data;
    pProtocol->Collect(rsp, mFinished);
}

void ComSequence::ReportFromRequest(int32_t result, const uint8_t* data, int32_t len) {
    _tCOM_RESPONSE_PARAM rsp;
    rsp.CNCT = request.CNCT;
    rsp.command_ptn = request.command_ptn;
    rsp.iPriority = request.iPriority;
    rsp.iResult = result;
    rsp.dwDataLen = len;
    rsp.pbyData = data;
    pProtocol->Collect(rsp, mFinished);
}

bool ComSequence::ReturnFailure(int32_t result) {
    pParam->hRcvEvents[EVT_RECEIVE].Reset();
    mFinished = true;
    // The last frame received, possibly stale or empty.
    ReportFromRequest(result, RxFrame(), RxLen());
    return false;
}

bool ComSequence::ReturnNoResponse() {
    return ReturnFailure(RSP_NO_RESPONSE);
}

bool ComSequence::ReturnCommErr() {
    return ReturnFailure(RSP_COMM_ERROR);
}

void ComSequence::AtAbort() {}

void ComSequence::ReceiveValidResponse() {
    const uint8_t* f = RxFrame();
    const bool last = (zGetBE16(f + FRM_BLOCK) & kLastBlock) != 0;
    // Finished before the ACK is queued, so the writer never re-arms the
    // receive thread after the final acknowledgement.
    if (last) {
        pParam->iSeqEnd = 1;
        mFinished = true;
    }
    pProtocol->QueueControl(ACK);
    ReportFromContext(last ? RSP_COMPLETE : RSP_PARTIAL, f, RxLen());
}

void ComSequence::ReceiveInvalidResponse() {
    pProtocol->QueueControl(NAK);
}

void ComSequence::ReceiveAck() {}

void ComSequence::SetState(int32_t) {}

}  // namespace ZOZ::Communication
