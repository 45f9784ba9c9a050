#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CZProtocol.h"
#include "ComManageParam.h"
#include "ComParam.h"

namespace ZOZ::Communication {

class CZComMain;

// The single entry point of the link: opens the network interface on the
// first request, decides by priority whether a request may start, and hands
// every result to the callback of the running request.
class CZComManage {
public:
    static constexpr int64_t kLockWaitMs = 500;

    explicit CZComManage(const std::string& port, tLINK_TIMEOUTS timeouts = {});
    ~CZComManage();
    CZComManage(const CZComManage&) = delete;
    CZComManage& operator=(const CZComManage&) = delete;

    // True when the request was started; false when it was refused, did not
    // fit a frame, or the interface failed to open (the callback has then
    // already had RSP_COMM_ERROR). A running request that this one replaces
    // gets RSP_REPLACED through its own callback, on this thread, after the
    // lock is free again.
    bool Request(const _tCOM_REQUEST_PARAM* param, ResponseDelegate delegate);
    // Ends the running exchange without a report; not from inside a callback.
    void AbortRequest();
    // Called by the engine on the receive thread.
    void Response(_tCOM_RESPONSE_PARAM* rsp);
    // As Response; `ended` says the exchange is over, so a result that would
    // otherwise keep the link busy leaves it idle.
    void Deliver(_tCOM_RESPONSE_PARAM* rsp, bool ended);
    // Waits at most `ms` until the link is not busy with an exchange and no
    // callback runs; true when it is so. Not from inside a callback.
    bool WaitIdle(int64_t ms);

    _tCOM_MANAGE_PARAM* Param() const { return pParam.get(); }
    CZComMain* ComMain() const { return pComMain.get(); }
    CZProtocol* Protocol() const { return pProtocol.get(); }
    int32_t LinkState() const { return pParam->iLinkState; }
    int32_t RunningPriority() const { return pParam->iPriority; }

private:
    // Whether the request names a unit and a command and fits a frame.
    static bool Acceptable(const _tCOM_REQUEST_PARAM& param);
    // Stops and restarts the link threads.
    void Restart();
    bool OnLinkThread() const;
    void ReportOpenFailure(const ResponseDelegate& cb);
    // The running request that a more urgent one stopped, to be told so.
    struct tREPLACED {
        ResponseDelegate cb;
        _tCOM_RESPONSE_PARAM rsp;
    };
    bool RequestUnderLock(const _tCOM_REQUEST_PARAM* param, ResponseDelegate cb,
                          tREPLACED& replaced);
    void ReportReplaced(tREPLACED& replaced);

    std::unique_ptr<_tCOM_MANAGE_PARAM> pParam;
    std::unique_ptr<CZProtocol> pProtocol;
    std::unique_ptr<CZComMain> pComMain;
    ResponseDelegate delegate;
    std::mutex mDelegateMutex;  // delegate is replaced on one thread, called on another
    // Link state changes and the end of each callback, for WaitIdle.
    void NotifyIdle();
    std::mutex mIdleMutex;
    std::condition_variable mIdleChanged;
    int mDelivering = 0;  // callbacks running (under mIdleMutex)
    // The request lock: taken for at most kLockWaitMs, free again before
    // Request returns and before the open-failure callback.
    bool TakeLock(int64_t timeoutMs);
    void FreeLock();
    std::mutex mLockMutex;
    std::condition_variable mLockFreed;
    bool hLockTaken = false;
    // Serialises every change of the link (open, restart, start) between
    // Request and an AbortRequest from another thread. Its owner is kept so
    // that a request reaching us again on the same thread (an event
    // dispatched while waiting for the threads) is refused, not deadlocked.
    std::mutex mControl;
    std::atomic<std::thread::id> mControlOwner{};
};

}  // namespace ZOZ::Communication
