#pragma once

// How many answer waits make a resend, and how many resends end an
// exchange, for the sequences; and from them the longest a request may wait
// between two of its results, for callers that keep their own limit above it.

#include <algorithm>
#include <cstdint>

#include "CZProtocol.h"

namespace ZOZ::Communication {

// Every sequence but the download's.
inline constexpr int32_t kBaseWaits = 2;
inline constexpr int32_t kBaseResends = 2;
// The download: start, information and data blocks; the last block, while
// the unit erases and writes its flash; the other states.
inline constexpr int32_t kDownWaitsBlock = 5;
inline constexpr int32_t kDownWaitsLastBlock = 50;
inline constexpr int32_t kDownWaitsOther = 30;
inline constexpr int32_t kDownResends = 20;

// Upper bound of one poll interval plus the pause of each write.
inline constexpr int64_t kWaitSlackMs = 10;
inline constexpr int64_t kResendSlackMs = 50;

// The longest silence a request's exchange sits through before it reports
// no response: the download's last block with the answer time-out, unless a
// self test or CRC check with its own time-out waits longer.
constexpr int64_t zLongestAnswerWaitMs(const tLINK_TIMEOUTS& t) {
    auto wait = [](int64_t ms, int64_t waits, int64_t resends) {
        return waits * resends * (ms + kWaitSlackMs) + resends * kResendSlackMs;
    };
    return std::max({wait(t.iSelfTestMs, kBaseWaits, kBaseResends),
                     wait(t.iCrcCheckMs, kBaseWaits, kBaseResends),
                     wait(t.iAnswerMs, kDownWaitsLastBlock, kDownResends),
                     wait(t.iAnswerMs, kDownWaitsOther, kDownResends)});
}

}  // namespace ZOZ::Communication
