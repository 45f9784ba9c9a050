// zozctl: the ZOZ from a terminal, for bench work and scripts. The same link,
// decoders, files, store and messages as the window, without a display.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Client.h"
#include "Json.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "logs/Cp1252.h"
#include "logs/HistoricalLogData.h"
#include "logs/LogFileDialog.h"
#include "logs/SelfTestLogData.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "app/CPTEApp.h"
#include "app/ConfigFiles.h"
#include "app/ConnectRule.h"
#include "signsim/SimBackends.h"
#include "software/CrcText.h"
#include "software/DownloadFlow.h"
#include "software/SoftKind.h"
#include "software/SoftStore.h"
#include "software/SoftVersion.h"
#include "software/zSoftImage.h"
#include "tests/TestRequests.h"

namespace fs = std::filesystem;
using namespace ZOZ;
using namespace ZOZ::Communication;

namespace {

enum Exit { kDone = 0, kNoAnswer = 1, kUsage = 2, kNoInterface = 3, kFileError = 4 };

constexpr const char* kNoResponse =
    "No response. Check communication cable and the equipment connected.";
constexpr const char* kComOpenError = "Could not open network interface.";
// Longer than any time-out of the link, so the link always reports first.
constexpr int64_t kAnswerBoundMs = 120000;

constexpr const char* kUsageText =
    R"(usage: zozctl [--folder DIR] [--device NAME] [--json] COMMAND [ARGS]

  --folder DIR    program folder with ZOZ.ini, PTEHIST.ini, PTESELF.ini
                  (default: the folder of zozctl)
  --device NAME   network interface instead of Device_Name of ZOZ.ini,
                  e.g. SIM, SIM:scenario.ini, udp:127.0.0.1:1628
  --json          one JSON object on standard output instead of text

UNIT is IIS1, IIS2, SDS1, SDS2 or EDS (any case) or the node 1, 2, 3, 4 or 7.
Kinds: 1 application, 2 boot, 3 IIS data, 4 SDS data, 5 EDS data.

commands:
  poll                              connect request to each unit
  unitid                            Unit-ID (I/O status) of each unit
  version UNIT [--data]             software (or data) versions of a unit
  hist UNIT [-o FILE|DIR]           historical data; -o writes the HST log
  selftest UNIT [-o FILE|DIR]       self test; -o writes the SLF log
  visual UNIT --time H:M:S          start the visual test
  visual UNIT --stop                stop the visual test
  pattern UNIT TEXT                 send TEXT (at most 217 bytes) as a pattern
  crc UNIT --type app|boot|data     CRC of what the unit holds
  crc --pc --kind N DIR             CRC of the software set in DIR
  store [--kind N]                  versions in the software store
  add --kind N DIR --version V [--yes]
                                    add the set in DIR to the store
  download UNIT --kind N (DIR | --version V) [--yes]
                                    download a set (Ctrl-C before 98 % aborts)
  view FILE                         display lines of a saved log file

exit status: 0 done; 1 the unit did not answer or answered otherwise;
2 wrong usage; 3 the network interface could not be opened;
4 a file or set could not be used.
)";

// ---- output ----

struct Output {
    bool json = false;
    std::vector<std::string> lines;     // what text mode prints on standard output
    std::vector<std::string> messages;  // what went to standard error
    zozctl::JsonObject fields;

