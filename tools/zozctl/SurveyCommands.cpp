// survey: the car's software record in one command. For each unit in turn:
// whether it answers, its Unit-ID, its versions and on-board CRCs, and for
// every version the store holds, whether the unit holds that very set.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "Commands.h"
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

constexpr const char* kAllMatch = "Every part compared matches the store.";
constexpr const char* kNothingCompared = "Nothing compared: no part's version is in the store.";
constexpr const char* kNoneAnswered = "No unit answered.";

// How a unit's software compares with the store.
constexpr const char* kStoreMatch = "match";
constexpr const char* kStoreMismatch = "mismatch";
constexpr const char* kNotInStore = "not in store";
constexpr const char* kNotRead = "not read";     // the unit gave no version or CRC
constexpr const char* kUnusable = "unusable";    // the stored set cannot be read

// How the parts of the answering units compare with the store. Only a part
// whose version the store holds is compared; one without a set there is not
// a match.
struct tPartCounts {
    int matched = 0, differed = 0, notInStore = 0, notRead = 0, unusable = 0;

    void Count(const std::string& store) {
        if (store == kStoreMatch) ++matched;
        if (store == kStoreMismatch) ++differed;
        if (store == kNotInStore) ++notInStore;
        if (store == kNotRead) ++notRead;
        if (store == kUnusable) ++unusable;
    }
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

struct Software {
    int kind = 0;
    const char* what = "";  // application, boot, data
    std::optional<std::string> version;
    std::optional<std::string> crc;
    std::optional<uint16_t> storeCrc;
    std::string store;
};

struct UnitRecord {
    int32_t unit = 0;
    bool present = false;
    std::string unitId;
    std::vector<Software> software;
};

class Survey {
public:
    explicit Survey(Context& ctx) : mCtx(ctx), mRoot(ctx.session.StoreRoot()) {}

    // kDone, or the exit status of a link that failed as a whole.
    int Take(int32_t unit, UnitRecord& r) {
        r.unit = unit;
        int rc = kDone;
        auto a = mCtx.Exchange(Request(unit, PTN_CONNECT, 3), rc);
        if (a && a->iResult == RSP_COMM_ERROR) return mCtx.FailureOf(*a);
        // The main menu's rule: an answer counts for the unit it names.
        int32_t miss = 1;
        const tCONNECT_CHANGE change = zApplyConnectResult(
            unit, a ? a->iResult : RSP_NO_RESPONSE, a ? a->command_ptn : PTN_CONNECT,
            a ? a->data.data() : nullptr, a ? static_cast<int32_t>(a->data.size()) : 0,
            [&](int32_t) { return &miss; });
        r.present = change.setStatus && change.connected && change.unit == unit;
        if (!r.present) return kDone;

        r.unitId = Diagnostics::kUnitIdNone;
        const int dataKind = zSoftKindFor(unit, SoftPart::Data);
        r.software.resize(3);
        r.software[0].kind = 1;
        r.software[0].what = "application";
        r.software[1].kind = 2;
        r.software[1].what = "boot";
        r.software[2].kind = dataKind;
        r.software[2].what = "data";
        // A unit that has just failed an exchange is asked nothing more in
        // this survey: each further request would only wait out its own
        // time-outs (a minute for each CRC). What is left is "not read".
        auto settle = [&] {
            for (Software& s : r.software)
                Compare(s);
            return kDone;
        };

        rc = kDone;
        if (auto id = Ask(Request(unit, PTN_IO_STATUS, 3), rc);
            id && id->iResult == RSP_COMPLETE && id->command_ptn == PTN_IO_STATUS)
            r.unitId = Diagnostics::zUnitIdStatus(id->data.data(), static_cast<int32_t>(id->data.size()));
        if (rc == kNoInterface) return rc;
        if (rc != kDone) return settle();

        if (auto soft = AskVersions(Request(unit, PTN_SOFT_VER, 2), rc)) {
            const auto rows = zVersionRows(soft->data.data(),
                                           static_cast<int32_t>(soft->data.size()), unit);
            if (rows.size() == 2) {
                r.software[0].version = zVersionFromStoreRow(rows[0]);
                r.software[1].version = zVersionFromStoreRow(rows[1]);
            }
        }
        if (rc == kNoInterface) return rc;
        if (rc != kDone) return settle();
        if (auto data = AskVersions(Request(unit, PTN_DATA_VER, 2), rc)) {
            const auto rows = zVersionRows(data->data.data(),
                                           static_cast<int32_t>(data->data.size()), unit);
            if (rows.size() == 1) r.software[2].version = zVersionFromStoreRow(rows[0]);
        }
        if (rc == kNoInterface) return rc;
        if (rc != kDone) return settle();
        bool failed = false;
        for (Software& s : r.software) {
            std::string crc;
            const int got = failed ? kNoAnswer : ReadBoardCrc(mCtx, unit, CrcTypeOfKind(s.kind), crc);
            if (got == kNoInterface) return got;
            if (got == kDone) s.crc = crc;
            failed = failed || got != kDone;
        }
        return settle();
    }

private:
    // One request whose answer must carry a result; the failure is told.
    std::optional<Answer> Ask(const _tCOM_REQUEST_PARAM& req, int& rc) {
        auto a = mCtx.Exchange(req, rc);
        if (a && !Received(*a)) {
            rc = mCtx.FailureOf(*a);
            return std::nullopt;
        }
        return a;
    }

