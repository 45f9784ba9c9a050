/*
 * Implements the run's streams, the terminal prompt, the session and the context every command
 * runs over, plus helpers the commands share. While a Context lives, it replaces the platform
 * message handler so that platform messages become result lines, error messages or confirmations,
 * and it puts the previous handler back when destroyed, so contexts must end in the reverse order
 * they began. The session builds the link on first use and destroys it before the application
 * root. Exchange sends one request and waits through NextResult, which bounds each wait by
 * answerBoundMs; when the bound passes, ResultBoundPassed aborts the link and gives the exit
 * status.
 */
#include "Context.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "link/ComDefs.h"
#include "platform/Paths.h"
#include "platform/ldv.h"
#include "software/SoftStore.h"
#include "software/zSoftImage.h"

namespace zozctl {

namespace fs = std::filesystem;
using namespace ZOZ;
using namespace ZOZ::Communication;

// ---- streams ----

void StdOutput::Out(const std::string& text) {
    // Flushing after each write keeps standard output and standard error in order when both reach
    // one terminal, and shows the progress bar's carriage-return lines, which end without a
    // newline.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void StdOutput::Err(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

bool StdOutput::OutIsTerminal() const {
    return ::isatty(STDOUT_FILENO) != 0;
}

std::optional<bool> TerminalPrompt::Ask(const std::string& question, Output& out) {
    // With no terminal on standard input nobody can answer, so nothing is returned and Confirm can
    // tell this apart from a No.
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    out.Err(question + " [y/N] ");
    std::string answer;
    // At end of input the answer counts as empty, which is a No.
    if (!std::getline(std::cin, answer)) answer.clear();
    // Only these four spellings are a Yes: "YES", "n", an empty line or anything else is a No.
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

// ---- session ----

Session::~Session() {
    // The client stops the link before the state it reads goes.
    mClient.reset();
}

// The client is built on the first request with the configured device name, so commands that never
// talk to a unit never open the link.
Client& Session::Link() {
    if (!mClient) mClient = std::make_unique<Client>(mRoot, mRoot.App().stConfig.strDeviceName);
    return *mClient;
}

std::string Session::StoreRoot() const {
    return platform::ExpandHome(mRoot.App().stConfig.strOpenFile);
}

// ---- context ----

Context::Context(Session& s, Output& o, Prompt& p, bool j, bool yes)
    : session(s), out(o), prompt(p), json(j), assumeYes(yes) {
    // The previous handler is kept so that the destructor can put it back.
    mPrevious = platform::SetMessageHandler([this](platform::MsgKind kind, const std::string& text) {
        // A Confirm question becomes Yes or No through Confirm, an Information message becomes a
        // result line, and every other kind goes to standard error.
        if (kind == platform::MsgKind::Confirm)
            return Confirm(text) ? platform::MSG_YES : platform::MSG_NO;
        if (kind == platform::MsgKind::Information)
            Line(text);
        else
            Message(text);
        return platform::MSG_OK;
    });
}

Context::~Context() {
    platform::SetMessageHandler(mPrevious);
}

void Context::Line(const std::string& line) {
    lines.push_back(line);
    // In JSON mode lines are only collected, to be given as "lines", not printed.
    if (!json) out.Out(line + "\n");
}

void Context::Message(const std::string& text) {
    messages.push_back(text);
    out.Err(text + "\n");
}

bool Context::Confirm(const std::string& question) {
    // --yes answers without asking and leaves confirmRefused unset.
    if (assumeYes) return true;
    const std::optional<bool> answer = prompt.Ask(question, out);
    if (!answer) {
        confirmRefused = true;
        Message(question + "\nzozctl: no terminal to answer on; give --yes to answer Yes.");
        return false;
    }
    // An explicit No is remembered too, so the caller can tell that the run was declined.
    if (!*answer) confirmRefused = true;
    return *answer;
}

int Context::Declined() {
    Message("zozctl: nothing was done.");
    return kUsage;
}

int Context::FailureOf(const Answer& a) {
    // A communication error exits 3 (no interface), and anything else, including no response,
    // exits 1.
    switch (a.iResult) {
        case RSP_COMM_ERROR: {
            Message(kComOpenError);
            // The interface's own reason, in one line.
            const std::string why = platform::LdvOpenProblem();
            if (!why.empty()) Message("zozctl: " + why);
            return kNoInterface;
        }
        case RSP_NO_RESPONSE:
            Message(kNoResponse);
            return kNoAnswer;
        default:
            Message("zozctl: the unit answered otherwise (result " + std::to_string(a.iResult) +
                    ").");
            return kNoAnswer;
    }
}

std::optional<Answer> Context::Exchange(const _tCOM_REQUEST_PARAM& req, int& exitCode) {
    Client& link = session.Link();
    const bool started = link.Send(req);
    // When Send refuses, Next(0) collects the link's reason at once without waiting; an accepted
    // request waits up to the bound.
    std::optional<Answer> a = started ? NextResult() : link.Next(0);
    // Refused with no reason at all: exit 1. Refused with a reason, the answer is returned for the
    // caller to pass to FailureOf.
    if (!started && !a) {
        Message("zozctl: the link refused the request.");
        exitCode = kNoAnswer;
        return std::nullopt;
    }
    // Accepted but silent past the bound: the link is aborted by ResultBoundPassed.
    if (!a) {
        exitCode = ResultBoundPassed();
        return std::nullopt;
    }
    return a;
}

std::optional<Answer> Context::NextResult(const std::atomic<bool>* interrupt) {
    // The optional interrupt lets a Ctrl-C end the wait early; without one only the bound ends it.
    return session.Link().Next(answerBoundMs, interrupt);
}

int Context::ResultBoundPassed() {
    session.Link().Abort();
    // Only a link that stopped reporting gets here: every exchange ends in a
    // result well within the bound.
    Message("zozctl: no result from the link within " + std::to_string((answerBoundMs + 999) / 1000) +
            " s, longer than any exchange may take; the request was abandoned.");
    Message(kNoResponse);
    return kNoAnswer;
}

// ---- helpers ----

bool Received(const Answer& a) {
    // Partial answers count as received, just as complete ones do.
    return a.iResult == RSP_COMPLETE || a.iResult == RSP_PARTIAL;
}

uint8_t ComOf(const Answer& a) {
    // An answer too short to hold the command byte gives 0.
    return a.data.size() > FRM_COM ? a.data[FRM_COM] : 0;
}

_tCOM_REQUEST_PARAM Request(int32_t cnct, int32_t ptn, int32_t priority, const uint8_t* data,
                            uint32_t len) {
    _tCOM_REQUEST_PARAM req;
    req.CNCT = cnct;
    req.command_ptn = ptn;
    req.iPriority = priority;
    req.pbyData = data;
    req.dwDataLen = len;
    return req;
}

int32_t ParseUnit(const std::string& text) {
    std::string t;
    // Upper-cased first, so "iis1" matches IIS1; digits are compared with each unit's number in
    // decimal.
    for (char c : text)
        t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (_tCONNECT_PTN u : kAllUnits)
        if (t == zUnitName(u) || t == std::to_string(static_cast<int>(u))) return u;
    throw UsageError{"no such unit: " + text + " (IIS1, IIS2, SDS1, SDS2, EDS or 1, 2, 3, 4, 7)"};
}

int ParseKind(const std::string& text) {
    // Exactly one digit from 1 to 5: "05", "6" and "" are refused.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0] - '0';
    throw UsageError{"no such kind: " + text + " (1 to 5)"};
}

const std::vector<std::string>& Positional(const std::vector<std::string>& words, size_t count,
                                           const std::string& what) {
    // Too few words names what is missing; too many names the first extra word, e.g. count 1 with
    // {"IIS1", "x"} gives "unexpected argument x".
    if (words.size() != count)
        throw UsageError{words.size() < count ? "missing " + what
                                              : "unexpected argument " + words[count]};
    return words;
}

int CheckSet(Context& ctx, const std::string& folder, int kind) {
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as no folder rather than
    // throw.
    if (!fs::is_directory(folder, ec)) {
        ctx.Message("zozctl: " + folder + ": no such folder");
        return kFileError;
    }
    std::string name = folder;
    // Trailing slashes are dropped but a lone "/" is kept: "sets/a//" becomes "sets/a".
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (!zDownloadFileCheck(ctx.session.App().stCrcInfo, name, 0, kind)) return kFileError;
    return kDone;
}

int SetCrc(Context& ctx, const std::string& folder, int kind, uint16_t& crc) {
    if (int rc = CheckSet(ctx, folder, kind)) return rc;
    CPTEApp& app = ctx.session.App();
    // iCrcBusy is set only for the duration of zCheckCRC and cleared whether the check succeeded
    // or not.
    app.iCrcBusy = 1;
    const int ok = zCheckCRC(app.stCrcInfo, app.iCrcBusy, kind);
    app.iCrcBusy = 0;
    if (!ok) {
        // The image still holds the previous set: its CRC would pass a wrong result.
        ctx.Message(std::string(kSetUnusableMsg) + " " + folder);
        return kFileError;
    }
    // Read only after a successful check, from the image that was just parsed.
    crc = app.stCrcInfo.wCRC;
    return kDone;
}

std::string Hex4(uint16_t value) {
    char text[8];
    // Four upper-case digits with zero padding: 0x1A gives "001A".
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace zozctl
