/*
 * Builds one unit's record for a car survey. AskConnect first decides whether the unit is there.
 * Survey::Take then asks for its Unit-ID, its application and boot versions, its data version and
 * the on-board CRCs of the chosen parts. Compare finally gives each part its store verdict. Ask
 * and AskVersions turn an answer that came but does not count into the context's failure status,
 * so Take stops at the first failed exchange yet still compares what it has. mSetCrcs caches each
 * stored set's CRC by kind and version for every unit one Survey takes.
 */
#include "CarSurvey.h"

#include <algorithm>

#include "CrcCheck.h"
#include "app/ConnectRule.h"
#include "diagnostics/TestRequests.h"
#include "link/ComDefs.h"
#include "link/zUtil.h"
#include "logs/LogData.h"
#include "software/SoftKind.h"
#include "software/SoftStore.h"
#include "software/SoftVersion.h"

namespace zozctl {

using namespace ZOZ;
using namespace ZOZ::Communication;

int AskConnect(Context& ctx, int32_t unit, bool& present) {
    int rc = kDone;
    auto a = ctx.Exchange(Request(unit, PTN_CONNECT, 3), rc);
    // A communication error is handed back as its failure status at once, before the connect rule
    // looks at the answer.
    if (a && a->iResult == RSP_COMM_ERROR) return ctx.FailureOf(*a);
    // The main menu's rule: an answer counts for the unit it names.
    int32_t miss = 1;
    // The lambda gives zApplyConnectResult a local counter that nothing reads afterwards, so only
    // the returned change matters. With no answer at all, the rule sees RSP_NO_RESPONSE and no
    // data.
    const tCONNECT_CHANGE change = zApplyConnectResult(
        unit, a ? a->iResult : RSP_NO_RESPONSE, a ? a->command_ptn : PTN_CONNECT,
        a ? a->data.data() : nullptr, a ? static_cast<int32_t>(a->data.size()) : 0,
        [&](int32_t) { return &miss; });
    // An answer that connects some other unit leaves present false.
    present = change.setStatus && change.connected && change.unit == unit;
    return kDone;
}

int Survey::Take(int32_t unit, UnitRecord& r, const Scope& scope) {
    r.unit = unit;
    // An absent unit returns kDone with a record holding only unit and present.
    if (int rc = AskConnect(mCtx, unit, r.present)) return rc;
    if (!r.present) return kDone;

    r.unitId = Diagnostics::kUnitIdNone;
    const int dataKind = zSoftKindFor(unit, SoftPart::Data);
    // The order is fixed: index 0 application (kind 1), 1 boot (kind 2), 2 the unit's own data
    // kind. The version rows below are stored by these indexes.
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
        // Without scope.compare, every part's store stays an empty string.
        if (scope.compare)
            for (Software& s : r.software)
                Compare(s);
        return kDone;
    };

    int rc = kDone;
    if (auto id = Ask(Request(unit, PTN_IO_STATUS, 3), rc);
        id && id->iResult == RSP_COMPLETE && id->command_ptn == PTN_IO_STATUS)
        r.unitId =
            Diagnostics::zUnitIdStatus(id->data.data(), static_cast<int32_t>(id->data.size()));
    // kNoInterface returns without settle. Any other failure skips the remaining requests, and the
    // parts still lacking a version or CRC become kNotRead in Compare.
    if (rc == kNoInterface) return rc;
    if (rc != kDone) return settle();

