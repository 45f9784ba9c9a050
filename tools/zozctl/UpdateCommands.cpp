// update: brings the whole car to a software release. The release is checked
// against the store first, the car surveyed and planned, then each part that
// differs is downloaded and read back, one after the other, stopping at the
// first failure. Run again, it resumes: parts at release are skipped.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "CarSurvey.h"
#include "Commands.h"
#include "CrcCheck.h"
#include "DownloadRun.h"
#include "Release.h"
#include "UpdatePlan.h"
#include "link/ComDefs.h"
#include "logs/LogData.h"
#include "software/DownloadFlow.h"
#include "software/SoftKind.h"

namespace zozctl {
namespace {

namespace fs = std::filesystem;
using namespace ZOZ;
using namespace ZOZ::Communication;
using Clock = std::chrono::steady_clock;

// How long a unit may take to answer again after a download (it restarts
// with the new software).
constexpr int64_t kRestartBoundMs = 120000;

// AsFound is the default for every part. NotTried marks a part that was planned for download but
// skipped after a failure or Ctrl-C.
enum class Outcome { AsFound, Downloaded, Failed, NotTried };

// A part's planned state is fixed by the survey. The left fields start as the found values and are
// then replaced by what is read after the run.
struct PartRun {
    PlannedPart plan;
    Outcome outcome = Outcome::AsFound;
    std::string how;  // why it failed
    std::string started;
    double seconds = 0;
    // Left empty means unknown: a failed download resets them, and LeaveRecord empties them for a
    // unit that is no longer asked.
    std::optional<std::string> leftVersion, leftCrc;
    // True once the left values come from a read made after the downloads, either in Download or
    // in LeaveRecord.
    bool leftRead = false;

    // The part is judged against the release with the left values, so a part already at release as
    // found counts without a download.
    bool AtReleaseLeft() const {
        return PlanPart(plan.part, leftVersion, leftCrc) == PlanState::AtRelease;
    }
};

std::string OutcomeText(const PartRun& r) {
    switch (r.outcome) {
        case Outcome::AsFound:
            return std::string(PlanText(r.plan.state)) + " as found";
        case Outcome::Downloaded:
            return "downloaded, at release";
        case Outcome::Failed:
            return "failed: " + r.how;
        default:
            return "not tried";
    }
}

std::string Seconds(double s) {
    char t[32];
    std::snprintf(t, sizeof t, "%.1f s", s);
    return t;
}

std::string PartName(const ReleasePart& p) {
    return std::string(zUnitName(p.unit)) + " " + zSoftKind(p.kind)->displayName + " " + p.version;
}

std::string Reading(const std::optional<std::string>& version,
                    const std::optional<std::string>& crc) {
    // The version is padded to 8 characters and the line is cut at 39 characters.
    char t[40];
    std::snprintf(t, sizeof t, "%-8sCRC %s", version ? version->c_str() : "-",
                  crc ? crc->c_str() : "----");
    return t;
}

nlohmann::ordered_json Optional(const std::optional<std::string>& s) {
    return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json(nullptr);
}

// Run calls Survey, then Plan, then each download, then LeaveRecord, then Verdict. Each step reads
// the PartRun entries the earlier ones filled in.
class Update {
public:
    Update(Context& ctx, Release& release) : mCtx(ctx), mRelease(release) {}

    int Run(bool dryRun);

private:
    int Survey();
    int Plan(bool dryRun);
    int Download(PartRun& r, int index, int count);
    int WaitForUnit(int32_t unit);
    void LeaveRecord();
    int Verdict(int stopRc);

