// crc and verify: CRCs on board and on the PC, and their comparison.

#include "Commands.h"
#include "CrcCheck.h"
#include "link/ComDefs.h"
#include "logs/Cp1252.h"
#include "software/SoftKind.h"
#include "software/SoftStore.h"
#include "software/SoftVersion.h"

namespace zozctl {

using namespace ZOZ;
using namespace ZOZ::Communication;

SoftPart CrcTypeOfKind(int kind) {
    // Kind 1 is the application area, 2 is boot, and every other kind (3 to 5) is data.
    return kind == 1 ? SoftPart::Application : kind == 2 ? SoftPart::Boot : SoftPart::Data;
}

void CheckKindForUnit(int32_t unit, int kind) {
    // A data set is for the units that show it: the screens offer no other choice.
    if (kind >= 3 && zSoftKindFor(unit, SoftPart::Data) != kind)
        throw UsageError{std::string("kind ") + std::to_string(kind) + " (" +
                         zSoftKind(kind)->displayName + ") is not for " + zUnitName(unit)};
}

std::string SetFolder(Context& ctx, const Args& args, const std::vector<std::string>& words,
                      int kind) {
    // With --version no DIR may follow UNIT (any extra word is an "unexpected argument"), and the
    // version name is checked before the store path is built from it.
    if (args.Has("--version")) {
        Positional(words, 0, "");
        if (std::string why = zCheckVersionName(args.version); !why.empty())
            throw UsageError{"--version: " + why};
        return zStoreSetFolder(ctx.session.StoreRoot(), kind, args.version);
    }
    // Without --version exactly one word, the folder, must follow UNIT.
    return Positional(words, 1, "DIR or --version V")[0];
}

int ReadBoardCrc(Context& ctx, int32_t unit, SoftPart type, std::string& crc) {
    // The single selector byte, chosen by unit and area, is the request's whole data.
    const uint8_t selector = zCrcSelector(unit, type);
    int code = kDone;
    auto a = ctx.Exchange(Request(unit, PTN_CRC_CHECK, 2, &selector, 1), code);
    if (!a) return code;
    // An answer that carries no data becomes an exit status and message through FailureOf.
    if (!Received(*a)) return ctx.FailureOf(*a);
    const std::optional<std::string> text =
        zBoardCrcText(a->data.data(), static_cast<int32_t>(a->data.size()));
    if (!text) {
        ctx.Message("zozctl: the unit's answer holds no CRC.");
        return kNoAnswer;
    }
    // The unit's text is in CP-1252; it is converted so that the terminal and the JSON both get
    // UTF-8.
    crc = Logs::Cp1252ToUtf8(*text);
    return kDone;
}

bool CrcEquals(const std::string& board, uint16_t pc) {
    // Only exactly four characters can match, e.g. "1a2F" reads 1*4096 + 10*256 + 2*16 + 15 = 6703
    // = 0x1A2F.
    if (board.size() != 4) return false;
    unsigned value = 0;
    for (char c : board) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        // Any character that is not a hexadecimal digit makes it a mismatch.
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value == pc;
}

int ReportComparison(Context& ctx, const std::string& board, uint16_t pc) {
    const bool match = CrcEquals(board, pc);
    ctx.Line("On board: " + board);
    // The PC's CRC goes through Hex4, so both sides show as four hexadecimal digits.
    ctx.Line("On PC:    " + Hex4(pc));
    ctx.Line(match ? kCrcMatch : kCrcMismatch);
    ctx.fields["board"] = board;
    ctx.fields["pc"] = Hex4(pc);
    ctx.fields["match"] = match;
    // A mismatch exits 5, distinct from link and file failures.
    return match ? kDone : kMismatch;
}

namespace {

int RunCrcOnPc(Context& ctx, const Args& args) {
    // --pc reads only the folder, so --kind is the only way to know which set it holds.
    if (!args.Has("--kind")) throw UsageError{"crc --pc needs --kind N"};
    const int kind = ParseKind(args.kind);
    const std::string folder = Positional(args.words, 1, "DIR")[0];
    uint16_t crc = 0;
    // A non-zero exit from the set check or parse is passed through unchanged.
    if (int rc = SetCrc(ctx, folder, kind, crc)) return rc;
    const tPC_CRC_FIELDS f = zPcCrcFields(kind, crc);
    ctx.Line("Length: " + f.length);
    ctx.Line("CRC Length: " + f.crcLength);
    ctx.Line("CRC Result: " + f.result);
    ctx.fields["kind"] = kind;
    ctx.fields["folder"] = folder;
    ctx.fields["length"] = f.length;
    ctx.fields["crcLength"] = f.crcLength;
    ctx.fields["result"] = f.result;
    ctx.fields["crc"] = Hex4(crc);
    return kDone;
}

int RunCrc(Context& ctx, const Args& args) {
    // --pc is handled before UNIT is parsed, because then the word is a folder.
    if (args.pc) return RunCrcOnPc(ctx, args);
    const int32_t unit = ParseUnit(Positional(args.words, 1, "UNIT")[0]);
    if (!args.Has("--type")) throw UsageError{"crc UNIT needs --type app|boot|data"};
    // Only the three spellings are accepted; any other --type value is a usage error.
    SoftPart type;
    if (args.type == "app")
        type = SoftPart::Application;
    else if (args.type == "boot")
        type = SoftPart::Boot;
    else if (args.type == "data")
        type = SoftPart::Data;
    else
        throw UsageError{"--type is app, boot or data"};
    std::string crc;
    if (int rc = ReadBoardCrc(ctx, unit, type, crc)) return rc;
    ctx.Line(crc);
    ctx.fields["unit"] = zUnitName(unit);
    ctx.fields["type"] = args.type;
    ctx.fields["crc"] = crc;
    return kDone;
}

int RunVerify(Context& ctx, const Args& args) {
    // UNIT must come first; the optional DIR follows it.
    if (args.words.empty()) throw UsageError{"verify needs UNIT"};
    if (!args.Has("--kind")) throw UsageError{"verify needs --kind N"};
    const int32_t unit = ParseUnit(args.words.front());
    const int kind = ParseKind(args.kind);
    // The kind is checked against the unit before any file or link work.
    CheckKindForUnit(unit, kind);
    const std::string set =
        SetFolder(ctx, args, {args.words.begin() + 1, args.words.end()}, kind);
    ctx.fields["unit"] = zUnitName(unit);
    ctx.fields["kind"] = kind;
    ctx.fields["set"] = set;
    // The files first: a set that cannot be read needs no unit.
    uint16_t pc = 0;
    if (int rc = SetCrc(ctx, set, kind, pc)) return rc;
    std::string board;
    if (int rc = ReadBoardCrc(ctx, unit, CrcTypeOfKind(kind), board)) return rc;
    return ReportComparison(ctx, board, pc);
}

}  // namespace

// Each option names the Args member it fills: options with a value fill a string, and flags leave
// the value slot nullptr and name a bool.
std::vector<Command> CrcCommands() {
    return {
        {"crc",
         "UNIT | DIR",
         "CRC of what the unit holds (--type), or of the software set in DIR (--pc --kind N)",
         {{"--type", "app|boot|data", "the unit's area", &Args::type},
          {"--pc", nullptr, "the set in DIR instead of a unit", nullptr, &Args::pc},
          {"--kind", "N", "kind of the set", &Args::kind}},
         RunCrc},
        {"verify",
         "UNIT [DIR]",
         "compare the unit's CRC of kind N with the set in DIR or the store's version V "
         "(exit 5 on a mismatch)",
         {{"--kind", "N", "kind of the set", &Args::kind},
          {"--version", "V", "the store's set of that version", &Args::version}},
         RunVerify},
    };
}

}  // namespace zozctl
