#include "SeqSelfTest.h"

#include "CZProtocol.h"
#include "ComDefs.h"
#include "platform/Thread.h"
#include "platform/Trace.h"

namespace ZOZ::Communication {

void SeqSelfTest::AtAbort() {
    const uint8_t text[2] = {zCommandCode(PTN_SELF_TEST), kAbortData};
    if (!pProtocol->QueueFrame(text, sizeof text + 2, kSingleBlock, request.CNCT)) {
        zDebugOutput("SeqSelfTest::AtAbort : abort frame not queued\n");
        return;
    }
    // Give the send thread time to write it before the threads are stopped.
    platform::Sleep(kAbortPauseMs);
}

}  // namespace ZOZ::Communication
