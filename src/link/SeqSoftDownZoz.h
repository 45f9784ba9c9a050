#pragma once

#include "ComSequence.h"
#include "DownloadStore.h"

namespace ZOZ::Communication {

enum : int32_t {
    SDP_START = 1,
    SDP_INFO = 2,
    SDP_DATA = 3,
    SDP_DATA_RESUME = 4,
    SDP_LAST_DATA = 5,
    SDP_END = 6,
};

// Software download from the ZOZ: start, information, then the image block
// by block, each further block sent on the unit's ACK of the one before.
class SeqSoftDownZoz : public ComSequence {
public:
    using ComSequence::ComSequence;

    void Initialize(const _tCOM_REQUEST_PARAM* req) override;
    bool SendInitialRequest() override;
    void ReceiveValidResponse() override;
    void ReceiveAck() override;
    void SetState(int32_t state) override;
    int32_t GetState() const override { return iState; }

    // Queues block iDownBlockNo of the store with the given BLOCK value.
    bool SendDownloadRequest(uint16_t blockNo);

private:
    int32_t iState = 0;
    int32_t iTotalBlocks = 0;
    // The prepared image, from the download-data request; null otherwise.
    tSOFT_DOWN_STORE* pStore = nullptr;
};

}  // namespace ZOZ::Communication