    void Line(const std::string& line) {
        lines.push_back(line);
        if (!json) {
            std::fputs((line + "\n").c_str(), stdout);
            std::fflush(stdout);
        }
    }
    void Message(const std::string& text) {
        messages.push_back(text);
        std::fputs((text + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
};

Output gOut;

struct UsageError {
    std::string why;
};

// ---- options ----

struct Options {
    std::string folder;
    std::string device;
    bool yes = false;
    std::string command;
    std::vector<std::string> args;  // the command's own arguments, in order
};

// Takes the value of option `name` out of `args`; nothing when absent.
std::optional<std::string> TakeValue(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return value;
    }
    return std::nullopt;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

// What is left must be plain words: exactly `count` of them.
std::vector<std::string> Positional(const std::vector<std::string>& args, size_t count,
                                    const std::string& what) {
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-') throw UsageError{"unknown option " + a};
    if (args.size() != count)
        throw UsageError{args.size() < count ? "missing " + what
                                             : "unexpected argument " + args[count]};
    return args;
}

int32_t ParseUnit(const std::string& text) {
    std::string t;
    for (char c : text)
        t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (_tCONNECT_PTN u : kAllUnits)
        if (t == zUnitName(u) || t == std::to_string(static_cast<int>(u))) return u;
    throw UsageError{"no such unit: " + text + " (IIS1, IIS2, SDS1, SDS2, EDS or 1, 2, 3, 4, 7)"};
}

int ParseKind(const std::string& text) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0] - '0';
    throw UsageError{"no such kind: " + text + " (1 to 5)"};
}

// ---- messages and questions ----

bool gAssumeYes = false;
bool gConfirmRefused = false;

int HandleMessage(platform::MsgKind kind, const std::string& text) {
    if (kind != platform::MsgKind::Confirm) {
        if (kind == platform::MsgKind::Information)
            gOut.Line(text);
        else
            gOut.Message(text);
        return platform::MSG_OK;
    }
    if (gAssumeYes) return platform::MSG_YES;
    if (!::isatty(STDIN_FILENO)) {
        gConfirmRefused = true;
        gOut.Message(text + "\nzozctl: no terminal to answer on; give --yes to answer Yes.");
        return platform::MSG_NO;
    }
    std::fprintf(stderr, "%s [y/N] ", text.c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) answer.clear();
    const bool yes = answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
    if (!yes) gConfirmRefused = true;
    return yes ? platform::MSG_YES : platform::MSG_NO;
}

int Declined() {
    gOut.Message("zozctl: nothing was done.");
    return kUsage;
}

// ---- the program's state and the link ----

struct Session {
    std::unique_ptr<CPTEApp> app;
    std::unique_ptr<zozctl::Client> client;

    zozctl::Client& Link() {
        if (!client) client = std::make_unique<zozctl::Client>(app->stConfig.strDeviceName);
        return *client;
    }
    std::string StoreRoot() const { return platform::ExpandHome(app->stConfig.strOpenFile); }
};

// The program's start: the support files, the configuration, its folders.
int StartUp(Session& s, const Options& o) {
    std::string folder = o.folder.empty() ? platform::ProgramFolder() : o.folder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        gOut.Message("zozctl: " + folder + ": no such program folder");
        return kFileError;
    }
    if (!Common::zCheckIniFileExistence(folder)) return kFileError;
    s.app = std::make_unique<CPTEApp>();
    if (!Common::zReadIniFile(s.app->stConfig, s.app->stCodeTables, folder)) return kFileError;
    if (!o.device.empty()) s.app->stConfig.strDeviceName = o.device;
    // As the window does: in this order, the first that cannot be made ends the series.
    for (const std::string& f :
         {s.app->stConfig.strOpenFile, s.app->stConfig.strHistFile, s.app->stConfig.strSelfFile,
          s.app->stConfig.stTmpFiles.strTmpDir}) {
        if (f.empty()) break;
        const fs::path p(platform::ExpandHome(f));
        if (fs::is_directory(p, ec)) continue;
        if (!fs::create_directories(p, ec) || ec) break;
    }
    return kDone;
}

// The exit status and message of an answer that carries no result.
int FailureOf(const zozctl::Answer& a) {
    switch (a.iResult) {
        case RSP_COMM_ERROR:
            gOut.Message(kComOpenError);
            return kNoInterface;
        case RSP_NO_RESPONSE:
            gOut.Message(kNoResponse);
            return kNoAnswer;
        default:
            gOut.Message("zozctl: the unit answered otherwise (result " +
                         std::to_string(a.iResult) + ").");
            return kNoAnswer;
    }
}

bool Received(const zozctl::Answer& a) {
    return a.iResult == RSP_COMPLETE || a.iResult == RSP_PARTIAL;
}

uint8_t ComOf(const zozctl::Answer& a) {
    return a.data.size() > FRM_COM ? a.data[FRM_COM] : 0;
}

// Sends one request and waits for its first answer. Nothing (with `exitCode`
// set) when it was refused or nothing came.
std::optional<zozctl::Answer> Exchange(Session& s, const _tCOM_REQUEST_PARAM& req, int& exitCode) {
    zozctl::Client& link = s.Link();
    const bool started = link.Send(req);
    std::optional<zozctl::Answer> a = link.Next(started ? kAnswerBoundMs : 0);
    if (!started && !a) {
        gOut.Message("zozctl: the link refused the request.");
        exitCode = kNoAnswer;
        return std::nullopt;
    }
    if (!a) {
        link.Abort();
        gOut.Message(kNoResponse);
        exitCode = kNoAnswer;
        return std::nullopt;
    }
    return a;
}

