// hist, selftest and view: the logs of a unit, shown and written as the log
// screens write them, and saved log files read back.

#include <filesystem>

#include "Commands.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "logs/HistoricalLogData.h"
#include "logs/LogFileDialog.h"
#include "logs/SelfTestLogData.h"

namespace zozctl {
namespace {

namespace fs = std::filesystem;
using namespace ZOZ;
using namespace ZOZ::Communication;

// -o: a folder gets the proposed file name inside it.
int WriteLog(Context& ctx, const Logs::LogData& log, const std::string& target) {
    // An empty log is refused before any path is built, so -o writes no file and the command ends
    // with kFileError.
    if (log.LogCount() == 0) {
        ctx.Message("zozctl: no log records, so " + target + " was not written.");
        return kFileError;
    }
    std::error_code ec;
    // A directory gets the log's proposed file name inside it; any other target is a file path,
    // completed with the default extension. Because of the error code, a path that cannot be
    // checked counts as a file name instead of throwing.
    const std::string file = fs::is_directory(target, ec)
                                 ? (fs::path(target) / log.GetSaveFileNameA()).string()
                                 : Logs::WithDefaultExtension(target);
    // When saving fails, the command ends with kFileError and sets no file field.
    if (!log.SaveLogs(file)) return kFileError;
    ctx.fields["file"] = file;
    ctx.Message("zozctl: written " + file);
    return kDone;
}

void ShowLog(Context& ctx, const Logs::LogData& log) {
    const std::vector<std::string> lines = log.GetLogs();
    for (const std::string& line : lines)
        ctx.Line(line);
    ctx.fields["count"] = log.LogCount();
    ctx.fields["records"] = lines;
    // A log that dropped records also gets CutMessage after its lines.
    if (log.DroppedCount() > 0) ctx.Message(log.CutMessage());
}

int RunHist(Context& ctx, const Args& args) {
    const int32_t unit = ParseUnit(Positional(args.words, 1, "UNIT")[0]);
    ctx.fields["unit"] = zUnitName(unit);
    Logs::HistoricalLogData log(ctx.session.App().stCodeTables);
    int code = kDone;
    auto a = ctx.Exchange(Request(unit, PTN_HIST_DATA, 1), code);
    if (!a) return code;
    // Partial answers go on until the last one, or a failure, ends the download.
    for (;;) {
        // Only an answer that was received and holds at least FRM_COM plus two bytes adds records.
        // A shorter or failed answer adds nothing but still decides whether the loop goes on.
        if (Received(*a) && a->data.size() >= 2 + FRM_COM)
            log.SetLogs(a->data.data() + FRM_COM, static_cast<int32_t>(a->data.size()) - 2);
        if (a->iResult != RSP_PARTIAL) break;
        a = ctx.NextResult();
        // When no further result comes, the link has stopped reporting, and the records gathered
        // so far are not shown.
        if (!a) return ctx.ResultBoundPassed();
    }
    // What arrived before a failure is shown, but not written as a whole log.
    ShowLog(ctx, log);
    if (!Received(*a)) return ctx.FailureOf(*a);
    return args.Has("-o") ? WriteLog(ctx, log, args.out) : kDone;
}

int RunSelfTest(Context& ctx, const Args& args) {
    const int32_t unit = ParseUnit(Positional(args.words, 1, "UNIT")[0]);
    ctx.fields["unit"] = zUnitName(unit);
    Logs::SelfTestLogData log(Logs::LogType::SelfTestDownload);
    const uint8_t run = 0x80;
    int code = kDone;
    auto a = ctx.Exchange(Request(unit, PTN_SELF_TEST, 1, &run, 1), code);
    if (!a) return code;
    if (a->iResult != RSP_COMPLETE) {
        // A partial answer means the unit is still sending, so the link is aborted before the
        // failure is reported.
        if (a->iResult == RSP_PARTIAL) ctx.session.Link().Abort();
        return ctx.FailureOf(*a);
    }
    if (a->data.size() >= 2 + FRM_COM)
        log.SetLogs(a->data.data() + FRM_COM, static_cast<int32_t>(a->data.size()) - 2);
    // A complete answer with too short a payload, or one in which SetLogs finds no records, counts
    // as no answer and not as an empty success.
    if (log.LogCount() == 0) {
        ctx.Message("zozctl: the unit's answer holds no self-test result.");
        return kNoAnswer;
    }
    ShowLog(ctx, log);
    return args.Has("-o") ? WriteLog(ctx, log, args.out) : kDone;
}

int RunView(Context& ctx, const Args& args) {
    const std::string file = Positional(args.words, 1, "FILE")[0];
    ctx.fields["file"] = file;
    Logs::HistoricalLogData log(ctx.session.App().stCodeTables);
    const Logs::LogReadResult r = log.GetLogs(file, 0);
    // A file the reader refuses gets the shared message, followed by the reader's own error when
    // it gave one.
    if (!r.ok) {
        ctx.Message(std::string(Logs::kKindDifferentMessage) + " " + file +
                    (r.error.empty() ? "" : ": " + r.error));
        return kFileError;
    }
    for (const std::string& line : r.lines)
        ctx.Line(line);
    ctx.fields["records"] = r.lines;
    return kDone;
}

}  // namespace

std::vector<Command> LogCommands() {
    // hist and selftest share this one option. Its value goes into Args::out, and WriteLog treats
    // it as either a file or a folder.
    const OptionSpec out{"-o", "FILE|DIR", "write the log file (a folder gets its usual name)",
                         &Args::out};
    return {
        {"hist", "UNIT", "historical data; -o writes the HST log", {out}, RunHist},
        {"selftest", "UNIT", "self test; -o writes the SLF log", {out}, RunSelfTest},
        {"view", "FILE", "display lines of a saved log file", {}, RunView},
    };
}

}  // namespace zozctl
