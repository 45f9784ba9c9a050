/*
 * Runs a download into a unit: DownloadFlow parses the set, then hands out requests one by one,
 * which DriveDownload sends on the session's link, feeding each result back until the flow
 * finishes. When the context asks for it, a SigintScope points a process-wide atomic at the
 * context's interrupt flag and installs a SIGINT handler that sets that flag, then restores both
 * on exit. A set flag ends the current wait and becomes a pending abort, which the flow accepts
 * once it may, or which is dropped past the abort point. ProgressView draws a bar or plain lines,
 * and DownloadFailure turns an ending that is not completion into a message and exit status.
 */
#include "DownloadRun.h"

#include <cstdio>

#include "link/ComDefs.h"

namespace zozctl {

using namespace ZOZ;
using namespace ZOZ::Communication;

namespace {

// Read by the handler: a lock-free atomic is safe there.
std::atomic<std::atomic<bool>*> gSigintTarget{nullptr};

void OnSigint(int) {
    // Only atomic loads and stores run in the handler; with no target set the signal is swallowed.
    if (std::atomic<bool>* target = gSigintTarget.load()) target->store(true);
}

// The bar on a terminal; plain lines (each status and every tenth) otherwise.
class ProgressView {
public:
    ProgressView(Output& out, bool enabled, std::string prefix)
        : mOut(out), mEnabled(enabled), mTty(out.OutIsTerminal()), mPrefix(std::move(prefix)) {}