_tCOM_REQUEST_PARAM Request(int32_t cnct, int32_t ptn, int32_t priority,
                            const uint8_t* data = nullptr, uint32_t len = 0) {
    _tCOM_REQUEST_PARAM req;
    req.CNCT = cnct;
    req.command_ptn = ptn;
    req.iPriority = priority;
    req.pbyData = data;
    req.dwDataLen = len;
    return req;
}

// ---- poll and unitid ----

int CmdPoll(Session& s, Options& o) {
    Positional(o.args, 0, "");
    // The main menu's rule, for one attempt per unit: every unit starts
    // disconnected, and an answer may name another unit than the one asked.
    bool connected[5] = {};
    int32_t miss[5] = {};
    auto missOf = [&](int32_t cnct) -> int32_t* {
        const int row = Tests::zUnitRow(cnct);
        return row >= 0 ? &miss[row] : nullptr;
    };
    for (_tCONNECT_PTN unit : kAllUnits) {
        int code = kDone;
        auto a = Exchange(s, Request(unit, PTN_CONNECT, 3), code);
        if (a && a->iResult == RSP_COMM_ERROR) return FailureOf(*a);
        const tCONNECT_CHANGE change = zApplyConnectResult(
            unit, a ? a->iResult : RSP_NO_RESPONSE, a ? a->command_ptn : PTN_CONNECT,
            a ? a->data.data() : nullptr, a ? static_cast<int32_t>(a->data.size()) : 0, missOf);
        if (change.setStatus) connected[Tests::zUnitRow(change.unit)] = change.connected;
    }
    std::vector<zozctl::JsonObject> units;
    for (int i = 0; i < 5; ++i) {
        const char* status = connected[i] ? "CONNECT" : "DISCONNECT";
        gOut.Line(std::string(zUnitName(kAllUnits[i])) + " " + status);
        units.push_back(
            zozctl::JsonObject().Str("unit", zUnitName(kAllUnits[i])).Str("status", status));
    }
    gOut.fields.ObjArray("units", units);
    return kDone;
}

int CmdUnitId(Session& s, Options& o) {
    Positional(o.args, 0, "");
    std::string status[5];  // the rows start empty, as after AllDisConnect
    for (_tCONNECT_PTN unit : kAllUnits) {
        int code = kDone;
        auto a = Exchange(s, Request(unit, PTN_IO_STATUS, 3), code);
        if (a && a->iResult == RSP_COMM_ERROR) return FailureOf(*a);
        if (a && a->iResult == RSP_COMPLETE && a->command_ptn == PTN_IO_STATUS &&
            a->data.size() > FRM_EM) {
            const int row = Tests::zUnitIdRow(a->data[FRM_EM], unit);
            if (row >= 0)
                status[row] =
                    Tests::zUnitIdStatus(a->data.data(), static_cast<int32_t>(a->data.size()));
        } else {
            status[Tests::zUnitRow(unit)] = Tests::kUnitIdNone;
        }
    }
    std::vector<zozctl::JsonObject> units;
    for (int i = 0; i < 5; ++i) {
        gOut.Line(std::string(zUnitName(kAllUnits[i])) + " " + status[i]);
        units.push_back(
            zozctl::JsonObject().Str("unit", zUnitName(kAllUnits[i])).Str("status", status[i]));
    }
    gOut.fields.ObjArray("units", units);
    return kDone;
}

// ---- version ----

int CmdVersion(Session& s, Options& o) {
    const bool data = TakeFlag(o.args, "--data");
    const int32_t unit = ParseUnit(Positional(o.args, 1, "UNIT")[0]);
    int code = kDone;
    auto a = Exchange(s, Request(unit, data ? PTN_DATA_VER : PTN_SOFT_VER, 2), code);
    if (!a) return code;
    if (!Received(*a)) return FailureOf(*a);
    const std::vector<std::string> rows =
        zVersionRows(a->data.data(), static_cast<int32_t>(a->data.size()), unit);
    gOut.fields.Str("unit", zUnitName(unit)).Str("heading", kVersionHeading).StrArray("rows", rows);
    if (rows.empty()) {
        gOut.Message("zozctl: the unit's answer holds no versions.");
        return kNoAnswer;
    }
    gOut.Line(kVersionHeading);
    for (const std::string& row : rows)
        gOut.Line(row);
    return kDone;
}

