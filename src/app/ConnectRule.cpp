/*
 * Turns one connect-poll outcome into a possible status change, keeping the per-unit miss counter
 * through the `missOf` callback.
 */
#include "ConnectRule.h"

#include "link/ComDefs.h"
#include "link/Frame.h"

namespace ZOZ {

using namespace ZOZ::Communication;

tCONNECT_CHANGE zApplyConnectResult(int32_t asked, int32_t iResult, int32_t command_ptn,
                                    const uint8_t* frame, int32_t len,
                                    const std::function<int32_t*(int32_t)>& missOf) {
    tCONNECT_CHANGE change;
    // A poll stopped for a more urgent request was no attempt: nothing changes.
    if (iResult == RSP_REPLACED) return change;
    if (iResult == RSP_COMPLETE) {
        if (command_ptn != PTN_CONNECT) {
            change.isConnectAnswer = false;
            return change;
        }
        // A frame too short to hold EM gives -1, which is treated like an answer that names no
        // unit.
        const int32_t em = (frame && len > FRM_EM) ? frame[FRM_EM] : -1;
        if (const tUNIT* named = zUnitOfEm(em)) {
            // For example, if node 2 is asked but EM names node 3, unit 3 is marked lost
            // (connected is false), and unit 3's miss counter is cleared.
            change = {true, true, named->cnct, named->cnct == asked};
        } else {
            change = {true, zIsUnit(asked), asked, false};
        }
        // The miss counter is cleared only when a unit's status is set, and then it is the counter
        // of the unit being shown.
        if (int32_t* miss = change.setStatus ? missOf(change.unit) : nullptr) *miss = 0;
        return change;
    }
    int32_t* miss = missOf(asked);
    // A unit with no miss field gives no change.
    if (!miss) return change;
    // The first failure only sets miss to 1. The second in a row reports the unit lost and clears
    // the counter, so the cycle begins again.
    if (*miss == 1) {
        change = {true, true, asked, false};
        *miss = 0;
    } else {
        *miss = 1;
    }
    return change;
}

}  // namespace ZOZ