    // A version request, as the version screen takes it: any answer but
    // silence or a failed interface carries the versions, whatever its NODE byte.
    std::optional<Answer> AskVersions(const _tCOM_REQUEST_PARAM& req, int& rc) {
        auto a = mCtx.Exchange(req, rc);
        if (a && !zVersionAnswerCame(a->iResult)) {
            rc = mCtx.FailureOf(*a);
            return std::nullopt;
        }
        return a;
    }

    void Compare(Software& s) {
        if (!s.version || !s.crc) {
            s.store = kNotRead;
            return;
        }
        // A version that is no folder name cannot be in the store (and must not
        // lead outside it).
        if (!zCheckVersionName(*s.version).empty() ||
            !zStoreVersionExists(mRoot, s.kind, *s.version)) {
            s.store = kNotInStore;
            return;
        }
        const auto key = std::make_pair(s.kind, *s.version);
        auto it = mSetCrcs.find(key);
        if (it == mSetCrcs.end()) {
            uint16_t crc = 0;
            const bool ok =
                SetCrc(mCtx, zStoreSetFolder(mRoot, s.kind, *s.version), s.kind, crc) == kDone;
            it = mSetCrcs.emplace(key, ok ? std::optional<uint16_t>(crc) : std::nullopt).first;
        }
        s.storeCrc = it->second;
        if (!s.storeCrc)
            s.store = kUnusable;
        else
            s.store = CrcEquals(*s.crc, *s.storeCrc) ? kStoreMatch : kStoreMismatch;
    }

    Context& mCtx;
    const std::string mRoot;
    // Units of one car mostly run the same versions: each stored set is read once.
    std::map<std::pair<int, std::string>, std::optional<uint16_t>> mSetCrcs;
};

std::string Row(const char* unit, const std::string& rest) {
    char head[8];
    std::snprintf(head, sizeof head, "%-6s", unit);
    return head + rest;
}

std::string SoftwareRow(const Software& s) {
    char line[160];
    std::snprintf(line, sizeof line, "%-18s%-8s%-10s%s", zSoftKind(s.kind)->displayName,
                  s.version ? s.version->c_str() : "-",
                  ("CRC " + (s.crc ? *s.crc : std::string("----"))).c_str(), s.store.c_str());
    return line;
}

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
int WriteRecord(Context& ctx, const std::vector<std::string>& lines, const std::string& target,
                const std::string& date, const std::string& time) {
    std::error_code ec;
    std::string stamp = time;
    for (char& c : stamp)
        if (c == ':') c = '-';
    const std::string file = fs::is_directory(target, ec)
                                 ? (fs::path(target) / ("LOG_CAR_SURVEY_" + date + "_" + stamp +
                                                        ".TXT"))
                                       .string()
                                 : Logs::WithDefaultExtension(target);
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f) {
        Common::zFileIoErrMessage(0, file);
        return kFileError;
    }
    // CR LF, as the log files.
    for (const std::string& line : lines)
        f << line << "\r\n";
    f.close();
    if (!f) {
        Common::zFileIoErrMessage(2, file);
        return kFileError;
    }
    ctx.fields["file"] = file;
    ctx.Message("zozctl: written " + file);
    return kDone;
}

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
        if (int rc = survey.Take(unit, r)) return rc;
        if (!r.present) {
            ctx.Line(Row(zUnitName(unit), "absent"));
        } else {
            anyPresent = true;
            ctx.Line(Row(zUnitName(unit), "Unit-ID " + r.unitId));
            for (const Software& s : r.software) {
                ctx.Line(Row("", SoftwareRow(s)));
                counts.Count(s.store);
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

    if (anyPresent) {
        ctx.Line(counts.Line());
        ctx.fields["parts"] = counts.Json();
    }
    const std::string verdict = !anyPresent          ? kNoneAnswered
                                : !faults.empty()    ? "Do not match the store: " + faults + "."
                                : counts.matched > 0 ? kAllMatch
                                                     : kNothingCompared;
    ctx.Line(verdict);
    ctx.fields["verdict"] = verdict;

    const int rc = anyPresent ? counts.ExitStatus() : kNoAnswer;
    if (!anyPresent) ctx.Message(kNoResponse);
    if (args.Has("-o")) {
        const int written = WriteRecord(ctx, ctx.lines, args.out, date, time);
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