    void Show(const DownloadFlow& flow) {
        if (!mEnabled) return;
        const uint32_t max = flow.BytesMax();
        // The 64-bit product avoids overflow: 45000 of 100000 bytes gives tenth 4; a zero maximum
        // gives 0.
        const int tenth = max ? static_cast<int>(uint64_t{flow.ProgressValue()} * 10 / max) : 0;
        const bool newStatus = flow.Status() != mStatus;
        if (mTty) {
            constexpr int kWidth = 30;
            const int filled =
                max ? static_cast<int>(uint64_t{flow.ProgressValue()} * kWidth / max) : 0;
            std::string bar(static_cast<size_t>(filled), '#');
            bar.resize(kWidth, '-');
            char line[200];
            // The leading \r redraws the bar over itself, and %-24s pads the status so a shorter
            // one covers a longer one shown before.
            std::snprintf(line, sizeof line, "\r%s[%s] %s Bytes  %-24s", mPrefix.c_str(),
                          bar.c_str(), flow.ValueText().c_str(), flow.Status().c_str());
            mOut.Out(line);
            // Marks the bar's line as open, so Break ends it before other text.
            mDirty = true;
        } else if (newStatus || tenth != mTenth) {
            mOut.Out(mPrefix + flow.ValueText() + " Bytes  " + flow.Status() + "\n");
        }
        mStatus = flow.Status();
        mTenth = tenth;
    }
    // Ends the bar's line before other text.
    void Break() {
        if (mDirty) mOut.Out("\n");
        mDirty = false;
    }

private:
    Output& mOut;
    bool mEnabled;
    bool mTty;
    std::string mPrefix;
    bool mDirty = false;
    std::string mStatus;
    // Starts at -1 so the first Show off a terminal prints a line.
    int mTenth = -1;
};

}  // namespace

SigintScope::SigintScope(Context& ctx) : mActive(ctx.catchSigint) {
    if (!mActive) return;
    // The previous target is saved so that a nested scope can put it back.
    mPreviousTarget = gSigintTarget.exchange(ctx.interrupted);
    struct sigaction sa {};
    sa.sa_handler = OnSigint;
    sigemptyset(&sa.sa_mask);
    // The old action is kept in mOld and restored by the destructor.
    sigaction(SIGINT, &sa, &mOld);
}

SigintScope::~SigintScope() {
    if (!mActive) return;
    sigaction(SIGINT, &mOld, nullptr);
    gSigintTarget = mPreviousTarget;
}

DownloadOutcome DriveDownload(Context& ctx, int32_t unit, int kind, const std::string& prefix) {
    DownloadOutcome o;
    CPTEApp& app = ctx.session.App();
    tSOFT_DOWN_STORE& store = app.stDownStore;
    DownloadFlow flow;
    flow.Initialize();
    // Prepare parses the set into stCrcInfo; on failure the outcome is Failed with prepared left
    // false.
    if (!flow.Prepare(app.stCrcInfo, app.iCrcBusy, store, kind)) {
        o.end = DownloadFlow::End::Failed;
        return o;
    }
    o.prepared = true;
    // The read-back compares with the set as it was parsed for this download.
    o.setCrc = app.stCrcInfo.wCRC;

    SigintScope sigint(ctx);
    // No progress display in JSON mode.
    ProgressView view(ctx.out, !ctx.json, prefix);
    Client& link = ctx.session.Link();
    bool abortWanted = false;
    view.Show(flow);
    while (!flow.Finished()) {
        // The flow may have no new request; the loop then waits for the next result of the one
        // already running.
        if (auto req = flow.NextRequest(unit, store)) {
            const bool accepted = link.Send(*req);
            flow.RequestSent(accepted);
            // A refused send ends the loop; Next(0) keeps the link's immediate reason for
            // DownloadFailure.
            if (!accepted) {
                o.last = link.Next(0);
                break;
            }
        }
        std::optional<Answer> a = ctx.NextResult(ctx.interrupted);
        // A Ctrl-C ends the wait without an answer: that is no silence of the link.
        const bool interruptedNow = ctx.interrupted->exchange(false);
        if (interruptedNow) {
            abortWanted = true;
            o.interrupted = true;
        }
        if (abortWanted) {
            // Before the unit has started, the abort waits until it may be sent.
            if (flow.Abort()) {
                // The link is stopped only after the flow has accepted the abort.
                link.Abort();
                view.Break();
                o.end = DownloadFlow::End::Aborted;
                o.bytes = flow.Bytes();
                o.bytesMax = flow.BytesMax();
                o.status = kDlAbortedMsg;
                return o;
            }
            // Past the abort point the pending abort is dropped with a message; a later Ctrl-C
            // asks again.
            if (flow.PastAbortPoint()) {
                view.Break();
                ctx.Message("zozctl: past 98 %, the download can no longer be aborted.");
                abortWanted = false;
            }
        }
        if (!a) {
            // A wait cut short by Ctrl-C, or a pending abort, is not silence of the link, so the
            // loop waits again and retries the abort.
            if (abortWanted || interruptedNow) continue;
            view.Break();
            // Real silence past the bound: the link is aborted and the outcome is Closed with
            // boundPassed set.
            ctx.ResultBoundPassed();
            o.boundPassed = true;
            o.end = DownloadFlow::End::Closed;
            o.bytes = flow.Bytes();
            o.bytesMax = flow.BytesMax();
            o.status = flow.Status();
            return o;
        }
        // The answer advances the flow, which updates bytes and status and may produce the next
        // request.
        flow.OnResponse(a->iResult, a->data.data(), static_cast<int32_t>(a->data.size()), store);
        o.last = std::move(a);
        view.Show(flow);
    }
    view.Break();
    o.end = flow.Ending();
    o.bytes = flow.Bytes();
    o.bytesMax = flow.BytesMax();
    o.status = flow.Status();
    // The link stays held by the finished download until it is released.
    if (o.end == DownloadFlow::End::Completed) link.Abort();
    return o;
}

int DownloadFailure(Context& ctx, const DownloadOutcome& o) {
    // Already reported by ResultBoundPassed.
    if (o.boundPassed) return kNoAnswer;
    if (o.end == DownloadFlow::End::Failed) {
        // A preparation or send failure caused by a communication error exits 3 through FailureOf;
        // otherwise the refusal is reported with exit 1.
        if (o.last && o.last->iResult == RSP_COMM_ERROR) return ctx.FailureOf(*o.last);
        ctx.Message("zozctl: the link refused the download request.");
        return kNoAnswer;
    }
    // The last answer, when it carries no data, explains the ending; otherwise a general message
    // is given with exit 1.
    if (o.last && !Received(*o.last) && o.last->iResult != RSP_COMPLETE)
        return ctx.FailureOf(*o.last);
    ctx.Message("zozctl: the download ended without the unit's completion.");
    return kNoAnswer;
}

}  // namespace zozctl
