#include "PollCycle.h"

#include "link/ComDefs.h"

namespace ZOZ {

using namespace Communication;

int32_t PollCycle::UnitOfStep(int32_t step) {
    // Steps 1 to 5 ask the units in the order every list shows them.
    return step >= 1 && step <= 5 ? kUnitTable[step - 1].cnct : 0;
}

void PollCycle::Load() {
    mCnctSendingFlag = false;
    mCommErrFlag = false;
}

void PollCycle::Send(const std::function<bool(int32_t)>& sender, int32_t unit) {
    if (!sender) return;
    mCnctSendingFlag = true;
    const bool accepted = sender(unit);
    // An open failure has already been reported and keeps the poll suspended.
    if (!accepted && !mCommErrFlag) mCnctSendingFlag = false;
}

void PollCycle::Tick() {
    if (mCnctSendingFlag) return;
    if (mConnectCnt < 1 || mConnectCnt > 5) mConnectCnt = 0;
    const int32_t step = mConnectCnt;
    const int32_t unit = UnitOfStep(step);
    // Advanced first: an answer handled inside the send may tick again.
    ++mConnectCnt;
    const bool monitoring = mSenders.monitoringShown && mSenders.monitoringShown();
    if (monitoring && step == 0) {
        mMonitoringCnt = mMonitoringCnt == 0 ? 1 : 0;
    } else if (unit != 0) {
        if (monitoring && mMonitoringCnt == 1 && mSenders.ioStatus)
            Send(mSenders.ioStatus, unit);
        else
            Send(mSenders.connect, unit);
    }
}

void PollCycle::OnAnswer(int32_t commandPtn) {
    const bool download = commandPtn >= PTN_DOWN_START && commandPtn <= PTN_DOWN_FINAL_ACK;
    if (!mCommErrFlag && !download) mCnctSendingFlag = false;
}

}  // namespace ZOZ
