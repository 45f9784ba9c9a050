// version: the software or data versions of one unit, as the version screen lists them.

#include "Commands.h"
#include "link/ComDefs.h"
#include "software/SoftVersion.h"

namespace zozctl {
namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;

// Takes the unit from the first positional word and asks for data versions when --data is set, or
// software versions otherwise, then prints the decoded rows under the version heading.
int RunVersion(Context& ctx, const Args& args) {
    const int32_t unit = ParseUnit(Positional(args.words, 1, "UNIT")[0]);
    int code = kDone;
    auto a = ctx.Exchange(Request(unit, args.data ? PTN_DATA_VER : PTN_SOFT_VER, 2), code);
    // When Exchange gives no answer, the code it set is returned unchanged.
    if (!a) return code;
    // An answer that arrived but holds no version reply is reported through FailureOf.
    if (!zVersionAnswerCame(a->iResult)) return ctx.FailureOf(*a);
    const std::vector<std::string> rows =
        zVersionRows(a->data.data(), static_cast<int32_t>(a->data.size()), unit);
    // The fields are set before the empty check, so the unit and an empty rows list are still
    // recorded when kNoAnswer is returned.
    ctx.fields["unit"] = zUnitName(unit);
    ctx.fields["heading"] = kVersionHeading;
    ctx.fields["rows"] = rows;
    if (rows.empty()) {
        ctx.Message("zozctl: the unit's answer holds no versions.");
        return kNoAnswer;
    }
    ctx.Line(kVersionHeading);
    for (const std::string& row : rows)
        ctx.Line(row);
    return kDone;
}

}  // namespace

// --data binds to Args::data, which RunVersion reads to pick the request.
std::vector<Command> VersionCommands() {
    return {
        {"version",
         "UNIT",
         "software (or data) versions of a unit",
         {{"--data", nullptr, "the data version instead", nullptr, &Args::data}},
         RunVersion},
    };
}

}  // namespace zozctl
