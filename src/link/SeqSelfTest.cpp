#include "SeqSelfTest.h"

#include "CZProtocol.h"
#include "ComDefs.h"
#include "platform/Trace.h"

namespace ZOZ::Communication {

void SeqSelfTest::AtAbort() {
    // Only a test whose result is still awaited is running on the unit; a
    // finished or given-up one must not be aborted at every later stop.
    if (mFinished || request.command_ptn != PTN_SELF_TEST) return;
    mFinished = true;
    const uint8_t text[2] = {zCommandCode(PTN_SELF_TEST), kAbortData};
    if (!pProtocol->QueueFrame(text, sizeof text + 2, kSingleBlock, request.CNCT))
        zDebugOutput("SeqSelfTest::AtAbort : abort frame not queued\n");
    // The engine waits for the write before it stops the threads.
}

}  // namespace ZOZ::Communication
