#pragma once

#include <cstdint>

namespace ZOZ::Communication {

inline constexpr int kDownBlockSlots = 5000;
inline constexpr int kDownBlockSize = 217;

// The prepared download: filled by the download screens and the command-line
// tool, read by the download sequence. Block n (counted from 1) lives in
// slot n - 1; the accessors keep every caller to that one rule.
struct tSOFT_DOWN_STORE {
    uint32_t dwDownTotal = 0;
    int32_t iDownBlockCnt = 0;
    uint8_t byDownInfo[8] = {};
    uint8_t byDownBlock[kDownBlockSlots][kDownBlockSize] = {};
    int32_t iDownBlockLen[kDownBlockSlots] = {};
    int32_t iDownBlockNo = 0;

    static constexpr bool IsBlockNo(int32_t n) { return n >= 1 && n <= kDownBlockSlots; }
    // Contents and length of block n; nullptr and 0 for a number outside the store.
    const uint8_t* Block(int32_t n) const { return IsBlockNo(n) ? byDownBlock[n - 1] : nullptr; }
    int32_t BlockLen(int32_t n) const { return IsBlockNo(n) ? iDownBlockLen[n - 1] : 0; }
};

// Handed to the sequence with the download-data request: block count and store.
struct tSOFT_DOWN_ZOZ_INFO {
    int32_t iDownBlockCnt = 0;
    tSOFT_DOWN_STORE* pStore = nullptr;
};

}  // namespace ZOZ::Communication