// ---- logs ----

// -o: a folder gets the proposed file name inside it.
int WriteLog(const Logs::LogData& log, const std::string& target) {
    if (log.LogCount() == 0) {
        gOut.Message("zozctl: no log records, so " + target + " was not written.");
        return kFileError;
    }
    std::error_code ec;
    std::string file = fs::is_directory(target, ec)
                           ? (fs::path(target) / log.GetSaveFileNameA()).string()
                           : Logs::WithDefaultExtension(target);
    if (!log.SaveLogs(file)) return kFileError;
    gOut.fields.Str("file", file);
    gOut.Message("zozctl: written " + file);
    return kDone;
}

int ShowLog(const Logs::LogData& log) {
    const std::vector<std::string> lines = log.GetLogs();
    for (const std::string& line : lines)
        gOut.Line(line);
    gOut.fields.Num("count", log.LogCount()).StrArray("records", lines);
    if (log.DroppedCount() > 0) gOut.Message(log.CutMessage());
    return kDone;
}

int CmdHist(Session& s, Options& o) {
    const std::optional<std::string> out = TakeValue(o.args, "-o");
    const int32_t unit = ParseUnit(Positional(o.args, 1, "UNIT")[0]);
    gOut.fields.Str("unit", zUnitName(unit));
    Logs::HistoricalLogData log(s.app->stCodeTables);
    int code = kDone;
    auto a = Exchange(s, Request(unit, PTN_HIST_DATA, 1), code);
    if (!a) return code;
    // Partial answers go on until the last one, or a failure, ends the download.
    for (;;) {
        if (Received(*a) && a->data.size() >= 2 + FRM_COM)
            log.SetLogs(a->data.data() + FRM_COM, static_cast<int32_t>(a->data.size()) - 2);
        if (a->iResult != RSP_PARTIAL) break;
        a = s.Link().Next(kAnswerBoundMs);
        if (!a) {
            s.Link().Abort();
            gOut.Message(kNoResponse);
            return kNoAnswer;
        }
    }
    if (!Received(*a)) {
        // What arrived before the failure is shown, but not written as a whole log.
        ShowLog(log);
        return FailureOf(*a);
    }
    ShowLog(log);
    return out ? WriteLog(log, *out) : kDone;
}

int CmdSelfTest(Session& s, Options& o) {
    const std::optional<std::string> out = TakeValue(o.args, "-o");
    const int32_t unit = ParseUnit(Positional(o.args, 1, "UNIT")[0]);
    gOut.fields.Str("unit", zUnitName(unit));
    Logs::SelfTestLogData log(Logs::LogType::SelfTestDownload);
    const uint8_t run = 0x80;
    int code = kDone;
    auto a = Exchange(s, Request(unit, PTN_SELF_TEST, 1, &run, 1), code);
    if (!a) return code;
    if (a->iResult != RSP_COMPLETE) {
        if (a->iResult == RSP_PARTIAL) s.Link().Abort();
        return FailureOf(*a);
    }
    if (a->data.size() >= 2 + FRM_COM)
        log.SetLogs(a->data.data() + FRM_COM, static_cast<int32_t>(a->data.size()) - 2);
    if (log.LogCount() == 0) {
        gOut.Message("zozctl: the unit's answer holds no self-test result.");
        return kNoAnswer;
    }
    ShowLog(log);
    return out ? WriteLog(log, *out) : kDone;
}

int CmdView(Session& s, Options& o) {
    const std::string file = Positional(o.args, 1, "FILE")[0];
    gOut.fields.Str("file", file);
    Logs::HistoricalLogData log(s.app->stCodeTables);
    const Logs::LogReadResult r = log.GetLogs(file, 0);
    if (!r.ok) {
        gOut.Message(std::string(Logs::kKindDifferentMessage) + " " + file +
                     (r.error.empty() ? "" : ": " + r.error));
        return kFileError;
    }
    for (const std::string& line : r.lines)
        gOut.Line(line);
    gOut.fields.StrArray("records", r.lines);
    return kDone;
}

// ---- tests ----

