#pragma once

// Units, command patterns, control bytes and result codes shared by both ends
// of the sign network link.

#include <cstdint>

#include "link/Units.h"

namespace ZOZ::Communication {

// The addressed unit; the value is also its node number on subnet 1.
enum _tCONNECT_PTN : int32_t {
    CNCT_IIS1 = 1,
    CNCT_IIS2 = 2,
    CNCT_SDS1 = 3,
    CNCT_SDS2 = 4,
    CNCT_EDS = 7,
};

// The command of a request: an index into InitialCommandTable.
enum _tCOMMAND_PTN : int32_t {
    PTN_SELF_TEST = 2,
    PTN_HIST_DATA = 4,
    PTN_IO_STATUS = 7,
    PTN_SOFT_VER = 8,
    PTN_DATA_VER = 9,
    PTN_CONNECT = 10,
    PTN_VISUAL_TEST = 11,
    PTN_PATTERN_TEST = 12,
    PTN_CRC_CHECK = 13,
    PTN_DOWN_START = 14,
    PTN_DOWN_INFO = 15,
    PTN_DOWN_DATA = 16,
    PTN_DOWN_RESUME = 17,
    PTN_DOWN_FINAL_ACK = 18,
};

inline constexpr int kCommandTableSize = 20;
inline constexpr uint8_t InitialCommandTable[kCommandTableSize] = {
    0x00, 0x00, 0x11, 0x00, 0x19, 0x00, 0x00, 0x17, 0x03, 0x05,
    0x01, 0x13, 0x15, 0x07, 0x09, 0x0B, 0x0D, 0x0F, 0x1B, 0x00,
};

// Command code of a pattern; 0 for a pattern that is never issued or out of range.
constexpr uint8_t zCommandCode(int32_t ptn) {
    return ptn >= 0 && ptn < kCommandTableSize ? InitialCommandTable[ptn] : 0;
}

// Result codes handed to the screens in iResult.
enum : int32_t {
    RSP_COMPLETE = 1,
    RSP_PARTIAL = 2,
    RSP_DL_STARTED = 4,
    RSP_DL_READY = 5,
    RSP_DL_PROGRESS = 6,
    RSP_DL_FINAL = 7,
    RSP_NO_RESPONSE = 8,
    RSP_COMM_ERROR = 9,
    RSP_UNEXPECTED = 10,
    // The request was stopped for a more urgent one before it ended: nothing
    // was received for it and whether the unit acted on it is unknown. Made
    // on the thread of the replacing request, without data.
    RSP_REPLACED = 11,
};

inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t ETX = 0x03;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;

inline constexpr uint8_t kFrameTypeZoz = 0x80;    // TYPE of every frame the ZOZ sends
inline constexpr uint16_t kLastBlock = 0x8000;    // BLOCK bit 15: last (or only) frame
inline constexpr uint16_t kSingleBlock = 0x8001;  // BLOCK of an ordinary request
inline constexpr uint8_t kSubnet = 1;
inline constexpr uint8_t kZozNode = 31;

// The five units in the order every screen lists them.
inline constexpr _tCONNECT_PTN kAllUnits[5] = {CNCT_IIS1, CNCT_IIS2, CNCT_SDS1, CNCT_SDS2,
                                               CNCT_EDS};

constexpr bool zIsUnit(int32_t cnct) {
    return zUnitOf(cnct) != nullptr;
}

// Node number of a unit (its CNCT value); 0 for anything that is not a unit.
constexpr uint8_t zNodeOf(int32_t cnct) {
    return zIsUnit(cnct) ? static_cast<uint8_t>(cnct) : 0;
}

// LonTalk message code of a unit: 0x20 + node; 0x20 for anything else.
constexpr uint8_t zMessageCodeOf(int32_t cnct) {
    const tUNIT* unit = zUnitOf(cnct);
    return unit ? unit->messageCode : uint8_t(0x20);
}

// "IIS1" ... "EDS"; "" for anything that is not a unit.
constexpr const char* zUnitName(int32_t cnct) {
    const tUNIT* unit = zUnitOf(cnct);
    return unit ? unit->name : "";
}

static_assert([] {
    for (int i = 0; i < 5; ++i)
        if (kAllUnits[i] != kUnitTable[i].cnct || kUnitTable[i].index != i ||
            kUnitTable[i].messageCode != 0x20 + kUnitTable[i].cnct ||
            kUnitTable[i].em != 0x30 + kUnitTable[i].cnct)
            return false;
    return true;
}());

}  // namespace ZOZ::Communication
