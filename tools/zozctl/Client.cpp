#include "Client.h"

#include <algorithm>
#include <chrono>

namespace zozctl {

using namespace ZOZ::Communication;

Client::Client(ZOZ::AppRoot& root, const std::string& device)
    : mRoot(root), mLink(&root.StartLink(device)) {}

Client::~Client() {
    // The manager stops its threads before the queue goes.
    mRoot.StopLink();
}

bool Client::Send(const _tCOM_REQUEST_PARAM& request) {
    // The manager leaves the busy state only after our callback has returned;
    // a request made in between would be refused as if the last one still ran.
    mLink->WaitIdle(kSettleBoundMs);
    {
        std::lock_guard lk(mMutex);
        mQueue.clear();
    }
    return mLink->Request(&request, [this](_tCOM_RESPONSE_PARAM* rsp) {
        Answer a;
        a.CNCT = rsp->CNCT;
        a.command_ptn = rsp->command_ptn;
        a.iResult = rsp->iResult;
        a.iPriority = rsp->iPriority;
        if (rsp->pbyData && rsp->dwDataLen > 0)
            a.data.assign(rsp->pbyData, rsp->pbyData + rsp->dwDataLen);
        {
            std::lock_guard lk(mMutex);
            mQueue.push_back(std::move(a));
        }
        mArrived.notify_all();
    });
}

std::optional<Answer> Client::Next(int64_t boundMs, const std::atomic<bool>* interrupt) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    std::unique_lock lk(mMutex);
    while (mQueue.empty()) {
        if (interrupt && interrupt->load()) return std::nullopt;
        const auto now = Clock::now();
        if (now >= deadline) return std::nullopt;
        // A signal cannot wake the wait: look at the flag at least every 50 ms.
        const auto slice = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(50));
        mArrived.wait_for(lk, slice);
    }
    Answer a = std::move(mQueue.front());
    mQueue.pop_front();
    return a;
}

void Client::Abort() {
    mLink->AbortRequest();
    std::lock_guard lk(mMutex);
    mQueue.clear();
}

}  // namespace zozctl