int CmdVisual(Session& s, Options& o) {
    const std::optional<std::string> time = TakeValue(o.args, "--time");
    const bool stop = TakeFlag(o.args, "--stop");
    const int32_t unit = ParseUnit(Positional(o.args, 1, "UNIT")[0]);
    if (stop == time.has_value()) throw UsageError{"visual needs either --time H:M:S or --stop"};
    int h = 0, m = 0, sec = 0;
    if (time) {
        char tail = 0;
        if (std::sscanf(time->c_str(), "%d:%d:%d%c", &h, &m, &sec, &tail) != 3 ||
            time->find_first_not_of("0123456789:") != std::string::npos)
            throw UsageError{"--time wants H:M:S, e.g. 0:0:10"};
        if (h == 0 && m == 0 && sec == 0) {
            gOut.Message(Tests::kVisualTimeZeroMsg);
            return kUsage;
        }
        if (!Tests::zVisualTimeValid(h, m, sec))
            throw UsageError{"--time: hours 0-99, minutes 0-59, seconds 0-59"};
    }
    const auto data = Tests::zVisualTestData(!stop, h, m, sec);
    gOut.fields.Str("unit", zUnitName(unit)).Bool("start", !stop);
    int code = kDone;
    auto a = Exchange(s, Request(unit, PTN_VISUAL_TEST, 2, data.data(), data.size()), code);
    if (!a) return code;
    if (!Received(*a)) return FailureOf(*a);
    if (ComOf(*a) != Tests::kVisualAnswer) {
        gOut.Message("zozctl: the unit did not acknowledge the visual test.");
        return kNoAnswer;
    }
    gOut.Line(stop ? "Visual test stopped." : Tests::kVisualExecutedMsg);
    if (!stop) gOut.fields.Num("stopAfterMs", Tests::zVisualTestInterval(h, m, sec));
    return kDone;
}

int CmdPattern(Session& s, Options& o) {
    std::vector<std::string> args = o.args;
    if (args.size() != 2) throw UsageError{"pattern wants UNIT and TEXT"};
    const int32_t unit = ParseUnit(args[0]);
    const std::string text = Logs::Utf8ToCp1252(args[1]);
    switch (Tests::zCheckPatternText(text)) {
        case Tests::PatternCheck::Blank:
            gOut.Message(Tests::kPatternBlankMsg);
            return kUsage;
        case Tests::PatternCheck::TooLong:
            gOut.Message(Tests::kPatternTooLongMsg);
            return kUsage;
        case Tests::PatternCheck::Ok:
            break;
    }
    gOut.fields.Str("unit", zUnitName(unit)).Num("bytes", static_cast<int64_t>(text.size()));
    int code = kDone;
    auto a =
        Exchange(s,
                 Request(unit, PTN_PATTERN_TEST, 2, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<uint32_t>(text.size())),
                 code);
    if (!a) return code;
    if (!Received(*a)) return FailureOf(*a);
    if (ComOf(*a) != Tests::kPatternAnswer) {
        gOut.Message("zozctl: the unit did not acknowledge the pattern.");
        return kNoAnswer;
    }
    gOut.Line(Tests::kPatternDoneMsg);
    return kDone;
}

// ---- CRC ----

// Checks and parses a set; the messages name the missing or unreadable file.
int ReadSet(Session& s, const std::string& folder, int kind) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        gOut.Message("zozctl: " + folder + ": no such folder");
        return kFileError;
    }
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (!zDownloadFileCheck(s.app->stCrcInfo, name, 0, kind)) return kFileError;
    return kDone;
}