    if (auto soft = AskVersions(Request(unit, PTN_SOFT_VER, 2), rc)) {
        const auto rows =
            zVersionRows(soft->data.data(), static_cast<int32_t>(soft->data.size()), unit);
        // Only an answer with exactly two rows is used, the first for application and the second
        // for boot. Any other count leaves both versions unset.
        if (rows.size() == 2) {
            r.software[0].version = zVersionFromStoreRow(rows[0]);
            r.software[1].version = zVersionFromStoreRow(rows[1]);
        }
    }
    if (rc == kNoInterface) return rc;
    if (rc != kDone) return settle();
    if (auto data = AskVersions(Request(unit, PTN_DATA_VER, 2), rc)) {
        const auto rows =
            zVersionRows(data->data.data(), static_cast<int32_t>(data->data.size()), unit);
        if (rows.size() == 1) r.software[2].version = zVersionFromStoreRow(rows[0]);
    }
    if (rc == kNoInterface) return rc;
    if (rc != kDone) return settle();
    bool failed = false;
    for (Software& s : r.software) {
        // When crcKinds is given, unlisted parts are skipped and keep no CRC. An empty list skips
        // all three.
        if (scope.crcKinds && std::find(scope.crcKinds->begin(), scope.crcKinds->end(), s.kind) ==
                                  scope.crcKinds->end())
            continue;
        std::string crc;
        // After one failure, later parts get kNoAnswer without a request, so none waits out its
        // time-out.
        const int got = failed ? kNoAnswer : ReadBoardCrc(mCtx, unit, CrcTypeOfKind(s.kind), crc);
        if (got == kNoInterface) return got;
        if (got == kDone) s.crc = crc;
        failed = failed || got != kDone;
    }
    return settle();
}

std::optional<Answer> Survey::Ask(const _tCOM_REQUEST_PARAM& req, int& rc) {
    auto a = mCtx.Exchange(req, rc);
    // When Exchange gives nothing, rc stays as Exchange set it and the empty optional goes back.
    if (a && !Received(*a)) {
        rc = mCtx.FailureOf(*a);
        return std::nullopt;
    }
    return a;
}

std::optional<Answer> Survey::AskVersions(const _tCOM_REQUEST_PARAM& req, int& rc) {
    auto a = mCtx.Exchange(req, rc);
    // Unlike Ask, success here is judged by zVersionAnswerCame rather than Received.
    if (a && !zVersionAnswerCame(a->iResult)) {
        rc = mCtx.FailureOf(*a);
        return std::nullopt;
    }
    return a;
}

void Survey::Compare(Software& s) {
    if (!s.version || !s.crc) {
        s.store = kNotRead;
        return;
    }
    // A version that is no folder name cannot be in the store (and must not
    // lead outside it).
    if (!zCheckVersionName(*s.version).empty() || !zStoreVersionExists(mRoot, s.kind, *s.version)) {
        s.store = kNotInStore;
        return;
    }
    const auto key = std::make_pair(s.kind, *s.version);
    auto it = mSetCrcs.find(key);
    if (it == mSetCrcs.end()) {
        uint16_t crc = 0;
        const bool ok =
            SetCrc(mCtx, zStoreSetFolder(mRoot, s.kind, *s.version), s.kind, crc) == kDone;
        // A failed read is cached too, as nothing, so later parts with the same kind and version
        // get kUnusable without reading the set again.
        it = mSetCrcs.emplace(key, ok ? std::optional<uint16_t>(crc) : std::nullopt).first;
    }
    s.storeCrc = it->second;
    if (!s.storeCrc)
        s.store = kUnusable;
    else
        s.store = CrcEquals(*s.crc, *s.storeCrc) ? kStoreMatch : kStoreMismatch;
}

int ReadVersion(Context& ctx, int32_t unit, int kind, std::optional<std::string>& version) {
    version.reset();
    // Kinds 3 and above are the data kinds, asked with the data-version request.
    const bool data = kind >= 3;
    int rc = kDone;
    auto a = ctx.Exchange(Request(unit, data ? PTN_DATA_VER : PTN_SOFT_VER, 2), rc);
    if (!a) return rc;
    if (!zVersionAnswerCame(a->iResult)) return ctx.FailureOf(*a);
    const auto rows = zVersionRows(a->data.data(), static_cast<int32_t>(a->data.size()), unit);
    if (data && rows.size() == 1) version = zVersionFromStoreRow(rows[0]);
    // Kind 1 takes the first row, and any other software kind the second: kind 2 with two rows
    // gives rows[1].
    if (!data && rows.size() == 2) version = zVersionFromStoreRow(rows[kind == 1 ? 0 : 1]);
    return kDone;
}

int WriteRecordFile(Context& ctx, const std::string& text, const std::string& file) {
    // Written whole beside its place, then renamed: a failed write keeps the
    // record that was there before.
    if (!Logs::LogData::WriteLogFile(file, text)) return kFileError;
    // The field and the message follow only a successful write.
    ctx.fields["file"] = file;
    ctx.Message("zozctl: written " + file);
    return kDone;
}

}  // namespace zozctl
