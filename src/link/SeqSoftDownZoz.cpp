/*
 * Runs the software download as a state machine. Initialize maps the request's pattern to a state
 * and reads the block count, plus the store pointer for the data request. SendInitialRequest
 * queues block 1, and each ACK in a data state advances the store's iDownBlockNo and queues the
 * next block, the last one flagged with kLastBlock. In the last-block state, frames are the unit's
 * flash status until code 3 moves to SDP_END, whose ACK finishes the exchange. SetState also sets
 * the per-state wait and resend limits.
 */
#include "SeqSoftDownZoz.h"

#include <algorithm>
#include <cstring>

#include "CZProtocol.h"
#include "ComDefs.h"
#include "ExchangeLimits.h"
#include "Frame.h"
#include "platform/Trace.h"

namespace ZOZ::Communication {

void SeqSoftDownZoz::Initialize(const _tCOM_REQUEST_PARAM* req) {
    ComSequence::Initialize(req);
    iTotalBlocks = 0;
    pStore = nullptr;
    // The first four data bytes are the block count for every pattern; for the data request they
    // are the iDownBlockCnt that opens tSOFT_DOWN_ZOZ_INFO.
    if (request.dwDataLen >= sizeof(int32_t)) std::memcpy(&iTotalBlocks, byData, sizeof(int32_t));
    if (request.command_ptn == PTN_DOWN_DATA && request.dwDataLen >= sizeof(tSOFT_DOWN_ZOZ_INFO)) {
        tSOFT_DOWN_ZOZ_INFO info;
        // Copied out byte-wise, since byData is a byte array with no alignment for the struct.
        std::memcpy(&info, byData, sizeof info);
        pStore = info.pStore;
    }
    // Never index the store beyond its slots, whatever the caller counted.
    iTotalBlocks = std::clamp<int32_t>(iTotalBlocks, 0, kDownBlockSlots);
    switch (request.command_ptn) {
        case PTN_DOWN_START:
            SetState(SDP_START);
            break;
        case PTN_DOWN_INFO:
            SetState(SDP_INFO);
            break;
        case PTN_DOWN_DATA:
            SetState(SDP_DATA);
            break;
        case PTN_DOWN_RESUME:
            SetState(SDP_DATA_RESUME);
            break;
        case PTN_DOWN_FINAL_ACK:
            SetState(SDP_END);
            break;
        default:
            break;
    }
    // The wait, resend and NAK counters start from zero for each new request.
    iTimeoutCnt = iResendCnt = iNakCnt = 0;
}

void SeqSoftDownZoz::SetState(int32_t state) {
    iState = state;
    // Start, information and data wait kDownWaitsBlock answer times per resend, the last block
    // kDownWaitsLastBlock, resume and end kDownWaitsOther; zLongestAnswerWaitMs takes its download
    // bound from these same constants.
    if (state >= SDP_START && state <= SDP_DATA)
        iTimeoutMax = kDownWaitsBlock;
    else if (state == SDP_LAST_DATA)
        iTimeoutMax = kDownWaitsLastBlock;
    else
        iTimeoutMax = kDownWaitsOther;
    iResendMax = kDownResends;
    iNakMax = 2;
}

bool SeqSoftDownZoz::SendInitialRequest() {
    if (request.command_ptn != PTN_DOWN_DATA) return ComSequence::SendInitialRequest();
    if (!pStore || iTotalBlocks < 1) {
        zDebugOutput("SeqSoftDownZoz::SendInitialRequest : no prepared image\n");
        return false;
    }
    // Numbering restarts at 1 for every data request; ReceiveAck counts on from this value.
    pStore->iDownBlockNo = 1;
    if (iTotalBlocks == 1) {
        // A one-block image: block 1 is also the last one.
        SetState(SDP_LAST_DATA);
        return SendDownloadRequest(static_cast<uint16_t>(1 | kLastBlock));
    }
    return SendDownloadRequest(1);
}

bool SeqSoftDownZoz::SendDownloadRequest(uint16_t blockNo) {
    if (!pStore) return false;
    const int32_t n = pStore->iDownBlockNo;
    const uint8_t* block = pStore->Block(n);
    if (!block) {
        zDebugOutput("SeqSoftDownZoz::SendDownloadRequest : no block %d\n", n);
        return false;
    }
    // Clamped to the slot size so the copy never leaves the store's row; a full 217-byte block
    // plus COM uses 218 of the 256 text bytes.
    const int32_t len = std::clamp<int32_t>(pStore->BlockLen(n), 0, kDownBlockSize);
    uint8_t text[kTextBufSize] = {};
    text[0] = zCommandCode(request.command_ptn);
    std::memcpy(text + 1, block, static_cast<std::size_t>(len));
    // The length given is text plus 2, as LEN also counts NODE and EM.
    return pProtocol->QueueFrame(text, static_cast<uint16_t>(len + 1 + 2), blockNo, request.CNCT);
}

void SeqSoftDownZoz::ReceiveAck() {
    switch (iState) {
        case SDP_START:
            SetState(SDP_INFO);
            ReportFromContext(RSP_DL_STARTED, nullptr, 0);
            break;
        case SDP_INFO:
            // The block counter is set to 1 when the data request sends block 1.
            SetState(SDP_DATA);
            ReportFromContext(RSP_DL_READY, nullptr, 0);
            break;
        case SDP_DATA:
        case SDP_DATA_RESUME: {
            if (!pStore) {
                zDebugOutput("SeqSoftDownZoz::ReceiveAck : no prepared image\n");
                return;
            }
            // Each ACK confirms block iDownBlockNo, so the next is one higher; with 3 blocks, the
            // ACK of block 2 sends 3 | kLastBlock and moves to SDP_LAST_DATA.
            const int32_t n = pStore->iDownBlockNo + 1;
            // An ACK beyond the image's last block is logged and dropped: nothing is sent and
            // nothing reported.
            if (n > iTotalBlocks) {
                platform::TraceLog::Write("Download Overflow.");
                return;
            }
            pStore->iDownBlockNo = n;
            if (n == iTotalBlocks) {
                SetState(SDP_LAST_DATA);
                SendDownloadRequest(static_cast<uint16_t>(n | kLastBlock));
            } else {
                SendDownloadRequest(static_cast<uint16_t>(n));
            }
            // Progress is two big-endian 16-bit values, the block just queued and the total; block
            // 3 of 10 gives 00 03 00 0A.
            uint8_t progress[4];
            zPutBE16(progress, static_cast<uint16_t>(n));
            zPutBE16(progress + 2, static_cast<uint16_t>(iTotalBlocks));
            ReportFromContext(RSP_DL_PROGRESS, progress, sizeof progress);
            break;
        }
        case SDP_LAST_DATA:
            // The unit now reports its flash progress in frames.
            pParam->hRcvEvents[EVT_RECEIVE].Set();
            break;
        case SDP_END:
            pParam->iSeqEnd = 1;
            mFinished = true;
            // The end state's ACK closes the exchange, and mFinished goes out with this complete
            // report.
            ReportFromContext(RSP_COMPLETE, nullptr, 0);
            break;
        default:
            ReportFromContext(RSP_PARTIAL, nullptr, 0);
            break;
    }
}

void SeqSoftDownZoz::ReceiveValidResponse() {
    const uint8_t* f = RxFrame();
    // Outside the last-block state, a frame is passed on as partial and the state is left
    // unchanged.
    if (iState != SDP_LAST_DATA) {
        ReportFromContext(RSP_PARTIAL, f, RxLen());
        return;
    }
    // Status 3 moves to SDP_END, whose ACK later completes the download. Any other code, or -1 for
    // a frame without data, keeps listening for more status frames.
    if (zFirstDataByte(f, RxLen()) == 3)
        SetState(SDP_END);
    else
        pParam->hRcvEvents[EVT_RECEIVE].Set();
    ReportFromContext(RSP_DL_FINAL, f, RxLen());
}

}  // namespace ZOZ::Communication