int CmdCrc(Session& s, Options& o) {
    if (TakeFlag(o.args, "--pc")) {
        const std::optional<std::string> kindText = TakeValue(o.args, "--kind");
        if (!kindText) throw UsageError{"crc --pc needs --kind N"};
        const int kind = ParseKind(*kindText);
        const std::string folder = Positional(o.args, 1, "DIR")[0];
        if (int rc = ReadSet(s, folder, kind)) return rc;
        s.app->iCrcBusy = 1;
        const int ok = zCheckCRC(s.app->stCrcInfo, s.app->iCrcBusy, kind);
        s.app->iCrcBusy = 0;
        if (!ok) {
            // Showing the previous set's CRC would pass a wrong result for this one.
            gOut.Message(std::string(kSetUnusableMsg) + " " + folder);
            return kFileError;
        }
        const tPC_CRC_FIELDS f = zPcCrcFields(kind, s.app->stCrcInfo.wCRC);
        gOut.Line("Length: " + f.length);
        gOut.Line("CRC Length: " + f.crcLength);
        gOut.Line("CRC Result: " + f.result);
        char crc[8];
        std::snprintf(crc, sizeof crc, "%04X", static_cast<unsigned>(s.app->stCrcInfo.wCRC));
        gOut.fields.Num("kind", kind)
            .Str("folder", folder)
            .Str("length", f.length)
            .Str("crcLength", f.crcLength)
            .Str("result", f.result)
            .Str("crc", crc);
        return kDone;
    }
    const std::optional<std::string> typeText = TakeValue(o.args, "--type");
    const int32_t unit = ParseUnit(Positional(o.args, 1, "UNIT")[0]);
    if (!typeText) throw UsageError{"crc UNIT needs --type app|boot|data"};
    CrcType type;
    if (*typeText == "app")
        type = CrcType::Application;
    else if (*typeText == "boot")
        type = CrcType::Boot;
    else if (*typeText == "data")
        type = CrcType::Data;
    else
        throw UsageError{"--type is app, boot or data"};
    const uint8_t selector = zCrcSelector(unit, type);
    int code = kDone;
    auto a = Exchange(s, Request(unit, PTN_CRC_CHECK, 2, &selector, 1), code);
    if (!a) return code;
    if (!Received(*a)) return FailureOf(*a);
    const std::optional<std::string> crc =
        zBoardCrcText(a->data.data(), static_cast<int32_t>(a->data.size()));
    if (!crc) {
        gOut.Message("zozctl: the unit's answer holds no CRC.");
        return kNoAnswer;
    }
    const std::string text = Logs::Cp1252ToUtf8(*crc);
    gOut.Line(text);
    gOut.fields.Str("unit", zUnitName(unit)).Str("type", *typeText).Str("crc", text);
    return kDone;
}

// ---- store and add ----

int CmdStore(Session& s, Options& o) {
    const std::optional<std::string> kindText = TakeValue(o.args, "--kind");
    Positional(o.args, 0, "");
    const int first = kindText ? ParseKind(*kindText) : kSoftKindMin;
    const int last = kindText ? first : kSoftKindMax;
    const std::string root = s.StoreRoot();
    gOut.Line(kVersionHeading);
    std::vector<zozctl::JsonObject> kinds;
    for (int kind = first; kind <= last; ++kind) {
        const std::vector<std::string> rows = zStoreRows(root, kind);
        for (const std::string& row : rows)
            gOut.Line(row);
        kinds.push_back(zozctl::JsonObject()
                            .Num("kind", kind)
                            .Str("folder", zStoreKindFolder(root, kind))
                            .StrArray("versions", zListStoreVersions(root, kind))
                            .StrArray("rows", rows));
    }
    gOut.fields.Str("store", root).ObjArray("kinds", kinds);
    return kDone;
}

// The add and download screens offer no boot kind.
void CheckOfferedKind(int kind) {
    if (kind == 2) throw UsageError{"kind 2 (boot) is not offered for adding or downloading"};
}

int CmdAdd(Session& s, Options& o) {
    const std::optional<std::string> kindText = TakeValue(o.args, "--kind");
    const std::optional<std::string> version = TakeValue(o.args, "--version");
    if (!kindText) throw UsageError{"add needs --kind N"};
    if (!version) throw UsageError{"add needs --version V"};
    const int kind = ParseKind(*kindText);
    CheckOfferedKind(kind);
    const std::string folder = Positional(o.args, 1, "DIR")[0];
    if (std::string why = zCheckVersionName(*version); !why.empty())
        throw UsageError{"--version: " + why};
    const std::string root = s.StoreRoot();
    gOut.fields.Num("kind", kind).Str("version", *version).Str("source", folder);
    if (ReadSet(s, folder, kind) != kDone) {
        gOut.Message(kSetUnusableMsg);
        return kFileError;
    }
    s.app->iCrcBusy = 1;
    const int parsed = zCheckCRC(s.app->stCrcInfo, s.app->iCrcBusy, kind);
    s.app->iCrcBusy = 0;
    if (!parsed) {
        gOut.Message(kSetUnusableMsg);
        return kFileError;
    }
    if (zStoreVersionExists(root, kind, *version) &&
        platform::ShowMessage(platform::MsgKind::Confirm, kOverwriteQuestion) != platform::MSG_YES)
        return Declined();
    if (std::string error = zAddSoftware(s.app->stCrcInfo, root, kind, *version); !error.empty()) {
        gOut.Message("zozctl: the set was not added: " + error);
        return kFileError;
    }
    gOut.fields.Str("folder", zStoreSetFolder(root, kind, *version));
    gOut.Line(kSoftAddedMsg);
    return kDone;
}

