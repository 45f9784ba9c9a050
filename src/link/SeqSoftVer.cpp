#include "SeqSoftVer.h"

#include "ComDefs.h"
#include "Frame.h"

namespace ZOZ::Communication {

void SeqSoftVer::ReceiveValidResponse() {
    const uint8_t* f = RxFrame();
    int32_t result = RSP_UNEXPECTED;
    if (f[FRM_NODE] == 4)
        result = RSP_PARTIAL;
    else if (f[FRM_NODE] == 6)
        result = RSP_COMPLETE;
    // The receive event was reset on receipt and nothing sets it again: the
    // sequence stops listening. Whatever the answer's kind, the exchange is
    // over, so the link must not stay busy waiting for a second frame.
    mFinished = true;
    ReportFromContext(result, f, RxLen());
}

}  // namespace ZOZ::Communication
