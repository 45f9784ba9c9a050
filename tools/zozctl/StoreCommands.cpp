// store and add: the software store's versions, and a set added to it.

#include "Commands.h"
#include "software/SoftKind.h"
#include "software/SoftStore.h"
#include "software/SoftVersion.h"
#include "software/zSoftImage.h"

namespace zozctl {
namespace {

using namespace ZOZ;

// The store command takes no positional words: `Positional` is called with a count of 0 and its
// result is not used.
int RunStore(Context& ctx, const Args& args) {
    Positional(args.words, 0, "");
    // Without --kind the loop runs over every kind from kSoftKindMin to kSoftKindMax. With --kind,
    // first and last are the same parsed kind, so the loop makes one pass.
    const int first = args.Has("--kind") ? ParseKind(args.kind) : kSoftKindMin;
    const int last = args.Has("--kind") ? first : kSoftKindMax;
    const std::string root = ctx.session.StoreRoot();
    ctx.Line(kVersionHeading);
    nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
    for (int kind = first; kind <= last; ++kind) {
        // Each kind's rows are printed and also kept under "rows" in its JSON entry, so the text
        // and JSON outputs hold the same lines.
        const std::vector<std::string> rows = zStoreRows(root, kind);
        for (const std::string& row : rows)
            ctx.Line(row);
        kinds.push_back({{"kind", kind},
                         {"folder", zStoreKindFolder(root, kind)},
                         {"versions", zListStoreVersions(root, kind)},
                         {"rows", rows}});
    }
    ctx.fields["store"] = root;
    ctx.fields["kinds"] = std::move(kinds);
    return kDone;
}

int RunAdd(Context& ctx, const Args& args) {
    // Both options are checked before anything is parsed, so a missing one is reported even when
    // the other one is malformed.
    if (!args.Has("--kind")) throw UsageError{"add needs --kind N"};
    if (!args.Has("--version")) throw UsageError{"add needs --version V"};
    const int kind = ParseKind(args.kind);
    // Kind 2 is refused here, before the folder or the version name is looked at.
    CheckOfferedKind(kind);
    // With a count of 1 named DIR, the single positional word is taken as the folder that holds
    // the set.
    const std::string folder = Positional(args.words, 1, "DIR")[0];
    // `zCheckVersionName` returns an empty string for an acceptable name and otherwise the reason,
    // which is put after the option name.
    if (std::string why = zCheckVersionName(args.version); !why.empty())
        throw UsageError{"--version: " + why};
    const std::string root = ctx.session.StoreRoot();
    // The request is recorded in the fields before any check that can fail, so the output of a
    // refused add still shows what was asked.
    ctx.fields["kind"] = kind;
    ctx.fields["version"] = args.version;
    ctx.fields["source"] = folder;
    if (CheckSet(ctx, folder, kind) != kDone) {
        ctx.Message(kSetUnusableMsg);
        return kFileError;
    }
    CPTEApp& app = ctx.session.App();
    // The busy flag is raised only for the length of `zCheckCRC`, which works on `app.stCrcInfo`.
    // `zAddSoftware` reads that same structure below, so the check must come before the add.
    app.iCrcBusy = 1;
    const int parsed = zCheckCRC(app.stCrcInfo, app.iCrcBusy, kind);
    app.iCrcBusy = 0;
    if (!parsed) {
        ctx.Message(kSetUnusableMsg);
        return kFileError;
    }
    // The question is asked only when the version already exists; a refusal ends the command with
    // whatever `ctx.Declined()` returns, and nothing is written.
    if (zStoreVersionExists(root, kind, args.version) && !ctx.Confirm(kOverwriteQuestion))
        return ctx.Declined();
    // An empty error string means the set was added; any other string is shown as the reason and
    // gives kFileError.
    if (std::string error = zAddSoftware(app.stCrcInfo, root, kind, args.version);
        !error.empty()) {
        ctx.Message("zozctl: the set was not added: " + error);
        return kFileError;
    }
    ctx.fields["folder"] = zStoreSetFolder(root, kind, args.version);
    ctx.Line(kSoftAddedMsg);
    return kDone;
}

}  // namespace

// Throws rather than returns a status, so any caller stops at once for kind 2.
void CheckOfferedKind(int kind) {
    // The add and download screens offer no boot kind.
    if (kind == 2) throw UsageError{"kind 2 (boot) is not offered for adding or downloading"};
}

// Each entry binds option names to members of Args, and those members are what RunStore and RunAdd
// read.
std::vector<Command> StoreCommands() {
    return {
        {"store",
         "",
         "versions in the software store",
         {{"--kind", "N", "only this kind", &Args::kind}},
         RunStore},
        {"add",
         "DIR",
         "add the set in DIR to the store as version V",
         {{"--kind", "N", "kind of the set", &Args::kind},
          {"--version", "V", "the version it is stored under", &Args::version}},
         RunAdd},
    };
}

}  // namespace zozctl