// ---- download ----

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) {
    gInterrupted = true;
}

// The bar on a terminal; plain lines (each status and every tenth) otherwise.
class ProgressView {
public:
    explicit ProgressView(bool enabled) : mEnabled(enabled), mTty(::isatty(STDOUT_FILENO)) {}

    void Show(const DownloadFlow& flow) {
        if (!mEnabled) return;
        const uint32_t max = flow.BytesMax();
        const int tenth = max ? static_cast<int>(uint64_t{flow.ProgressValue()} * 10 / max) : 0;
        const bool newStatus = flow.Status() != mStatus;
        if (mTty) {
            constexpr int kWidth = 30;
            const int filled =
                max ? static_cast<int>(uint64_t{flow.ProgressValue()} * kWidth / max) : 0;
            std::string bar(static_cast<size_t>(filled), '#');
            bar.resize(kWidth, '-');
            std::printf("\r[%s] %s Bytes  %-24s", bar.c_str(), flow.ValueText().c_str(),
                        flow.Status().c_str());
            std::fflush(stdout);
            mDirty = true;
        } else if (newStatus || tenth != mTenth) {
            std::printf("%s Bytes  %s\n", flow.ValueText().c_str(), flow.Status().c_str());
            std::fflush(stdout);
        }
        mStatus = flow.Status();
        mTenth = tenth;
    }
    // Ends the bar's line before other text.
    void Break() {
        if (mDirty) std::printf("\n");
        mDirty = false;
    }

private:
    bool mEnabled;
    bool mTty;
    bool mDirty = false;
    std::string mStatus;
    int mTenth = -1;
};

int CmdDownload(Session& s, Options& o) {
    const std::optional<std::string> kindText = TakeValue(o.args, "--kind");
    const std::optional<std::string> version = TakeValue(o.args, "--version");
    if (!kindText) throw UsageError{"download needs --kind N"};
    const int kind = ParseKind(*kindText);
    CheckOfferedKind(kind);
    std::vector<std::string> rest = o.args;
    if (rest.empty()) throw UsageError{"download needs UNIT"};
    const int32_t unit = ParseUnit(rest.front());
    rest.erase(rest.begin());
    // A data set is for the units that show it: the screen offers no other choice.
    if (kind >= 3 && zStoreKindFor(unit, SoftChoice::Data) != kind)
        throw UsageError{std::string("kind ") + std::to_string(kind) + " (" +
                         zSoftKind(kind)->displayName + ") is not for " + zUnitName(unit)};
    std::string set;
    if (version) {
        Positional(rest, 0, "");
        if (std::string why = zCheckVersionName(*version); !why.empty())
            throw UsageError{"--version: " + why};
        set = zStoreSetFolder(s.StoreRoot(), kind, *version);
    } else {
        set = Positional(rest, 1, "DIR or --version V")[0];
    }
    gOut.fields.Str("unit", zUnitName(unit)).Num("kind", kind).Str("set", set);
    if (int rc = ReadSet(s, set, kind)) return rc;
    if (platform::ShowMessage(platform::MsgKind::Confirm, kDlConfirmQuestion) != platform::MSG_YES)
        return Declined();

    tSOFT_DOWN_STORE& store = s.app->stDownStore;
    DownloadFlow flow;
    flow.Initialize();
    if (!flow.Prepare(s.app->stCrcInfo, s.app->iCrcBusy, store, kind)) return kFileError;

    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    sigaction(SIGINT, &sa, &old);
    struct Restore {
        struct sigaction old;
        ~Restore() { sigaction(SIGINT, &old, nullptr); }
    } restore{old};

    ProgressView view(!gOut.json);
    zozctl::Client& link = s.Link();
    std::optional<zozctl::Answer> last;
    bool abortWanted = false;
    view.Show(flow);
    while (!flow.Finished()) {
        if (auto req = flow.NextRequest(unit, store)) {
            const bool accepted = link.Send(*req);
            flow.RequestSent(accepted);
            if (!accepted) {
                last = link.Next(0);
                break;
            }
        }
        std::optional<zozctl::Answer> a = link.Next(kAnswerBoundMs, &gInterrupted);
        if (gInterrupted.exchange(false)) abortWanted = true;
        if (abortWanted) {
            // Before the unit has started, the abort waits until it may be sent.
            if (flow.Abort()) {
                link.Abort();
                view.Break();
                gOut.Line(kDlAbortedMsg);
                gOut.Line(kDlRestartMsg);
                gOut.fields.Num("bytes", flow.Bytes())
                    .Num("bytesMax", flow.BytesMax())
                    .Str("status", kDlAbortedMsg);
                return kNoAnswer;
            }
            if (flow.PastAbortPoint()) {
                view.Break();
                gOut.Message("zozctl: past 98 %, the download can no longer be aborted.");
                abortWanted = false;
            }
        }
        if (!a) {
            if (abortWanted) continue;
            link.Abort();
            view.Break();
            gOut.Message(kNoResponse);
            return kNoAnswer;
        }
        flow.OnResponse(a->iResult, a->data.data(), static_cast<int32_t>(a->data.size()), store);
        last = std::move(a);
        view.Show(flow);
    }
    view.Break();
    gOut.fields.Num("bytes", flow.Bytes())
        .Num("bytesMax", flow.BytesMax())
        .Str("status", flow.Status());
    switch (flow.Ending()) {
        case DownloadFlow::End::Completed:
            // The link stays held by the finished download until it is released.
            link.Abort();
            gOut.Line(kDlCompleted);
            gOut.Line(kDlRestartMsg);
            return kDone;
        case DownloadFlow::End::Failed:
            if (last && last->iResult == RSP_COMM_ERROR) return FailureOf(*last);
            gOut.Message("zozctl: the link refused the download request.");
            return kNoAnswer;
        default:
            if (last && !Received(*last) && last->iResult != RSP_COMPLETE) return FailureOf(*last);
            gOut.Message("zozctl: the download ended without the unit's completion.");
            return kNoAnswer;
    }
}

