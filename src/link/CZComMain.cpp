/*
 * Lowest link layer over the ldv driver: it opens and configures the interface, wraps frames into
 * interface messages and reads incoming ones. It runs no thread of its own. Send methods only fill
 * byTxBuf and dwTxLen of the shared _tCOM_MANAGE_PARAM and set its send event, and zWriteComm
 * writes that buffer. zSendRsData2 and zReSendRsData reuse whatever zSendRsData last left in
 * byTxBuf.
 */
#include "CZComMain.h"

#include <cstring>

#include "ComDefs.h"
#include "platform/Thread.h"
#include "platform/Trace.h"
#include "platform/ldv.h"

namespace ZOZ::Communication {
namespace {

// Six authentication-key bytes of the domain entry; no exchange of the ZOZ
// asks for authentication, so any fixed value serves.
constexpr uint8_t kAuthKey[6] = {0x5A, 0x4F, 0x5A, 0x52, 0x58, 0x39};

}  // namespace

CZComMain::CZComMain(_tCOM_MANAGE_PARAM* param) : pParam(param) {}

CZComMain::~CZComMain() {
    if (bOpen == 1) zCloseComm();
}

void CZComMain::Drain() {
    uint8_t scratch[kNiBufSize];
    // Bounded: a driver that always has a message must not hang the link.
    for (int i = 0; i < 10000 && ldv_read(sHandle, scratch, sizeof scratch) == 0; ++i) {
    }
}

void CZComMain::zInitDevice() {
    Drain();
    platform::Sleep(10);
}

int32_t CZComMain::zOpenComm() {
    short handle = -1;
    // On failure the handle stays -1 and bOpen stays 0, so IsOpen reports closed and the caller
    // gets 0.
    if (ldv_open(pParam->strDevice.c_str(), &handle) != 0) {
        sHandle = -1;
        bOpen = 0;
        zDebugOutput("CZComMain::zOpenComm : ldv_open(%s) failed: %s\n", pParam->strDevice.c_str(),
                     platform::LdvOpenProblem().c_str());
        return 0;
    }
    sHandle = handle;
    Drain();
    platform::Sleep(10);
    // A configuration write that fails is only traced, and the open still succeeds. Each write is
    // followed by a pause and a drain, so whatever the driver returns for it is discarded before
    // the next step.
    if (!zUpdateDomain()) zDebugOutput("CZComMain::zOpenComm : zUpdateDomain failed\n");
    platform::Sleep(10);
    Drain();
    platform::Sleep(10);
    if (!zSetNodeMode()) zDebugOutput("CZComMain::zOpenComm : zSetNodeMode failed\n");
    platform::Sleep(10);
    Drain();
    platform::Sleep(10);
    ldv_register_event(sHandle, &hEvent);
    bOpen = 1;
    return 1;
}

void CZComMain::zCloseComm() {
    // The arrival event is unhooked before the close, and a handle whose close fails is kept.
    ldv_register_event(sHandle, nullptr);
    if (ldv_close(sHandle) == 0) sHandle = -1;
    bOpen = 0;
}

int32_t CZComMain::WriteLocal(const uint8_t* msg, uint16_t len) {
    return ldv_write(sHandle, msg, len) == 0 ? 1 : 0;
}

int32_t CZComMain::zUpdateDomain() {
    uint8_t msg[33] = {0x22, 0x1F, 0x61, 0x00, 0x11};
    msg[16] = 0x63;
    msg[17] = 0x00;  // domain index
    // 18..23 domain ID (all zero), then subnet, node byte, domain length, key.
    msg[24] = kSubnet;
    msg[25] = 0x80 | kZozNode;
    msg[26] = 0x01;
    std::memcpy(msg + 27, kAuthKey, sizeof kAuthKey);
    return WriteLocal(msg, sizeof msg);
}

int32_t CZComMain::zSetNodeMode() {
    uint8_t msg[19] = {0x22, 0x11, 0x61, 0x00, 0x03};
    msg[16] = 0x6C;
    msg[17] = 0x03;  // change state
    msg[18] = 0x04;  // configured
    return WriteLocal(msg, sizeof msg);
}

int32_t CZComMain::zWriteComm(uint32_t* pdwErr) {
    short status =
        ldv_write(sHandle, pParam->byTxBuf, static_cast<uint16_t>(pParam->dwTxLen % 256));
    if (pdwErr) *pdwErr = static_cast<uint16_t>(status);
    if (status != 0) {
        zDebugOutput("zWriteComm Error\n");
        return 0;
    }
    return 1;
}

int32_t CZComMain::zReadComm(uint8_t* pbyBuff, uint32_t dwLen, bool* pbRead) {
    if (pbRead) *pbRead = false;
    if (!pbyBuff || dwLen == 0) return 0;
    // The driver takes a 16-bit length, so a larger buffer is clamped to 0xFFFF.
    unsigned short len = dwLen > 0xFFFF ? 0xFFFF : static_cast<unsigned short>(dwLen);
    const short status = ldv_read(sHandle, pbyBuff, len);
    // A message too long for the buffer was taken (and dropped) all the same.
    if (pbRead) *pbRead = status == LDV_OK || status == LDV_BUFFER_TOO_SMALL;
    if (status != 0) return 0;
    // Returns 1 only for a message whose first byte is 0x18; any other message that is read shows
    // up through pbRead alone.
    return (pbyBuff[0] & 0xF0) == 0x10 && (pbyBuff[0] & 0x0F) == 0x08 ? 1 : 0;
}

bool CZComMain::zSendRsData(const uint8_t* pbyTxtData, uint16_t wTxtLen, uint16_t byTxtBlock,
                            int32_t CNCT, uint8_t byTxtType) {
    // LEN must cover NODE, EM and COM, and the message must stay within 255 bytes.
    if (!pbyTxtData || wTxtLen < 3 || wTxtLen > kMaxTxLen || !zIsUnit(CNCT)) {
        zDebugOutput("CZComMain::zSendRsData : refused LEN[%u] CNCT[%d]\n", wTxtLen, CNCT);
        return false;
    }
    uint8_t msg[kNiBufSize] = {};
    const uint8_t node = zNodeOf(CNCT);
    const uint8_t code = zMessageCodeOf(CNCT);
    // Example: wTxtLen 5 gives an ifLen of 28, byte 4 of 14 and 30 queued bytes.
    const uint8_t ifLen = static_cast<uint8_t>(wTxtLen + 23);
    msg[0] = 0x14;
    msg[1] = ifLen;
    msg[2] = 0x40;
    msg[3] = 0x08;
    msg[4] = static_cast<uint8_t>(wTxtLen + 9);
    msg[5] = 0x01;
    msg[6] = node & 0x7F;
    msg[9] = kSubnet;
    msg[16] = code;
    zBuildFrame(msg + kNiHeaderLen, sizeof msg - kNiHeaderLen, node, code, byTxtBlock, byTxtType,
                pbyTxtData, wTxtLen - 2);

    // The buffer is cleared before the copy so that no bytes of a longer earlier message trail the
    // new one.
    pParam->dwTxLen = ifLen + 2;
    std::memset(pParam->byTxBuf, 0, sizeof pParam->byTxBuf);
    std::memcpy(pParam->byTxBuf, msg, pParam->dwTxLen);
    zDebugOutput("%s[NODE:%02X][EM:%02X][COM:%02X][N:%02X] LEN[%d]\n",
                 "CZComMain::zSendRsData : ", msg[17 + FRM_NODE], msg[17 + FRM_EM],
                 msg[17 + FRM_COM], wTxtLen > 3 ? msg[17 + FRM_DATA] : 0, pParam->dwTxLen);
    // iSeqEnd is cleared before the send event is set, so it is already zero when the sending side
    // wakes.
    pParam->iSeqEnd = 0;
    pParam->hSndEvents[EVT_SEND].Set();
    return true;
}

bool CZComMain::zSendRsData2(const uint8_t* pbyTxtData, uint16_t wTxtLen) {
    if (!pbyTxtData || wTxtLen == 0 || wTxtLen + 1 + 14 > 255) return false;
    uint8_t msg[kNiBufSize];
    // Starts from the last queued message so its header keeps the same destination, and only the
    // lengths and the payload are replaced. Example: one control byte gives byte 4 = 2, byte 1 =
    // 16 and 18 queued bytes.
    std::memcpy(msg, pParam->byTxBuf, sizeof msg);
    msg[4] = static_cast<uint8_t>(wTxtLen + 1);
    msg[1] = static_cast<uint8_t>(msg[4] + 14);
    std::memcpy(msg + kNiHeaderLen, pbyTxtData, wTxtLen);
    pParam->dwTxLen = msg[1] + 2;
    std::memset(pParam->byTxBuf, 0, sizeof pParam->byTxBuf);
    std::memcpy(pParam->byTxBuf, msg, pParam->dwTxLen);
    zDebugOutput("zSendRsData2 : %02X\n", pbyTxtData[0]);
    pParam->hSndEvents[EVT_SEND].Set();
    return true;
}

void CZComMain::zReSendRsData() {
    zDebugOutput("zReSendRsData : %02X\n", pParam->byTxBuf[0]);
    // The buffer goes out again unchanged. The receive event is reset first so that a signal from
    // before the resend is not taken as its answer.
    pParam->hRcvEvents[EVT_RECEIVE].Reset();
    pParam->hSndEvents[EVT_SEND].Set();
}

}  // namespace ZOZ::Communication
