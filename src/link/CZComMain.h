#pragma once

#include <cstdint>

#include "ComManageParam.h"
#include "platform/Event.h"

namespace ZOZ::Communication {

// The lowest layer of the link: opens the network interface, wraps frames
// into network-interface messages, writes and reads them. No thread of its own.
class CZComMain {
public:
    explicit CZComMain(_tCOM_MANAGE_PARAM* param);
    virtual ~CZComMain();
    CZComMain(const CZComMain&) = delete;
    CZComMain& operator=(const CZComMain&) = delete;

    int32_t zOpenComm();
    void zCloseComm();
    int32_t zWriteComm(uint32_t* pdwErr);
    // 1 when an incoming application message was read; `pbRead` (optional)
    // tells whether any message at all was taken from the interface.
    int32_t zReadComm(uint8_t* pbyBuff, uint32_t dwLen, bool* pbRead = nullptr);

    // Queues one application message; false (nothing queued) when the text
    // would not fit a message or the unit is unknown.
    bool zSendRsData(const uint8_t* pbyTxtData, uint16_t wTxtLen, uint16_t byTxtBlock, int32_t CNCT,
                     uint8_t byTxtType);
    // Queues control bytes (ACK, NAK) to the unit of the last message.
    bool zSendRsData2(const uint8_t* pbyTxtData, uint16_t wTxtLen);
    void zReSendRsData();

    void zInitDevice();
    int32_t zUpdateDomain();
    int32_t zSetNodeMode();

    bool IsOpen() const { return bOpen != 0; }
    int16_t Handle() const { return sHandle; }
    // Set by the driver whenever a message arrives while the interface is open.
    platform::Event& ArrivalEvent() { return hEvent; }

private:
    void Drain();
    int32_t WriteLocal(const uint8_t* msg, uint16_t len);

    _tCOM_MANAGE_PARAM* pParam;
    uint8_t bOpen = 0;
    int16_t sHandle = -1;
    platform::Event hEvent;
};

}  // namespace ZOZ::Communication
