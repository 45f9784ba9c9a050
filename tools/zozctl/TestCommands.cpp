// visual and pattern: the unit tests that show something on a sign.

#include <cstdio>

#include "Commands.h"
#include "link/ComDefs.h"
#include "logs/Cp1252.h"
#include "diagnostics/TestRequests.h"

namespace zozctl {
namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;

int RunVisual(Context& ctx, const Args& args) {
    const bool hasTime = args.Has("--time");
    const int32_t unit = ParseUnit(Positional(args.words, 1, "UNIT")[0]);
    // `args.stop == hasTime` is true both when neither option is given and when both are, so
    // exactly one of them must be present.
    if (args.stop == hasTime) throw UsageError{"visual needs either --time H:M:S or --stop"};
    int h = 0, m = 0, sec = 0;
    if (hasTime) {
        char tail = 0;
        // `sscanf` returns 3 only when nothing follows the seconds; "0:0:10x" fills tail and
        // returns 4. The digit-and-colon test also rejects signs and spaces that %d would accept,
        // such as "-1:0:0" or " 0:0:10".
        if (std::sscanf(args.time.c_str(), "%d:%d:%d%c", &h, &m, &sec, &tail) != 3 ||
            args.time.find_first_not_of("0123456789:") != std::string::npos)
            throw UsageError{"--time wants H:M:S, e.g. 0:0:10"};
        // A zero time is reported with the test's own message and kUsage rather than thrown as a
        // usage error.
        if (h == 0 && m == 0 && sec == 0) {
            ctx.Message(Diagnostics::kVisualTimeZeroMsg);
            return kUsage;
        }
        if (!Diagnostics::zVisualTimeValid(h, m, sec))
            throw UsageError{"--time: hours 0-99, minutes 0-59, seconds 0-59"};
    }
    // The first argument is true when starting. When stopping, h, m and sec stay 0.
    const auto data = Diagnostics::zVisualTestData(!args.stop, h, m, sec);
    ctx.fields["unit"] = zUnitName(unit);
    ctx.fields["start"] = !args.stop;
    int code = kDone;
    // An empty result means no exchange took place and `code` holds why. An answer that was not
    // received is turned into a status by `FailureOf`.
    auto a = ctx.Exchange(Request(unit, PTN_VISUAL_TEST, 2, data.data(), data.size()), code);
    if (!a) return code;
    if (!Received(*a)) return ctx.FailureOf(*a);
    if (ComOf(*a) != Diagnostics::kVisualAnswer) {
        ctx.Message("zozctl: the unit did not acknowledge the visual test.");
        return kNoAnswer;
    }
    ctx.Line(args.stop ? "Visual test stopped." : Diagnostics::kVisualExecutedMsg);
    // Only a start records the interval, taken from the same h, m and sec that were sent.
    if (!args.stop) ctx.fields["stopAfterMs"] = Diagnostics::zVisualTestInterval(h, m, sec);
    return kDone;
}

int RunPattern(Context& ctx, const Args& args) {
    // Exactly two words: a TEXT with spaces must be passed as one quoted argument.
    if (args.words.size() != 2) throw UsageError{"pattern wants UNIT and TEXT"};
    const int32_t unit = ParseUnit(args.words[0]);
    // The text is converted to CP1252 before it is checked, so the length limit counts CP1252
    // bytes. For example, "é" is two bytes in UTF-8 but one here.
    const std::string text = Logs::Utf8ToCp1252(args.words[1]);
    switch (Diagnostics::zCheckPatternText(text)) {
        case Diagnostics::PatternCheck::Blank:
            ctx.Message(Diagnostics::kPatternBlankMsg);
            return kUsage;
        case Diagnostics::PatternCheck::TooLong:
            ctx.Message(Diagnostics::kPatternTooLongMsg);
            return kUsage;
        case Diagnostics::PatternCheck::Ok:
            break;
    }
    ctx.fields["unit"] = zUnitName(unit);
    // The recorded byte count is the converted length, which is also the length sent.
    ctx.fields["bytes"] = text.size();
    int code = kDone;
    auto a = ctx.Exchange(
        Request(unit, PTN_PATTERN_TEST, 2, reinterpret_cast<const uint8_t*>(text.data()),
                static_cast<uint32_t>(text.size())),
        code);
    if (!a) return code;
    if (!Received(*a)) return ctx.FailureOf(*a);
    if (ComOf(*a) != Diagnostics::kPatternAnswer) {
        ctx.Message("zozctl: the unit did not acknowledge the pattern.");
        return kNoAnswer;
    }
    ctx.Line(Diagnostics::kPatternDoneMsg);
    return kDone;
}

}  // namespace

std::vector<Command> TestCommands() {
    return {
        {"visual",
         "UNIT",
         "start (--time H:M:S) or stop (--stop) the visual test",
         {{"--time", "H:M:S", "how long the test runs", &Args::time},
          {"--stop", nullptr, "stop the running test", nullptr, &Args::stop}},
         RunVisual},
        {"pattern", "UNIT TEXT", "send TEXT (at most 217 bytes) as a pattern", {}, RunPattern},
    };
}

}  // namespace zozctl
