/*
 * Builds and checks the link's application frames. The BCC is the XOR of every byte from STX
 * through ETX. The frame check recomputes it over a stored frame. The data-byte reader first
 * checks that LEN fits what arrived, and the builder lays out the header, text, ETX and BCC at the
 * offsets of Frame.h.
 */
#include "Frame.h"

#include <cstring>

#include "ComDefs.h"

namespace ZOZ::Communication {

uint8_t zCalcBCC(const uint8_t* pbyBuff, int32_t iLen) {
    uint8_t bcc = 0;
    if (!pbyBuff) return 0;
    for (int32_t i = 0; i < iLen; ++i)
        bcc ^= pbyBuff[i];
    return bcc;
}

bool zCheckFrame(const uint8_t* pbyFrame, int32_t iLen) {
    if (!pbyFrame || iLen < 2 || pbyFrame[FRM_STX] != STX) return false;
    // The BCC covers every byte before the last, STX included; a frame with LEN 3 is 11 bytes,
    // XORed over its first 10.
    return zCalcBCC(pbyFrame, iLen - 1) == pbyFrame[iLen - 1];
}

int zFirstDataByte(const uint8_t* pbyFrame, int32_t iLen) {
    if (!pbyFrame || iLen <= FRM_DATA) return -1;
    const int32_t len = (pbyFrame[FRM_LEN] << 8) | pbyFrame[FRM_LEN + 1];
    // LEN counts NODE, EM, COM and data, so LEN 3 leaves no data byte; the received length must
    // also hold all LEN + 8 bytes.
    if (len <= 3 || iLen < len + kFrameOverhead) return -1;
    return pbyFrame[FRM_DATA];
}

std::size_t zBuildFrame(uint8_t* out, std::size_t capacity, uint8_t node, uint8_t em,
                        uint16_t block, uint8_t type, const uint8_t* text, std::size_t textLen) {
    const std::size_t len = textLen + 2;  // NODE, EM and the text
    const std::size_t total = len + kFrameOverhead;
    if (!out || textLen == 0 || !text || len > 0xFFFF || total > capacity) return 0;
    out[FRM_STX] = STX;
    zPutBE16(out + FRM_LEN, static_cast<uint16_t>(len));
    out[FRM_TYPE] = type ? type : kFrameTypeZoz;
    zPutBE16(out + FRM_BLOCK, block);
    out[FRM_NODE] = node;
    out[FRM_EM] = em;
    std::memcpy(out + FRM_COM, text, textLen);
    // STX, LEN, TYPE and BLOCK take offsets 0 to 5, then len bytes from NODE; e.g. textLen 2 gives
    // len 4, ETX at 10, BCC at 11, total 12.
    out[6 + len] = ETX;
    out[7 + len] = zCalcBCC(out, static_cast<int32_t>(7 + len));
    return total;
}

}  // namespace ZOZ::Communication