    Context& mCtx;
    Release& mRelease;
    std::vector<PartRun> mRuns;
    std::map<int32_t, bool> mSilent;  // units that failed by the link: asked nothing more
    bool mInterrupted = false;        // Ctrl-C came during the run
    bool mPlanRefused = false;        // the plan cannot be carried out: nothing is downloaded
};

// The units the release names: each answers, and its named parts are read.
int Update::Survey() {
    zozctl::Survey survey(mCtx);
    // Release parts are grouped by unit, so each named unit is surveyed once for just its named
    // kinds, and units the release does not name are never asked.
    std::map<int32_t, std::vector<int>> kindsOf;
    for (const ReleasePart& p : mRelease.parts)
        kindsOf[p.unit].push_back(p.kind);
    std::vector<std::string> absent;
    for (_tCONNECT_PTN unit : kAllUnits) {
        auto kinds = kindsOf.find(unit);
        if (kinds == kindsOf.end()) continue;
        UnitRecord rec;
        if (int rc = survey.Take(unit, rec, {kinds->second, false})) return rc;
        // An absent unit still gets its PartRun entries, and the loop goes on. Every absent unit
        // is therefore named in the single refusal below.
        if (!rec.present) absent.push_back(zUnitName(unit));
        for (const ReleasePart& p : mRelease.parts) {
            if (p.unit != unit) continue;
            PartRun r;
            r.plan.part = p;
            // A part missing from the unit's record, or a unit that is absent, leaves the found
            // version and CRC empty for PlanPart.
            if (Software* s = rec.present ? rec.Part(p.kind) : nullptr) {
                r.plan.foundVersion = s->version;
                r.plan.foundCrc = s->crc;
            }
            r.plan.state = PlanPart(p, r.plan.foundVersion, r.plan.foundCrc);
            r.leftVersion = r.plan.foundVersion;
            r.leftCrc = r.plan.foundCrc;
            mRuns.push_back(std::move(r));
        }
    }
    if (!absent.empty()) {
        std::string names;
        for (const std::string& n : absent)
            names += (names.empty() ? "" : ", ") + n;
        // A release is for the whole car: half a car at a release helps nobody.
        mCtx.Message("zozctl: " + names + (absent.size() == 1 ? " does" : " do") +
                     " not answer; the release names " + (absent.size() == 1 ? "it" : "them") +
                     ", so nothing is planned and nothing was downloaded.");
        mCtx.Message(kNoResponse);
        mCtx.fields["absent"] = absent;
        return kNoAnswer;
    }
    return kDone;
}

int Update::Plan(bool dryRun) {
    mCtx.Line(kPlanHeading);
    int toDownload = 0, notRead = 0, boot = 0;
    nlohmann::ordered_json plan = nlohmann::ordered_json::array();
    for (const PartRun& r : mRuns) {
        mCtx.Line(PlanRow(r.plan));
        // Each comparison adds 0 or 1 to its count.
        toDownload += r.plan.state == PlanState::ToDownload;
        notRead += r.plan.state == PlanState::NotRead;
        boot += r.plan.state == PlanState::BootDiffers;
        plan.push_back({{"unit", zUnitName(r.plan.part.unit)},
                        {"part", PartWord(r.plan.part.part)},
                        {"kind", r.plan.part.kind},
                        {"version", r.plan.part.version},
                        {"setCrc", Hex4(r.plan.part.setCrc)},
                        {"foundVersion", Optional(r.plan.foundVersion)},
                        {"foundCrc", Optional(r.plan.foundCrc)},
                        {"plan", PlanText(r.plan.state)}});
    }
    mCtx.fields["plan"] = std::move(plan);
    mCtx.fields["toDownload"] = toDownload;
    mCtx.Line(std::to_string(toDownload) + " of " + std::to_string(mRuns.size()) +
              " parts to download.");
    // Both conditions refuse the plan. When both hold, the not-read case is reported, with
    // kNoAnswer.
    mPlanRefused = notRead || boot;
    if (notRead) {
        mCtx.Message(
            "zozctl: a unit stopped answering while it was surveyed; nothing was "
            "downloaded.");
        return kNoAnswer;
    }
    if (boot) {
        mCtx.Message(
            "zozctl: boot software differs from the release; the ZOZ does not download "
            "boot software, so nothing was downloaded.");
        return kMismatch;
    }
    if (dryRun && toDownload) mCtx.Line("Dry run: nothing was downloaded.");
    // kMismatch means parts remain to download, whether or not this is a dry run; Run uses it as
    // the signal to go on.
    return toDownload ? kMismatch : kDone;
}

int Update::WaitForUnit(int32_t unit) {
    // The 120 s bound runs from the first ask.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kRestartBoundMs);
    const auto start = Clock::now();
    bool told = false;
    for (;;) {
        bool present = false;
        // There is no pause between asks: a unit that does not answer is asked again at once until
        // the deadline.
        if (int rc = AskConnect(mCtx, unit, present)) return rc;
        if (present) {
            // The "answers again" line is printed only when the waiting line was printed, that is,
            // when the first ask found the unit absent.
            if (told) {
                const double s = std::chrono::duration<double>(Clock::now() - start).count();
                mCtx.Line(std::string(zUnitName(unit)) + " answers again after " + Seconds(s) +
                          ".");
            }
            return kDone;
        }
        // The deadline is tested after each ask, so an answer at that last ask still counts.
        if (Clock::now() >= deadline) {
            mCtx.Message(std::string("zozctl: ") + zUnitName(unit) + " did not answer within " +
                         std::to_string(kRestartBoundMs / 1000) + " s after its download.");
            mCtx.Message(kNoResponse);
            return kNoAnswer;
        }
        if (!told) {
            mCtx.Line("Waiting for " + std::string(zUnitName(unit)) +
                      " to answer after its restart (at most " +
                      std::to_string(kRestartBoundMs / 1000) + " s)...");
            told = true;
        }
    }
}

// One part: download, the unit back after its restart, then its CRC and
// version read back. kDone when it is at release.
int Update::Download(PartRun& r, int index, int count) {
    const ReleasePart& p = r.plan.part;
    r.started = Logs::LogData::GetPCTimeString2();
    const auto t0 = Clock::now();
    // Every exit from Download goes through finish. It records the elapsed time and sets
    // Downloaded only for kDone, and Failed for any other status.
    auto finish = [&](int rc, const std::string& how) {
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        r.outcome = rc == kDone ? Outcome::Downloaded : Outcome::Failed;
        r.how = how;
        return rc;
    };
    mCtx.Line("Part " + std::to_string(index) + " of " + std::to_string(count) + ": " +
              PartName(p));
    // The set is checked again just before its own download. A failure here marks the part Failed
    // without the unit being touched.
    if (int rc = CheckSet(mCtx, p.setFolder, p.kind)) return finish(rc, "the set cannot be used");
    const DownloadOutcome o =
        DriveDownload(mCtx, p.unit, p.kind,
                      "part " + std::to_string(index) + " of " + std::to_string(count) + "  ");
    // The Ctrl-C flag is kept even when the download went on to complete, so Run does not start
    // the next part.
    if (o.interrupted) mInterrupted = true;
    if (!o.prepared) return finish(kFileError, "the set cannot be used");
    // After an abort the unit is not marked silent and leftRead stays false, so LeaveRecord reads
    // the unit afterwards. The CRC is reset because the unit holds part of the set.
    if (o.end == DownloadFlow::End::Aborted) {
        mCtx.Line(kDlAbortedMsg);
        r.leftRead = false;
        r.leftCrc.reset();
        return finish(kMismatch, "aborted by Ctrl-C (the unit holds part of it)");
    }
    if (o.end != DownloadFlow::End::Completed) {
        const int rc = DownloadFailure(mCtx, o);
        // After a link failure the unit is marked silent: LeaveRecord asks it nothing, and its
        // left values stay empty.
        mSilent[p.unit] = true;
        r.leftCrc.reset();
        r.leftVersion.reset();
        const std::string at =
            std::to_string(o.bytes) + " / " + std::to_string(o.bytesMax) + " bytes";
        const bool silence = o.boundPassed || (o.last && o.last->iResult == RSP_NO_RESPONSE);
        // The reason is picked in order: interface, refused request, silence, other. For example,
        // 4096 of 65536 bytes with a last RSP_NO_RESPONSE gives "the unit stopped answering at
        // 4096 / 65536 bytes".
        return finish(rc,
                      rc == kNoInterface                   ? std::string(kComOpenError)
                      : o.end == DownloadFlow::End::Failed ? "the link refused the download request"
                      : silence                            ? "the unit stopped answering at " + at
                                : "the download ended at " + at + " without the unit's completion");
    }
    mCtx.Line(kDlCompleted);
    if (int rc = WaitForUnit(p.unit)) {
        mSilent[p.unit] = true;
        r.leftCrc.reset();
        r.leftVersion.reset();
        return finish(
            rc, rc == kNoInterface ? kComOpenError : "the unit did not answer after its download");
    }
    std::string board;
    // The CRC is read before the version. If either read fails, the unit becomes silent and
    // LeaveRecord then leaves both left values empty.
    if (int rc = ReadBoardCrc(mCtx, p.unit, CrcTypeOfKind(p.kind), board)) {
        mSilent[p.unit] = true;
        return finish(rc, "no CRC read back");
    }
    r.leftCrc = board;
    std::optional<std::string> version;
    if (int rc = ReadVersion(mCtx, p.unit, p.kind, version)) {
        mSilent[p.unit] = true;
        return finish(rc, "no version read back");
    }
    r.leftVersion = version;
    r.leftRead = true;
    mCtx.Line(std::string(zUnitName(p.unit)) + " " + zSoftKind(p.kind)->displayName + ": " +
              Reading(version, board));
    // The CRC is compared first, so when both the CRC and the version differ, the CRC is the
    // reason given.
    if (!CrcEquals(board, p.setCrc))
        return finish(kMismatch,
                      "the unit holds CRC " + board + ", the set's is " + Hex4(p.setCrc));
    // This compares an optional with a string. An unread version (empty) never equals p.version.
    if (version != p.version)
        return finish(kMismatch,
                      "the unit reports version " + version.value_or("-") + " after the download");
    return finish(kDone, "");
}

int Update::Run(bool dryRun) {
    if (int rc = Survey()) return rc;
    // Plan runs for a dry run as well, since it prints the plan. `count` is the number of parts
    // planned for download, used for numbering and the question.
    const int planned = Plan(dryRun);
    const int count =
        static_cast<int>(std::count_if(mRuns.begin(), mRuns.end(), [](const PartRun& r) {
            return r.plan.state == PlanState::ToDownload;
        }));
    // kDone from Plan means nothing differs and nothing was refused.
    if (planned == kDone) {
        const std::string verdict = "The car is at release " + mRelease.name + ".";
        mCtx.Line(verdict);
        mCtx.fields["verdict"] = verdict;
        return kDone;
    }
    // Any case that must not download returns the planning status, such as kMismatch for a dry run
    // with parts that differ.
    if (mPlanRefused || dryRun || count == 0 || planned != kMismatch) {
        mCtx.fields["verdict"] = "The car is not at release " + mRelease.name + ".";
        return planned;
    }
    // One confirmation covers every part.
    if (!mCtx.Confirm("Download " + std::to_string(count) + (count == 1 ? " part" : " parts") +
                      " to bring the car to release " + mRelease.name + "?"))
        return mCtx.Declined();

    int stopRc = kDone;
    {
        // Ctrl-C from here on: the running part is aborted or finished, and
        // the car's state is told before zozctl ends.
        SigintScope sigint(mCtx);
        int index = 0;
        for (PartRun& r : mRuns) {
            if (r.plan.state != PlanState::ToDownload) continue;
            // `index` counts skipped parts too, so "Part i of count" keeps its numbering.
            ++index;
            // `exchange(false)` reads and clears the flag before each part. A Ctrl-C between parts
            // then marks every later part NotTried.
            if (mCtx.interrupted->exchange(false)) mInterrupted = true;
            if (stopRc != kDone || mInterrupted) {
                r.outcome = Outcome::NotTried;
                continue;
            }
            // The first non-zero status is kept as the stop status, and every later part is then
            // skipped.
            if (int rc = Download(r, index, count)) stopRc = rc;
        }
        // This catches a Ctrl-C that came during or after the last part, before the Ctrl-C scope
        // ends.
        if (mCtx.interrupted->exchange(false)) mInterrupted = true;
    }
    if (mInterrupted) {
        mCtx.Message("zozctl: stopped by Ctrl-C.");
        mCtx.fields["interrupted"] = true;
    }
    // LeaveRecord runs after an interruption or a failure as well, so the outcome always shows
    // what the car holds.
    LeaveRecord();
    return Verdict(stopRc);
}

// The parts that were not read after a download of their own are read now,
// unless their unit failed by the link: the as-left record is what the car
// holds, not what the run expects it to hold.
void Update::LeaveRecord() {
    // Parts with leftRead false are read here: parts as found, parts not tried, aborted downloads,
    // and downloads that failed before their read-back.
    zozctl::Survey survey(mCtx);
    for (_tCONNECT_PTN unit : kAllUnits) {
        std::vector<int> kinds;
        for (const PartRun& r : mRuns)
            if (r.plan.part.unit == unit && !r.leftRead) kinds.push_back(r.plan.part.kind);
        if (kinds.empty()) continue;
        UnitRecord rec;
        const bool silent = mSilent.count(unit) > 0;
        // A silent unit gives kNoAnswer without being asked, and its parts are then left with
        // empty values.
        const int rc = silent ? kNoAnswer : survey.Take(unit, rec, {kinds, false});
        for (PartRun& r : mRuns) {
            if (r.plan.part.unit != unit || r.leftRead) continue;
            const Software* s = rc == kDone && rec.present ? rec.Part(r.plan.part.kind) : nullptr;
            r.leftVersion = s ? s->version : std::nullopt;
            r.leftCrc = s ? s->crc : std::nullopt;
            r.leftRead = true;
        }
    }
}

// The count at release uses the left values, so a part left at release counts even if another part
// failed.
int Update::Verdict(int stopRc) {
    mCtx.Line("Outcome:");
    nlohmann::ordered_json parts = nlohmann::ordered_json::array();
    int atRelease = 0, failed = 0, notTried = 0;
    for (const PartRun& r : mRuns) {
        const ReleasePart& p = r.plan.part;
        char head[64];
        std::snprintf(head, sizeof head, "%-6s%-18s%-8s", zUnitName(p.unit),
                      zSoftKind(p.kind)->displayName, p.version.c_str());
        std::string line = head + OutcomeText(r);
        // Only parts that Download ran have a start time and a duration.
        if (!r.started.empty()) line += "  (" + r.started + ", " + Seconds(r.seconds) + ")";
        mCtx.Line(line);
        const bool at = r.AtReleaseLeft();
        atRelease += at;
        failed += r.outcome == Outcome::Failed;
        notTried += r.outcome == Outcome::NotTried;
        nlohmann::ordered_json j = {{"unit", zUnitName(p.unit)},
                                    {"part", PartWord(p.part)},
                                    {"kind", p.kind},
                                    {"version", p.version},
                                    {"plan", PlanText(r.plan.state)}};
        j["outcome"] = r.outcome == Outcome::AsFound      ? "as found"
                       : r.outcome == Outcome::Downloaded ? "downloaded"
                       : r.outcome == Outcome::Failed     ? "failed"
                                                          : "not tried";
        if (r.outcome == Outcome::Failed) j["how"] = r.how;
        if (!r.started.empty()) {
            j["started"] = r.started;
            j["seconds"] = r.seconds;
        }
        j["found"] = {{"version", Optional(r.plan.foundVersion)},
                      {"crc", Optional(r.plan.foundCrc)}};
        j["left"] = {{"version", Optional(r.leftVersion)}, {"crc", Optional(r.leftCrc)}};
        j["atRelease"] = at;
        parts.push_back(std::move(j));
    }
    mCtx.fields["parts"] = std::move(parts);

    // As found and as left side by side: what the car held, what it holds now.
    mCtx.Line("UNIT  PART              AS FOUND          AS LEFT");
    for (const PartRun& r : mRuns) {
        char line[160];
        std::snprintf(line, sizeof line, "%-6s%-18s%-18s%s", zUnitName(r.plan.part.unit),
                      zSoftKind(r.plan.part.kind)->displayName,
                      Reading(r.plan.foundVersion, r.plan.foundCrc).c_str(),
                      Reading(r.leftVersion, r.leftCrc).c_str());
        mCtx.Line(line);
    }
    const int total = static_cast<int>(mRuns.size());
    std::string verdict;
    int rc = kDone;
    // With all parts at release the status is kDone, even if stopRc is not. Otherwise, for
    // example, 3 parts with 2 at release and 1 failed give "2 of 3 parts at release, 1 failed, 0
    // not tried."
    if (atRelease == total) {
        verdict = "The car is at release " + mRelease.name + ".";
    } else {
        verdict = "The car is not at release " + mRelease.name + ": " + std::to_string(atRelease) +
                  " of " + std::to_string(total) + " parts at release, " + std::to_string(failed) +
                  " failed, " + std::to_string(notTried) + " not tried.";
        // The status of the part that stopped the run takes priority; with no stop, for example
        // after a dry run or an as-found difference, it is kMismatch.
        rc = stopRc != kDone ? stopRc : kMismatch;
    }
    mCtx.Line(verdict);
    mCtx.fields["verdict"] = verdict;
    return rc;
}

// -o: the record as text (CR LF, as the log files) or as JSON.
int WriteUpdateRecord(Context& ctx, const std::string& target, const std::string& date,
                      const std::string& time, int rc) {
    std::error_code ec;
    std::string stamp = time;
    for (char& c : stamp)
        if (c == ':') c = '-';
    const std::string ext = ctx.json ? "json" : "txt";
    std::string file = target;
    // A folder gets a dated name with an upper-case extension. A file name without an extension
    // gets ".json" or ".txt", and one with an extension is used as given.
    if (fs::is_directory(target, ec)) {
        file = (fs::path(target) /
                ("LOG_CAR_UPDATE_" + date + "_" + stamp + "." + (ctx.json ? "JSON" : "TXT")))
                   .string();
    } else if (!fs::path(target).has_extension()) {
        file += "." + ext;
    }
    std::string text;
    if (ctx.json) {
        // The JSON record is a copy of every field with the exit status added. With `replace`,
        // invalid UTF-8 in a string is replaced instead of making dump throw.
        nlohmann::ordered_json record = ctx.fields;
        record["exit"] = rc;
        text = record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    } else {
        for (const std::string& line : ctx.lines)
            text += line + "\r\n";
    }
    return WriteRecordFile(ctx, text, file);
}

int RunUpdate(Context& ctx, const Args& args) {
    const std::string file = Positional(args.words, 1, "RELEASE")[0];
    const std::string date = Logs::LogData::GetPCDateString();
    const std::string time = Logs::LogData::GetPCTimeString2();
    ctx.fields["date"] = date;
    ctx.fields["time"] = time;

    // Every problem of the file and of its sets at once, before a unit is asked anything.
    Release release;
    std::vector<ReleaseProblem> problems = ReadRelease(file, release);
    CPTEApp& app = ctx.session.App();
    std::vector<ReleaseProblem> sets =
        CheckReleaseSets(release, ctx.session.StoreRoot(), app.stCrcInfo, app.stDownStore);
    problems.insert(problems.end(), sets.begin(), sets.end());
    // The stable sort orders problems by line, and problems on the same line keep their order:
    // file problems before set problems.
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const ReleaseProblem& a, const ReleaseProblem& b) { return a.line < b.line; });
    // The release is named in the fields before the problem check, so a refused release is still
    // identified in the output.
    ctx.fields["release"] = {{"name", release.name}, {"file", file}};
    if (!problems.empty()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ReleaseProblem& p : problems) {
            ctx.Message("zozctl: " + ProblemText(file, p));
            list.push_back({{"line", p.line}, {"reason", p.reason}});
        }
        ctx.fields["problems"] = std::move(list);
        ctx.Message("zozctl: the release cannot be used; no unit was asked anything.");
        return kFileError;
    }

    ctx.Line("ZOZ update " + date + " " + time);
    ctx.Line("Release " + release.name + " (" + file + ")");
    Update update(ctx, release);
    const int rc = update.Run(args.dryRun);
    // No record is written when a confirmation was refused. The write's status is returned only
    // when the update itself returned kDone.
    if (args.Has("-o") && !ctx.confirmRefused) {
        const int written = WriteUpdateRecord(ctx, args.out, date, time, rc);
        if (rc == kDone) return written;
    }
    return rc;
}

}  // namespace

std::vector<Command> UpdateCommands() {
    return {
        {"update",
         "RELEASE",
         "bring the car to the release file RELEASE: checked against the store, surveyed and "
         "planned, then each part that differs downloaded and read back; Ctrl-C stops it "
         "(exit status below)",
         {{"--dry-run", nullptr, "show the plan and stop (exit 5 when parts differ)", nullptr,
           &Args::dryRun},
          {"-o", "FILE|DIR", "write the record (a folder gets a dated name; JSON with --json)",
           &Args::out}},
         RunUpdate},
    };
}

}  // namespace zozctl
