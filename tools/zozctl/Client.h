#pragma once

// A synchronous client over the request manager: the callback only copies
// each answer into a queue; requests, waits and aborts happen on the calling
// thread, never inside the callback.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/AppRoot.h"
#include "link/CZComManage.h"
#include "link/ComParam.h"

namespace zozctl {

// One answer, copied off the link's thread.
struct Answer {
    int32_t CNCT = 0;
    int32_t command_ptn = 0;
    int32_t iResult = 0;
    int32_t iPriority = 255;
    std::vector<uint8_t> data;  // the frame from STX, the progress data, or nothing
};

class Client {
public:
    // How long Send waits for the previous exchange to let go of the link.
    static constexpr int64_t kSettleBoundMs = 2000;

    // Starts the link of `root` on `device` (the configured one when empty);
    // the link is stopped again when the client goes.
    Client(ZOZ::AppRoot& root, const std::string& device);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Drops queued answers and starts the request, once the link is no longer
    // busy with the previous one (or after kSettleBoundMs, when a running
    // exchange may be preempted by priority). False when the manager
    // refused it; when the interface failed to open, the RSP_COMM_ERROR
    // answer is queued all the same.
    bool Send(const ZOZ::Communication::_tCOM_REQUEST_PARAM& request);

    // The next answer, or nothing when none came within `boundMs` or
    // `interrupt` became true meanwhile.
    std::optional<Answer> Next(int64_t boundMs, const std::atomic<bool>* interrupt = nullptr);

    // Ends the running exchange (from this thread, never from a callback).
    void Abort();

private:
    ZOZ::AppRoot& mRoot;
    ZOZ::Communication::CZComManage* mLink;
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::deque<Answer> mQueue;
};

}  // namespace zozctl
