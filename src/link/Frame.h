#pragma once

// Application frames: STX, LEN, TYPE, BLOCK, NODE, EM, COM, data, ETX, BCC,
// big-endian, offsets counted from STX.

#include <cstddef>
#include <cstdint>

namespace ZOZ::Communication {

enum FrameOffset : int {
    FRM_STX = 0,
    FRM_LEN = 1,
    FRM_TYPE = 3,
    FRM_BLOCK = 4,
    FRM_NODE = 6,
    FRM_EM = 7,
    FRM_COM = 8,
    FRM_DATA = 9,
};

inline constexpr int kFrameOverhead = 8;   // frame length = LEN + 8
inline constexpr int kMaxRxLen = 500;      // a received LEN above this is dropped
inline constexpr int kFrameBufSize = 600;  // byRxFrame, byTxBuf
inline constexpr int kMaxTxLen = 230;      // LEN that keeps a message within 255 bytes
inline constexpr int kNiBufSize = 257;     // network-interface message buffer
inline constexpr int kNiHeaderLen = 17;    // interface + message header + address + code

// XOR of `iLen` bytes from `pbyBuff`; 0 when `iLen` is 0 or less.
uint8_t zCalcBCC(const uint8_t* pbyBuff, int32_t iLen);

// A stored frame (LEN + 8 bytes) is valid when it starts with STX and its
// last byte is the XOR of all the others.
bool zCheckFrame(const uint8_t* pbyFrame, int32_t iLen);

// The first data byte of a received frame (a download status frame's code),
// or -1 when the frame carries no data: with LEN 3 or less the byte at the
// data offset is ETX, not a status. Also -1 when fewer than LEN + 8 bytes
// arrived.
int zFirstDataByte(const uint8_t* pbyFrame, int32_t iLen);

inline uint16_t zGetBE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline void zPutBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Writes a complete frame for `text` (COM followed by data, `textLen` bytes)
// into `out`; returns its length, or 0 when it does not fit `capacity`.
// `type` 0 is sent as 0x80.
std::size_t zBuildFrame(uint8_t* out, std::size_t capacity, uint8_t node, uint8_t em,
                        uint16_t block, uint8_t type, const uint8_t* text, std::size_t textLen);

}  // namespace ZOZ::Communication
