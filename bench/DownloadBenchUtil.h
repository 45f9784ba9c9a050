#pragma once

// What the download benchmarks share: the answers of a download as they come,
// and a kind-1 sized image (757 blocks).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "link/CZComManage.h"
#include "link/ComDefs.h"
#include "link/DownloadStore.h"

namespace benchdl {

using namespace ZOZ::Communication;
using Clock = std::chrono::steady_clock;

constexpr int kBlocks = 757;

struct Answers {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int32_t> results;
    std::vector<Clock::time_point> progressAt;
    bool finished = false;

    ResponseDelegate Delegate() {
        return [this](_tCOM_RESPONSE_PARAM* r) {
            std::lock_guard lk(m);
            results.push_back(r->iResult);
            if (r->iResult == RSP_DL_PROGRESS) progressAt.push_back(Clock::now());
            if (r->iResult == RSP_DL_FINAL && r->dwDataLen > FRM_DATA && r->pbyData[FRM_DATA] == 3)
                finished = true;
            if (r->iResult == RSP_NO_RESPONSE || r->iResult == RSP_UNEXPECTED) finished = true;
            cv.notify_all();
        };
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(60), [&] { return results.size() >= count; });
    }
    bool WaitFinished() {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(120), [&] { return finished; });
    }
};

// 604 blocks of 217 and one of 4 bytes, then 151 of 217 and one of 1 byte.
std::unique_ptr<tSOFT_DOWN_STORE> KindOneImage() {
    auto store = std::make_unique<tSOFT_DOWN_STORE>();
    int n = 0;
    for (std::size_t region : {std::size_t{0x20000}, std::size_t{0x8000}}) {
        std::size_t left = region;
        for (;;) {
            const std::size_t take = std::min<std::size_t>(kDownBlockSize, left);
            std::memset(store->byDownBlock[n], n & 0xFF, take);
            store->iDownBlockLen[n++] = static_cast<int32_t>(take);
            left -= take;
            if (take < kDownBlockSize) break;
        }
    }
    store->iDownBlockCnt = n;
    store->dwDownTotal = 0x28000;
    return store;
}

}  // namespace benchdl

namespace benchdl {

// Start, information and data of a download of `store` to IIS1 through
// `mgr`, to the unit's completion. False with `error` set when it failed.
inline bool Download(CZComManage& mgr, tSOFT_DOWN_STORE* store, Answers& ans, const char*& error) {
    _tCOM_REQUEST_PARAM p;
    p.CNCT = CNCT_IIS1;
    p.iPriority = 1;
    p.command_ptn = PTN_DOWN_START;
    if (!mgr.Request(&p, ans.Delegate()) || !ans.WaitFor(1) || !mgr.WaitIdle(10000)) {
        error = "download start failed";
        return false;
    }
    const uint8_t info[8] = {0x00, 0x02, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00};
    p.command_ptn = PTN_DOWN_INFO;
    p.dwDataLen = sizeof info;
    p.pbyData = info;
    if (!mgr.Request(&p, ans.Delegate()) || !ans.WaitFor(2) || !mgr.WaitIdle(10000)) {
        error = "download information failed";
        return false;
    }
    tSOFT_DOWN_ZOZ_INFO dl{store->iDownBlockCnt, store};
    p.command_ptn = PTN_DOWN_DATA;
    p.dwDataLen = sizeof dl;
    p.pbyData = reinterpret_cast<const uint8_t*>(&dl);
    if (!mgr.Request(&p, ans.Delegate()) || !ans.WaitFinished()) {
        error = "download data failed";
        return false;
    }
    std::lock_guard lk(ans.m);
    if (ans.progressAt.size() != static_cast<size_t>(store->iDownBlockCnt - 1)) {
        error = "not every block was acknowledged";
        return false;
    }
    return true;
}

// The floor of a download of `store` on a channel of `bitRate` with status
// gaps of `gapsMs`: the channel's own time for every message of the
// exchange, the 10 ms pause before each write, and the gaps.
inline double FloorMs(const tSOFT_DOWN_STORE& store, uint32_t bitRate, double gapsMs) {
    // A message to the unit is its frame (COM and data + 10) + 17 bytes; each
    // ACK from the unit is 18 bytes, each status frame 16 + 1 + 13.
    auto toUnit = [](int dataBytes) { return 1 + dataBytes + 10 + 17; };
    double bytes = toUnit(0) + 18 + toUnit(8) + 18 + 3 * (16 + 1 + 13);
    for (int n = 0; n < store.iDownBlockCnt; ++n)
        bytes += toUnit(store.iDownBlockLen[n]) + 18;
    const int writes = store.iDownBlockCnt + 2;
    return bytes * 8 * 1000.0 / bitRate + writes * 10.0 + gapsMs;
}

}  // namespace benchdl
