// download: a software set into a unit, driven by the download screens' own
// state machine, with Ctrl-C as the Abort button and an optional read-back.

#include <signal.h>

#include <cstdio>

#include "Commands.h"
#include "CrcCheck.h"
#include "link/ComDefs.h"
#include "software/DownloadFlow.h"
#include "software/SoftKind.h"

namespace zozctl {
namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;

std::atomic<bool>* gSigintTarget = nullptr;

void OnSigint(int) {
    if (std::atomic<bool>* target = gSigintTarget) target->store(true);
}

// Ctrl-C sets the context's flag while the download runs; before and after,
// it ends the process as usual.
class SigintScope {
public:
    explicit SigintScope(Context& ctx) : mActive(ctx.catchSigint) {
        if (!mActive) return;
        gSigintTarget = ctx.interrupted;
        struct sigaction sa {};
        sa.sa_handler = OnSigint;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &mOld);
    }
    ~SigintScope() {
        if (!mActive) return;
        sigaction(SIGINT, &mOld, nullptr);
        gSigintTarget = nullptr;
    }
    SigintScope(const SigintScope&) = delete;
    SigintScope& operator=(const SigintScope&) = delete;

private:
    bool mActive;
    struct sigaction mOld {};
};

// The bar on a terminal; plain lines (each status and every tenth) otherwise.
class ProgressView {
public:
    ProgressView(Output& out, bool enabled)
        : mOut(out), mEnabled(enabled), mTty(out.OutIsTerminal()) {}

    void Show(const DownloadFlow& flow) {
        if (!mEnabled) return;
        const uint32_t max = flow.BytesMax();
        const int tenth = max ? static_cast<int>(uint64_t{flow.ProgressValue()} * 10 / max) : 0;
        const bool newStatus = flow.Status() != mStatus;
        if (mTty) {
            constexpr int kWidth = 30;
            const int filled =
                max ? static_cast<int>(uint64_t{flow.ProgressValue()} * kWidth / max) : 0;
            std::string bar(static_cast<size_t>(filled), '#');
            bar.resize(kWidth, '-');
            char line[160];
            std::snprintf(line, sizeof line, "\r[%s] %s Bytes  %-24s", bar.c_str(),
                          flow.ValueText().c_str(), flow.Status().c_str());
            mOut.Out(line);
            mDirty = true;
        } else if (newStatus || tenth != mTenth) {
            mOut.Out(flow.ValueText() + " Bytes  " + flow.Status() + "\n");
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
    bool mDirty = false;
    std::string mStatus;
    int mTenth = -1;
};

int RunDownload(Context& ctx, const Args& args) {
    if (!args.Has("--kind")) throw UsageError{"download needs --kind N"};
    const int kind = ParseKind(args.kind);
    CheckOfferedKind(kind);
    if (args.words.empty()) throw UsageError{"download needs UNIT"};
    const int32_t unit = ParseUnit(args.words.front());
    CheckKindForUnit(unit, kind);
    const std::string set =
        SetFolder(ctx, args, {args.words.begin() + 1, args.words.end()}, kind);
    ctx.fields["unit"] = zUnitName(unit);
    ctx.fields["kind"] = kind;
    ctx.fields["set"] = set;
    if (int rc = CheckSet(ctx, set, kind)) return rc;
    if (!ctx.Confirm(kDlConfirmQuestion)) return ctx.Declined();

    CPTEApp& app = ctx.session.App();
    tSOFT_DOWN_STORE& store = app.stDownStore;
    DownloadFlow flow;
    flow.Initialize();
    if (!flow.Prepare(app.stCrcInfo, app.iCrcBusy, store, kind)) return kFileError;
    // The read-back compares with the set as it was parsed for this download.
    const uint16_t setCrc = app.stCrcInfo.wCRC;

    SigintScope sigint(ctx);
    ProgressView view(ctx.out, !ctx.json);
    Client& link = ctx.session.Link();
    std::optional<Answer> last;
    bool abortWanted = false;
    view.Show(flow);
    while (!flow.Finished()) {
        if (auto req = flow.NextRequest(unit, store)) {
            const bool accepted = link.Send(*req);
            flow.RequestSent(accepted);
            if (!accepted) {
                last = link.Next(0);
                break;
            }
        }
        std::optional<Answer> a = ctx.NextResult(ctx.interrupted);
        if (ctx.interrupted->exchange(false)) abortWanted = true;
        if (abortWanted) {
            // Before the unit has started, the abort waits until it may be sent.
            if (flow.Abort()) {
                link.Abort();
                view.Break();
                ctx.Line(kDlAbortedMsg);
                ctx.Line(kDlRestartMsg);
                ctx.fields["bytes"] = flow.Bytes();
                ctx.fields["bytesMax"] = flow.BytesMax();
                ctx.fields["status"] = kDlAbortedMsg;
                return kNoAnswer;
            }
            if (flow.PastAbortPoint()) {
                view.Break();
                ctx.Message("zozctl: past 98 %, the download can no longer be aborted.");
                abortWanted = false;
            }
        }
        if (!a) {
            if (abortWanted) continue;
            view.Break();
            return ctx.ResultBoundPassed();
        }
        flow.OnResponse(a->iResult, a->data.data(), static_cast<int32_t>(a->data.size()), store);
        last = std::move(a);
        view.Show(flow);
    }
    view.Break();
    ctx.fields["bytes"] = flow.Bytes();
    ctx.fields["bytesMax"] = flow.BytesMax();
    ctx.fields["status"] = flow.Status();
    switch (flow.Ending()) {
        case DownloadFlow::End::Completed: {
            // The link stays held by the finished download until it is released.
            link.Abort();
            ctx.Line(kDlCompleted);
            int rc = kDone;
            if (args.verify) {
                // Only a read-back shows that the unit holds what was sent.
                std::string board;
                rc = ReadBoardCrc(ctx, unit, CrcTypeOfKind(kind), board);
                if (rc == kDone) rc = ReportComparison(ctx, board, setCrc);
            }
            ctx.Line(kDlRestartMsg);
            return rc;
        }
        case DownloadFlow::End::Failed:
            if (last && last->iResult == RSP_COMM_ERROR) return ctx.FailureOf(*last);
            ctx.Message("zozctl: the link refused the download request.");
            return kNoAnswer;
        default:
            if (last && !Received(*last) && last->iResult != RSP_COMPLETE)
                return ctx.FailureOf(*last);
            ctx.Message("zozctl: the download ended without the unit's completion.");
            return kNoAnswer;
    }
}

}  // namespace

std::vector<Command> DownloadCommands() {
    return {
        {"download",
         "UNIT [DIR]",
         "download the set in DIR or the store's version V (Ctrl-C before 98 % aborts)",
         {{"--kind", "N", "kind of the set", &Args::kind},
          {"--version", "V", "the store's set of that version", &Args::version},
          {"--verify", nullptr, "read the unit's CRC back and compare (exit 5 on a mismatch)",
           nullptr, &Args::verify}},
         RunDownload},
    };
}

}  // namespace zozctl
