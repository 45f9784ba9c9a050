// survey: the car's software record in one command. For each unit in turn:
// whether it answers, its Unit-ID, its versions and on-board CRCs, and for
// every version the store holds, whether the unit holds that very set.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "Commands.h"
#include "CarSurvey.h"
#include "CrcCheck.h"
#include "app/ConnectRule.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "link/zUtil.h"
#include "logs/LogData.h"
#include "logs/LogFileDialog.h"
#include "software/SoftKind.h"
#include "software/SoftStore.h"
#include "software/SoftVersion.h"
#include "diagnostics/TestRequests.h"

namespace zozctl {
namespace {

namespace fs = std::filesystem;
using namespace ZOZ;
using namespace ZOZ::Communication;

// These three verdicts are used only when no fault was listed; a verdict naming the faults is
// built in RunSurvey instead.
constexpr const char* kAllMatch = "Every part compared matches the store.";
constexpr const char* kNothingCompared = "Nothing compared: no part's version is in the store.";
constexpr const char* kNoneAnswered = "No unit answered.";

// How the parts of the answering units compare with the store. Only a part
// whose version the store holds is compared; one without a set there is not
// a match.
struct tPartCounts {
    // Each counter counts parts whose store status equals one of five status strings.
    int matched = 0, differed = 0, notInStore = 0, notRead = 0, unusable = 0;

