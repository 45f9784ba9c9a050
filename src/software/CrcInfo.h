#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace ZOZ {

inline constexpr int32_t kImageSize = 0x200000;   // 2 MiB
inline constexpr int32_t kAppNriStart = 0x20000;  // region 1 of the application kind

// The image of one software set and its CRC. One instance lives in the
// application state for the whole run: the image is never allocated per parse.
struct _tCRC_INFO {
    uint8_t byBin[kImageSize] = {};
    int32_t iStartIdx[2] = {};
    int32_t iBinLen[2] = {};
    std::string strFile[2];
    uint16_t wCRC = 0;
    // Parse progress; a screen's timer reads it while the parser pumps events.
    std::atomic<int32_t> iBinCnt{0};
};

}  // namespace ZOZ
