#include "CZComManage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CZComMain.h"
#include "ComDefs.h"
#include "DownloadStore.h"
#include "platform/Trace.h"

namespace ZOZ::Communication {
namespace {

// A request or abort from inside a callback would wait on the receive
// thread for that same thread: a programming error, loud in debug builds.
void MisuseOnLinkThread(const char* what) {
#ifndef NDEBUG
    std::fprintf(stderr, "CZComManage::%s called on a link thread\n", what);
    std::abort();
#endif
    zDebugOutput("CZComManage::%s : refused on a link thread\n", what);
}

class ControlGuard {
public:
    ControlGuard(std::mutex& m, std::atomic<std::thread::id>& owner) : mM(m), mOwner(owner) {
        if (mOwner.load() == std::this_thread::get_id()) return;  // nested: refused
        mM.lock();
        mOwner = std::this_thread::get_id();
        mHeld = true;
    }
    ~ControlGuard() {
        if (!mHeld) return;
        mOwner = std::thread::id{};
        mM.unlock();
    }
    bool Held() const { return mHeld; }

private:
    std::mutex& mM;
    std::atomic<std::thread::id>& mOwner;
    bool mHeld = false;
};

}  // namespace

CZComManage::CZComManage(const std::string& port, tLINK_TIMEOUTS timeouts)
    : pParam(std::make_unique<_tCOM_MANAGE_PARAM>()) {
    pParam->strDevice = port;
    pParam->iLinkState = LINK_CLOSED;
    pParam->iPriority = 255;
    pComMain = std::make_unique<CZComMain>(pParam.get());
    pProtocol = std::make_unique<CZProtocol>(this, timeouts);
}

CZComManage::~CZComManage() {
    pProtocol.reset();
    pComMain.reset();
    pParam.reset();
    std::lock_guard lk(mDelegateMutex);
    delegate = nullptr;
}

bool CZComManage::OnLinkThread() const {
    return pProtocol->OnLinkThread();
}

bool CZComManage::Acceptable(const _tCOM_REQUEST_PARAM& p) {
    if (!zIsUnit(p.CNCT) || zCommandCode(p.command_ptn) == 0) return false;
    if (p.dwDataLen > 0 && !p.pbyData) return false;
    if (p.command_ptn == PTN_DOWN_DATA) {
        // The data is the prepared image's description, not frame payload.
        if (p.dwDataLen < sizeof(tSOFT_DOWN_ZOZ_INFO)) return false;
        tSOFT_DOWN_ZOZ_INFO info;
        std::memcpy(&info, p.pbyData, sizeof info);
        return info.pStore && info.iDownBlockCnt >= 1 && info.iDownBlockCnt <= kDownBlockSlots;
    }
    // COM and the data must fit one frame.
    return p.dwDataLen <= static_cast<uint32_t>(kMaxTxLen - 3);
}

bool CZComManage::TakeLock(int64_t timeoutMs) {
    std::unique_lock lk(mLockMutex);
    if (!mLockFreed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                             [this] { return !hLockTaken; }))
        return false;
    hLockTaken = true;
    return true;
}

void CZComManage::FreeLock() {
    {
        std::lock_guard lk(mLockMutex);
        hLockTaken = false;
    }
    mLockFreed.notify_all();
}

void CZComManage::Restart() {
    pProtocol->Abort();
    pProtocol->InitThread();
}

void CZComManage::ReportOpenFailure(const ResponseDelegate& cb) {
    _tCOM_RESPONSE_PARAM rsp;
    rsp.CNCT = 0;
    rsp.command_ptn = 0;
    rsp.iResult = RSP_COMM_ERROR;
    rsp.iPriority = 255;
    rsp.dwDataLen = 0;
    rsp.pbyData = nullptr;
    if (cb) cb(&rsp);
}

bool CZComManage::Request(const _tCOM_REQUEST_PARAM* param, ResponseDelegate cb) {
    if (!param) return false;
    if (OnLinkThread()) {
        MisuseOnLinkThread("Request");
        return false;
    }
    if (!Acceptable(*param)) {
        zDebugOutput("CZComManage::Request : refused CNCT[%d] PTN[%d] LEN[%u]\n", param->CNCT,
                     param->command_ptn, param->dwDataLen);
        return false;
    }
    if (mControlOwner.load() == std::this_thread::get_id()) {
        zDebugOutput("CZComManage::Request : refused while the link is being restarted\n");
        return false;
    }
    tREPLACED replaced;
    const bool started = RequestUnderLock(param, std::move(cb), replaced);
    // Told outside the lock: its owner may show something or ask again.
    ReportReplaced(replaced);
    return started;
}

void CZComManage::ReportReplaced(tREPLACED& replaced) {
    if (!replaced.cb) return;
    zDebugOutput("CZComManage::Request : replaced CNCT[%d] PTN[%d] PRI[%d]\n", replaced.rsp.CNCT,
                 replaced.rsp.command_ptn, replaced.rsp.iPriority);
    {
        std::lock_guard lk(mIdleMutex);
        ++mDelivering;
    }
    replaced.cb(&replaced.rsp);
    {
        std::lock_guard lk(mIdleMutex);
        --mDelivering;
    }
    mIdleChanged.notify_all();
}

