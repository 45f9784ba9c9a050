/*
 * Drives one software download as a state machine: Prepare checks and cuts the image, NextRequest
 * issues start, information and data in turn with only one request awaiting an answer at a time,
 * and OnResponse moves the byte count, the status text, Abort permission and the end state forward
 * by result code.
 */
#include "DownloadFlow.h"

#include <cstring>

#include "link/ComDefs.h"
#include "link/Frame.h"
#include "platform/Message.h"
#include "platform/Trace.h"
#include "software/SetDownloadData.h"
#include "software/zSoftImage.h"

namespace ZOZ {

using namespace Communication;

void DownloadFlow::Initialize() {
    *this = DownloadFlow();
}

bool DownloadFlow::Prepare(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy,
                           tSOFT_DOWN_STORE& store, int FilePtn) {
    // Another screen is reading a set into the same image: say so, rather
    // than end as if this set could not be read.
    if (zSoftParseRunning()) {
        platform::ShowMessage(platform::MsgKind::Error, kParseBusyMsg);
        mEnd = End::Failed;
        return false;
    }
    if (!zCheckCRC(info, iCrcBusy, FilePtn)) {
        mEnd = End::Failed;
        return false;
    }
    const tDOWNLOAD_PREP prep = SetDownloadData(info, store, FilePtn);
    if (!prep.ok) {
        mEnd = End::Failed;
        return false;
    }
    // abortPoint comes from SetDownloadData as 98 % of bytesMax; for example, 163840 bytes give an
    // abort point of 160563.
    mBytesMax = prep.bytesMax;
    mAbortPoint = prep.abortPoint;
    mBytes = 0;
    return true;
}

std::optional<_tCOM_REQUEST_PARAM> DownloadFlow::NextRequest(int32_t cnct,
                                                             tSOFT_DOWN_STORE& store) {
    // A request is issued only after the previous one has been answered (mDownloading cleared) and
    // only while the download has not ended.
    if (mEnd != End::None || mDownloading) return std::nullopt;
    _tCOM_REQUEST_PARAM req;
    req.CNCT = cnct;
    req.iPriority = 1;
    switch (mSent) {
        case kSentNone:
            req.command_ptn = PTN_DOWN_START;
            mSent = kSentStart;
            break;
        case kSentStart:
            // The eight info bytes (total, then load address) are copied into the object, so
            // pbyData stays valid for as long as this object lives.
            std::memcpy(mInfoCopy, store.byDownInfo, sizeof mInfoCopy);
            req.command_ptn = PTN_DOWN_INFO;
            req.dwDataLen = sizeof mInfoCopy;
            req.pbyData = mInfoCopy;
            mSent = kSentInfo;
            break;
        case kSentInfo:
            mZozInfo.iDownBlockCnt = store.iDownBlockCnt;
            mZozInfo.pStore = &store;
            req.command_ptn = PTN_DOWN_DATA;
            req.dwDataLen = sizeof mZozInfo;
            // The data request carries the address of mZozInfo, which in turn points at the store,
            // so both must outlive the request.
            req.pbyData = reinterpret_cast<const uint8_t*>(&mZozInfo);
            mSent = kSentData;
            break;
        default:
            // Nothing is awaited after the data request: the download has lost its way.
            mEnd = End::Closed;
            return std::nullopt;
    }
    mDownloading = true;
    return req;
}

void DownloadFlow::RequestSent(bool accepted) {
    // An accepted request leaves mDownloading set until its answer arrives.
    if (accepted) return;
    platform::TraceLog::Write("SoftDownZoz Request Failed.");
    mDownloading = false;
    mEnd = End::Failed;
}

void DownloadFlow::OnResponse(int32_t iResult, const uint8_t* data, int32_t len,
                              const tSOFT_DOWN_STORE& store) {
    // Once the download has ended, any later answers are ignored.
    if (mEnd != End::None) return;
    switch (iResult) {
        case RSP_PARTIAL:
            platform::TraceLog::Write("SOFTPTE_CONTINUE");
            break;
        case RSP_DL_STARTED:
            mAbortEnabled = true;
            mStatus = kDlRomConnecting;
            mBytes = 0;
            mDownloading = false;
            break;
        case RSP_DL_READY:
            // Example: a one-block set of 1000 bytes has an abort point of 980; after this answer
            // the count is 1000, which is more than 980, so Abort is switched off.
            mBytes += static_cast<uint32_t>(store.BlockLen(1));
            // A set of one block is past the abort point with its first block.
            mAbortEnabled = !PastAbortPoint();
            mDownloading = false;
            mStatus = kDlDownloading;
            break;
        case RSP_DL_PROGRESS: {
            if (!data || len < 2) break;
            // The block number is the first two data bytes, read big-endian, and that block's
            // length from the store is added; mDownloading is left as it is here.
            const int32_t n = zGetBE16(data);
            mBytes += static_cast<uint32_t>(store.BlockLen(n));
            if (mBytes > mAbortPoint) mAbortEnabled = false;
            break;
        }
        case RSP_DL_FINAL: {
            // A frame without data is no status: the unit is still at work.
            switch (zFirstDataByte(data, len)) {
                case 1:
                    mStatus = kDlErasing;
                    break;
                case 2:
                    mStatus = kDlWriting;
                    break;
                case 3:
                    mStatus = kDlCompleted;
                    mCompleted = true;
                    mEnd = End::Completed;
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            // RSP_COMPLETE and every failure close the window back to the screen.
            mDownloading = false;
            mEnd = End::Closed;
            platform::TraceLog::Write("SOFTPTE_ERROR");
            break;
    }
}

bool DownloadFlow::Abort() {
    // This only records the end; sending the actual abort to the unit is left to the caller.
    if (!AbortAllowed()) return false;
    mEnd = End::Aborted;
    mDownloading = false;
    return true;
}

std::string DownloadFlow::ValueText() const {
    // For example, "81920 / 163840"; the count is shown raw here, unlike ProgressValue, which is
    // capped at the maximum.
    return std::to_string(mBytes) + " / " + std::to_string(mBytesMax);
}

}  // namespace ZOZ
