// poll and unitid: one request to each of the five units in turn.

#include "Commands.h"
#include "app/ConnectRule.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "diagnostics/TestRequests.h"

namespace zozctl {
namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;

void Rows(Context& ctx, const std::string (&status)[5]) {
    nlohmann::ordered_json units = nlohmann::ordered_json::array();
    for (int i = 0; i < 5; ++i) {
        ctx.Line(std::string(zUnitName(kAllUnits[i])) + " " + status[i]);
        units.push_back({{"unit", zUnitName(kAllUnits[i])}, {"status", status[i]}});
    }
    ctx.fields["units"] = std::move(units);
}

// A network where nobody answers is a cable fault, not five absent units.
int NoneAnswered(Context& ctx) {
    ctx.Message(kNoResponse);
    return kNoAnswer;
}

int RunPoll(Context& ctx, const Args& args) {
    Positional(args.words, 0, "");
    // The main menu's rule, for one attempt per unit: every unit starts
    // disconnected, and an answer may name another unit than the one asked.
    bool connected[5] = {};
    int32_t miss[5] = {};
    auto missOf = [&](int32_t cnct) -> int32_t* {
        const int row = Diagnostics::zUnitRow(cnct);
        return row >= 0 ? &miss[row] : nullptr;
    };
    for (_tCONNECT_PTN unit : kAllUnits) {
        int code = kDone;
        auto a = ctx.Exchange(Request(unit, PTN_CONNECT, 3), code);
        if (a && a->iResult == RSP_COMM_ERROR) return ctx.FailureOf(*a);
        const tCONNECT_CHANGE change = zApplyConnectResult(
            unit, a ? a->iResult : RSP_NO_RESPONSE, a ? a->command_ptn : PTN_CONNECT,
            a ? a->data.data() : nullptr, a ? static_cast<int32_t>(a->data.size()) : 0, missOf);
        if (change.setStatus) connected[Diagnostics::zUnitRow(change.unit)] = change.connected;
    }
    // Only an answer within its own exchange connects a unit (a late one is
    // nobody's answer on the link): with no unit connected, nobody answered.
    std::string status[5];
    bool anyConnected = false;
    for (int i = 0; i < 5; ++i) {
        status[i] = connected[i] ? "CONNECT" : "DISCONNECT";
        anyConnected = anyConnected || connected[i];
    }
    Rows(ctx, status);
    return anyConnected ? kDone : NoneAnswered(ctx);
}

int RunUnitId(Context& ctx, const Args& args) {
    Positional(args.words, 0, "");
    std::string status[5];  // the rows start empty, as after AllDisConnect
    bool anyAnswer = false;
    for (_tCONNECT_PTN unit : kAllUnits) {
        int code = kDone;
        auto a = ctx.Exchange(Request(unit, PTN_IO_STATUS, 3), code);
        if (a && a->iResult == RSP_COMM_ERROR) return ctx.FailureOf(*a);
        if (a && a->iResult == RSP_COMPLETE && a->command_ptn == PTN_IO_STATUS &&
            a->data.size() > FRM_EM) {
            anyAnswer = true;
            const int row = Diagnostics::zUnitIdRow(a->data[FRM_EM], unit);
            if (row >= 0)
                status[row] =
                    Diagnostics::zUnitIdStatus(a->data.data(), static_cast<int32_t>(a->data.size()));
        } else {
            // As the Unit-ID screen: a unit that did not answer shows "-----".
            status[Diagnostics::zUnitRow(unit)] = Diagnostics::kUnitIdNone;
        }
    }
    Rows(ctx, status);
    return anyAnswer ? kDone : NoneAnswered(ctx);
}

}  // namespace

std::vector<Command> PollCommands() {
    return {
        {"poll", "", "connect request to each unit", {}, RunPoll},
        {"unitid", "", "Unit-ID (I/O status) of each unit", {}, RunUnitId},
    };
}

}  // namespace zozctl