    // The status is compared with each of the five constants. A status equal to none of them is
    // not counted, so the five counts can add up to fewer than the parts seen.
    void Count(const std::string& store) {
        if (store == kStoreMatch) ++matched;
        if (store == kStoreMismatch) ++differed;
        if (store == kNotInStore) ++notInStore;
        if (store == kNotRead) ++notRead;
        if (store == kUnusable) ++unusable;
    }
    // The first three counts always appear; "not read" and "unusable" appear only when non-zero.
    // For example, 3 matched, 1 differed, 0 not in store and 2 not read give "Parts: 3 matched, 1
    // differed, 0 not in store, 2 not read."
    std::string Line() const {
        std::string line = "Parts: " + std::to_string(matched) + " matched, " +
                           std::to_string(differed) + " differed, " + std::to_string(notInStore) +
                           " not in store";
        if (notRead) line += ", " + std::to_string(notRead) + " not read";
        if (unusable) line += ", " + std::to_string(unusable) + " unusable";
        return line + ".";
    }
    nlohmann::ordered_json Json() const {
        return {{"matched", matched},   {"differed", differed}, {"notInStore", notInStore},
                {"notRead", notRead}, {"unusable", unusable}};
    }
    // 0 only when every part compared matched and at least one was: a part
    // that differs is 5; then a stored set that cannot be read (4) and a unit
    // that stopped answering (1) go before "nothing compared" (5).
    int ExitStatus() const {
        if (differed > 0) return kMismatch;
        if (unusable > 0) return kFileError;
        if (notRead > 0) return kNoAnswer;
        if (matched == 0) return kMismatch;
        return kDone;
    }
};

std::string Row(const char* unit, const std::string& rest) {
    // "%-6s" pads the name to six characters. With 8 bytes, a name longer than seven characters is
    // cut by snprintf.
    char head[8];
    std::snprintf(head, sizeof head, "%-6s", unit);
    return head + rest;
}

std::string SoftwareRow(const Software& s) {
    char line[160];
    // The columns are the kind's display name (18), the version or "-" (8), "CRC " plus the CRC or
    // "----" (10), and then the store status. The whole line is cut at 159 characters.
    std::snprintf(line, sizeof line, "%-18s%-8s%-10s%s", zSoftKind(s.kind)->displayName,
                  s.version ? s.version->c_str() : "-",
                  ("CRC " + (s.crc ? *s.crc : std::string("----"))).c_str(), s.store.c_str());
    return line;
}

// An absent unit gets only its name and present=false. Version and crc are null when not read, and
// storeCrc is added only when the record carries one.
nlohmann::ordered_json ToJson(const UnitRecord& r) {
    nlohmann::ordered_json u = {{"unit", zUnitName(r.unit)}, {"present", r.present}};
    if (!r.present) return u;
    u["unitId"] = r.unitId;
    nlohmann::ordered_json software = nlohmann::ordered_json::array();
    for (const Software& s : r.software) {
        nlohmann::ordered_json j = {{"kind", s.kind}, {"name", zSoftKind(s.kind)->displayName}};
        j["version"] = s.version ? nlohmann::ordered_json(*s.version) : nullptr;
        j["crc"] = s.crc ? nlohmann::ordered_json(*s.crc) : nullptr;
        j["store"] = s.store;
        if (s.storeCrc) j["storeCrc"] = Hex4(*s.storeCrc);
        software.push_back(std::move(j));
    }
    u["software"] = std::move(software);
    return u;
}

// -o: a folder gets a name like the log files', with the date and time.
int WriteSurveyRecord(Context& ctx, const std::vector<std::string>& lines, const std::string& target,
                      const std::string& date, const std::string& time) {
    // `ec` keeps `is_directory` from throwing: a path that is missing or unreadable counts as not
    // a folder, and is used as a file name with the log files' default extension.
    std::error_code ec;
    // Colons in the time become dashes for the file name, e.g. 14:05:09 becomes 14-05-09.
    std::string stamp = time;
    for (char& c : stamp)
        if (c == ':') c = '-';
    const std::string file = fs::is_directory(target, ec)
                                 ? (fs::path(target) / ("LOG_CAR_SURVEY_" + date + "_" + stamp +
                                                        ".TXT"))
                                       .string()
                                 : Logs::WithDefaultExtension(target);
    // CR LF, as the log files.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return WriteRecordFile(ctx, text, file);
}

// Units are surveyed in the order of kAllUnits. Each unit is printed as it is taken, so the record
// reads unit by unit.
int RunSurvey(Context& ctx, const Args& args) {
    Positional(args.words, 0, "");
    const std::string date = Logs::LogData::GetPCDateString();
    const std::string time = Logs::LogData::GetPCTimeString2();
    ctx.fields["date"] = date;
    ctx.fields["time"] = time;
    ctx.Line("ZOZ survey " + date + " " + time);

    Survey survey(ctx);
    nlohmann::ordered_json units = nlohmann::ordered_json::array();
    bool anyPresent = false;
    tPartCounts counts;
    std::string faults;
    for (_tCONNECT_PTN unit : kAllUnits) {
        UnitRecord r;
        // A non-zero status from Take ends the command at once: no counts, verdict or record file
        // are produced.
        if (int rc = survey.Take(unit, r)) return rc;
        if (!r.present) {
            ctx.Line(Row(zUnitName(unit), "absent"));
        } else {
            anyPresent = true;
            ctx.Line(Row(zUnitName(unit), "Unit-ID " + r.unitId));
            for (const Software& s : r.software) {
                ctx.Line(Row("", SoftwareRow(s)));
                counts.Count(s.store);
                // "Not in store" is counted but is not a fault. Faults are joined as "UNIT (what
                // status)" items separated by ", " for the verdict.
                const bool fault = s.store == kStoreMismatch || s.store == kUnusable ||
                                   s.store == kNotRead;
                if (fault)
                    faults += std::string(faults.empty() ? "" : ", ") + zUnitName(unit) + " (" +
                              s.what + " " + s.store + ")";
            }
        }
        units.push_back(ToJson(r));
    }
    ctx.fields["units"] = std::move(units);

    // The counts line and the "parts" field appear only when some unit answered; with none, they
    // would be all zero and say nothing.
    if (anyPresent) {
        ctx.Line(counts.Line());
        ctx.fields["parts"] = counts.Json();
    }
    // The verdict is chosen in this order: no unit answered, then any fault, then at least one
    // match, else nothing compared.
    const std::string verdict = !anyPresent          ? kNoneAnswered
                                : !faults.empty()    ? "Do not match the store: " + faults + "."
                                : counts.matched > 0 ? kAllMatch
                                                     : kNothingCompared;
    ctx.Line(verdict);
    ctx.fields["verdict"] = verdict;

    // With no unit present the status is kNoAnswer, whatever the counts hold.
    const int rc = anyPresent ? counts.ExitStatus() : kNoAnswer;
    if (!anyPresent) ctx.Message(kNoResponse);
    if (args.Has("-o")) {
        // `ctx.lines` at this point holds every printed line, the verdict included. The write's
        // own status replaces the survey's only when the survey was kDone, so a failed write
        // cannot hide a mismatch.
        const int written = WriteSurveyRecord(ctx, ctx.lines, args.out, date, time);
        if (rc == kDone) return written;
    }
    return rc;
}

}  // namespace

std::vector<Command> SurveyCommands() {
    return {
        {"survey",
         "",
         "versions, Unit-ID and CRCs of every unit, compared with the store (exit status "
         "below); -o also writes the record",
         {{"-o", "FILE|DIR", "write the record (a folder gets a dated name)", &Args::out}},
         RunSurvey},
    };
}

}  // namespace zozctl
