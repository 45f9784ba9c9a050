#pragma once

// Shared by the link tests: a recording answer callback and a bounded wait.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link/ComParam.h"

namespace linktest {

using Bytes = std::vector<uint8_t>;

struct Answer {
    int32_t CNCT;
    int32_t command_ptn;
    int32_t iResult;
    int32_t iPriority;
    Bytes data;
};

// Copies every answer it is given, as a screen must.
class Recorder {
public:
    ZOZ::Communication::ResponseDelegate Delegate() {
        return [this](ZOZ::Communication::_tCOM_RESPONSE_PARAM* r) {
            Answer a{r->CNCT, r->command_ptn, r->iResult, r->iPriority, {}};
            if (r->pbyData && r->dwDataLen > 0)
                a.data.assign(r->pbyData, r->pbyData + r->dwDataLen);
            // Notified under the lock: a waiter that then drops the recorder
            // cannot do so while this call still touches it.
            std::lock_guard lk(mMutex);
            mAnswers.push_back(std::move(a));
            mCv.notify_all();
        };
    }
    bool WaitCount(std::size_t n, int timeoutMs = 15000) {
        std::unique_lock lk(mMutex);
        return mCv.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                            [&] { return mAnswers.size() >= n; });
    }
    std::vector<Answer> Answers() {
        std::lock_guard lk(mMutex);
        return mAnswers;
    }
    std::vector<int32_t> Results() {
        std::lock_guard lk(mMutex);
        std::vector<int32_t> r;
        for (auto& a : mAnswers)
            r.push_back(a.iResult);
        return r;
    }

private:
    std::mutex mMutex;
    std::condition_variable mCv;
    std::vector<Answer> mAnswers;
};

// Polls `pred` until it holds or the (generous) bound passes.
inline bool Eventually(const std::function<bool()>& pred, int timeoutMs = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A request record over `data`, which must outlive the Request call.
inline ZOZ::Communication::_tCOM_REQUEST_PARAM MakeRequest(int32_t cnct, int32_t ptn, int32_t prio,
                                                           const std::vector<uint8_t>& data) {
    ZOZ::Communication::_tCOM_REQUEST_PARAM p;
    p.CNCT = cnct;
    p.command_ptn = ptn;
    p.iPriority = prio;
    p.dwDataLen = static_cast<uint32_t>(data.size());
    p.pbyData = data.empty() ? nullptr : data.data();
    return p;
}

}  // namespace linktest