// ---- main ----

struct Command {
    const char* name;
    int (*run)(Session&, Options&);
};

const Command kCommands[] = {
    {"poll", CmdPoll},         {"unitid", CmdUnitId}, {"version", CmdVersion},   {"hist", CmdHist},
    {"selftest", CmdSelfTest}, {"visual", CmdVisual}, {"pattern", CmdPattern},   {"crc", CmdCrc},
    {"store", CmdStore},       {"add", CmdAdd},       {"download", CmdDownload}, {"view", CmdView},
};

int Run(int argc, char** argv, Options& o) {
    std::vector<std::string> all(argv + 1, argv + argc);
    bool endOfOptions = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string& a = all[i];
        if (endOfOptions) {
            o.args.push_back(a);
        } else if (a == "--") {
            endOfOptions = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            std::exit(kDone);
        } else if (a == "--json") {
            gOut.json = true;
        } else if (a == "--yes") {
            o.yes = true;
        } else if (a == "--folder" || a == "--device") {
            if (i + 1 >= all.size()) throw UsageError{a + " needs a value"};
            (a == "--folder" ? o.folder : o.device) = all[++i];
        } else if (o.command.empty()) {
            if (a.size() > 1 && a[0] == '-') throw UsageError{"unknown option " + a};
            o.command = a;
        } else {
            o.args.push_back(a);
        }
    }
    if (o.command.empty()) throw UsageError{"no command given"};
    const Command* cmd = nullptr;
    for (const Command& c : kCommands)
        if (o.command == c.name) cmd = &c;
    if (!cmd) throw UsageError{"unknown command " + o.command};
    gOut.fields.Str("command", o.command);
    gAssumeYes = o.yes;

    Session s;
    if (int rc = StartUp(s, o)) return rc;
    const int rc = cmd->run(s, o);
    return rc == kDone && gConfirmRefused ? kUsage : rc;
}

}  // namespace

int main(int argc, char** argv) {
    signsim::RegisterLdvBackends();
    platform::SetMessageHandler(HandleMessage);
    Options o;
    int rc;
    try {
        rc = Run(argc, argv, o);
    } catch (const UsageError& e) {
        gOut.Message("zozctl: " + e.why);
        if (!gOut.json) std::fputs("Try 'zozctl --help'.\n", stderr);
        rc = kUsage;
    }
    if (gOut.json) {
        gOut.fields.Bool("ok", rc == kDone).Num("exit", rc).StrArray("lines", gOut.lines);
        gOut.fields.StrArray("messages", gOut.messages);
        std::fputs((gOut.fields.Text() + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
    return rc;
}
