// download: a software set into a unit, driven by the download screens' own
// state machine, with Ctrl-C as the Abort button and an optional read-back.

#include "Commands.h"
#include "CrcCheck.h"
#include "DownloadRun.h"
#include "link/ComDefs.h"
#include "software/DownloadFlow.h"
#include "software/SoftKind.h"

namespace zozctl {
namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;

// Usage errors come first, then the file check, then the question, so a wrong argument or a
// missing file is reported before anything is asked or sent to the unit.
int RunDownload(Context& ctx, const Args& args) {
    if (!args.Has("--kind")) throw UsageError{"download needs --kind N"};
    const int kind = ParseKind(args.kind);
    // Kind 2 is refused here, before the unit is even parsed.
    CheckOfferedKind(kind);
    if (args.words.empty()) throw UsageError{"download needs UNIT"};
    const int32_t unit = ParseUnit(args.words.front());
    CheckKindForUnit(unit, kind);
    const std::string set =
        SetFolder(ctx, args, {args.words.begin() + 1, args.words.end()}, kind);
    ctx.fields["unit"] = zUnitName(unit);
    ctx.fields["kind"] = kind;
    ctx.fields["set"] = set;
    // Only checks that the files exist; the set is parsed and its CRC taken in DriveDownload.
    if (int rc = CheckSet(ctx, set, kind)) return rc;
    // A No, or no terminal without --yes, exits 2 before the link is touched.
    if (!ctx.Confirm(kDlConfirmQuestion)) return ctx.Declined();

    const DownloadOutcome o = DriveDownload(ctx, unit, kind, "");
    // The set could not be prepared: exit 4.
    if (!o.prepared) return kFileError;
    // The bound was already reported by ResultBoundPassed; exit 1.
    if (o.boundPassed) return kNoAnswer;
    ctx.fields["bytes"] = o.bytes;
    ctx.fields["bytesMax"] = o.bytesMax;
    ctx.fields["status"] = o.status;
    switch (o.end) {
        // A successful abort still exits 1, since the unit did not receive the set.
        case DownloadFlow::End::Aborted:
            ctx.Line(kDlAbortedMsg);
            ctx.Line(kDlRestartMsg);
            return kNoAnswer;
        case DownloadFlow::End::Completed: {
            ctx.Line(kDlCompleted);
            int rc = kDone;
            if (args.verify) {
                // Only a read-back shows that the unit holds what was sent.
                std::string board;
                rc = ReadBoardCrc(ctx, unit, CrcTypeOfKind(kind), board);
                // Compared with the CRC of the set as it was parsed for this download; a mismatch
                // exits 5.
                if (rc == kDone) rc = ReportComparison(ctx, board, o.setCrc);
            }
            ctx.Line(kDlRestartMsg);
            return rc;
        }
        default:
            // Every other ending is turned into a message and exit status by DownloadFailure.
            return DownloadFailure(ctx, o);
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