bool CZComManage::RequestUnderLock(const _tCOM_REQUEST_PARAM* param, ResponseDelegate cb,
                                   tREPLACED& replaced) {
    if (!TakeLock(kLockWaitMs)) return false;
    ControlGuard control(mControl, mControlOwner);

    bool open = true;
    switch (pParam->iLinkState.load()) {
        case LINK_CLOSED:
            open = false;
            break;
        case LINK_IDLE:
            break;
        case LINK_BUSY:
            // Only a strictly more urgent request replaces the running one.
            if (pParam->iPriority <= param->iPriority) {
                FreeLock();
                return false;
            }
            replaced.rsp.CNCT = pParam->CNCT;
            replaced.rsp.command_ptn = pParam->command_ptn;
            replaced.rsp.iResult = RSP_REPLACED;
            replaced.rsp.iPriority = pParam->iPriority;
            Restart();
            // Its exchange is over without an answer: its owner must not
            // wait for one. (One that ended by itself while the threads
            // stopped has had its answer.)
            if (pParam->iLinkState == LINK_BUSY) {
                std::lock_guard lk(mDelegateMutex);
                replaced.cb = delegate;
            }
            open = pComMain->IsOpen();
            break;
        default:  // LINK_ERROR
            Restart();
            open = pComMain->IsOpen();
            break;
    }
    if (!open) {
        // Closed, or the reopen after the restart failed: open it here so a
        // missing interface is reported as such, not as a silent unit.
        pParam->iPriority = 255;
        pParam->iLinkState = LINK_CLOSED;
        if (!pComMain->zOpenComm()) {
            FreeLock();
            ReportOpenFailure(cb);
            return false;
        }
    }

    // The previous exchange's last message (the ACK of its answer) goes out
    // before anything of this one is set up.
    pProtocol->WaitQueuedWritten(CZProtocol::kQueueFlushMs);
    pProtocol->InitData();
    pParam->CNCT = param->CNCT;
    pParam->command_ptn = param->command_ptn;
    pParam->iPriority = param->iPriority;
    pParam->iLinkState = LINK_BUSY;
    {
        std::lock_guard lk(mDelegateMutex);
        delegate = std::move(cb);
    }
    const bool started = pProtocol->Start(param);
    if (!started) {
        zDebugOutput("CZComManage::Request : nothing to send\n");
        pParam->iPriority = 255;
        pParam->iLinkState = LINK_IDLE;
        NotifyIdle();
    }
    FreeLock();
    return started;
}

void CZComManage::AbortRequest() {
    if (OnLinkThread()) {
        MisuseOnLinkThread("AbortRequest");
        return;
    }
    ControlGuard control(mControl, mControlOwner);
    if (!control.Held()) {
        zDebugOutput("CZComManage::AbortRequest : the link is already being restarted\n");
        return;
    }
    Restart();
    pParam->iPriority = 255;
    // Without an open interface the next request must open it first.
    pParam->iLinkState = pComMain->IsOpen() ? LINK_IDLE : LINK_CLOSED;
    NotifyIdle();
}

void CZComManage::NotifyIdle() {
    { std::lock_guard lk(mIdleMutex); }
    mIdleChanged.notify_all();
}

bool CZComManage::WaitIdle(int64_t ms) {
    std::unique_lock lk(mIdleMutex);
    return mIdleChanged.wait_for(lk, std::chrono::milliseconds(ms), [this] {
        return mDelivering == 0 && pParam->iLinkState != LINK_BUSY;
    });
}

void CZComManage::Response(_tCOM_RESPONSE_PARAM* rsp) {
    Deliver(rsp, false);
}

void CZComManage::Deliver(_tCOM_RESPONSE_PARAM* rsp, bool ended) {
    ResponseDelegate cb;
    {
        std::lock_guard lk(mDelegateMutex);
        cb = delegate;
    }
    {
        std::lock_guard lk(mIdleMutex);
        ++mDelivering;
    }
    if (cb) cb(rsp);
    // The priority is released before the state, so a request that sees the
    // link idle never has its own priority overwritten.
    switch (rsp->iResult) {
        case RSP_COMPLETE:
        case RSP_DL_STARTED:
        case RSP_DL_READY:
            pParam->iPriority = 255;
            pParam->iLinkState = LINK_IDLE;
            break;
        case RSP_NO_RESPONSE:
        case RSP_COMM_ERROR:
        case RSP_UNEXPECTED:
            pParam->iPriority = 255;
            pParam->iLinkState = LINK_ERROR;
            break;
        default:
            // A partial answer that ends its exchange (a version answer of
            // the first kind) frees the link like a complete one.
            if (ended && rsp->iResult == RSP_PARTIAL) {
                pParam->iPriority = 255;
                pParam->iLinkState = LINK_IDLE;
            }
            break;
    }
    {
        std::lock_guard lk(mIdleMutex);
        --mDelivering;
    }
    mIdleChanged.notify_all();
}

}  // namespace ZOZ::Communication
