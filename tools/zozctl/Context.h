#pragma once

// What every command runs over: the session (the application state and the
// link, owned by the composition root), where its output goes, who answers
// its questions, and the result it builds for --json. No globals, so that
// tests run one command after another in one process.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Client.h"
#include "app/AppRoot.h"
#include "link/ComParam.h"
#include "link/ExchangeLimits.h"
#include "platform/Message.h"

namespace zozctl {

enum Exit {
    kDone = 0,
    kNoAnswer = 1,
    kUsage = 2,
    kNoInterface = 3,
    kFileError = 4,
    kMismatch = 5,
};

inline constexpr const char* kNoResponse =
    "No response. Check communication cable and the equipment connected.";
inline constexpr const char* kComOpenError = "Could not open network interface.";
// Longer than the longest silence any exchange of the link sits through
// (the download's last block: 20 resends of 25 s), so the link always
// reports first; a minute more for the writes and the callbacks.
inline constexpr int64_t kAnswerBoundMs =
    ZOZ::Communication::zLongestAnswerWaitMs(ZOZ::Communication::tLINK_TIMEOUTS{}) + 60000;

// Wrong usage: the reason goes to standard error and the exit status is 2.
struct UsageError {
    std::string why;
};

// Standard output and standard error.
class Output {
public:
    virtual ~Output() = default;
    virtual void Out(const std::string& text) = 0;
    virtual void Err(const std::string& text) = 0;
    // A terminal gets the download's bar; anything else plain lines.
    virtual bool OutIsTerminal() const = 0;
};

// The process's own streams, flushed after every write.
class StdOutput final : public Output {
public:
    void Out(const std::string& text) override;
    void Err(const std::string& text) override;
    bool OutIsTerminal() const override;
};

// Who answers a confirmation question.
class Prompt {
public:
    virtual ~Prompt() = default;
    // Yes or No; nothing when there is nobody to ask.
    virtual std::optional<bool> Ask(const std::string& question, Output& out) = 0;
};

// Standard input, when it is a terminal.
class TerminalPrompt final : public Prompt {
public:
    std::optional<bool> Ask(const std::string& question, Output& out) override;
};

// The application state and the link of one run, through the composition
// root. The link starts with the first request.
class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ZOZ::AppRoot& Root() { return mRoot; }
    ::CPTEApp& App() { return mRoot.App(); }
    Client& Link();
    // The software store's root folder, home folder expanded.
    std::string StoreRoot() const;

private:
    ZOZ::AppRoot mRoot;
    std::unique_ptr<Client> mClient;
};

// The words and options a command was given on the command line.
struct Args {
    std::vector<std::string> words;  // plain words, in order
    std::string kind, version, type, out, time;
    bool data = false, stop = false, pc = false, verify = false, dryRun = false;
    std::set<std::string> given;  // the options present, e.g. "--kind"

    bool Has(const std::string& option) const { return given.count(option) > 0; }
};

class Context {
public:
    // Messages of the code below (file errors, questions) come to this
    // context while it lives.
    Context(Session& session, Output& out, Prompt& prompt, bool json, bool assumeYes);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Session& session;
    Output& out;
    Prompt& prompt;
    const bool json;
    const bool assumeYes;
    // Set from outside (Ctrl-C) to abort a download before its abort point;
    // the context's own flag unless the caller gives one.
    std::atomic<bool>* interrupted = &mOwnInterrupt;
    // The download catches SIGINT into `interrupted` while it runs.
    bool catchSigint = false;

    // The command's result for --json, in the order the fields were set.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    std::vector<std::string> lines;     // what text mode prints on standard output
    std::vector<std::string> messages;  // what went to standard error
    bool confirmRefused = false;

    // A line of the result: standard output in text mode, "lines" in JSON.
    void Line(const std::string& line);
    // A message: always standard error.
    void Message(const std::string& text);
    // The confirmation: Yes with --yes, else the prompt; a No is remembered.
    bool Confirm(const std::string& question);
    // After a No: nothing was done, exit 2.
    int Declined();

    // ---- the link ----
    // The exit status and message of an answer that carries no result.
    int FailureOf(const Answer& a);
    // How long to wait for the link's next result (tests shorten it).
    int64_t answerBoundMs = kAnswerBoundMs;
    // The next result of the running request, within answerBoundMs; when
    // none comes the request is abandoned and that is said.
    std::optional<Answer> NextResult(const std::atomic<bool>* interrupt = nullptr);
    // After NextResult gave nothing without an interrupt: the link is
    // stopped and the message given; the exit status.
    int ResultBoundPassed();

    // Sends one request and waits for its first answer. Nothing (with
    // `exitCode` set and the message given) when it was refused or nothing came.
    std::optional<Answer> Exchange(const ZOZ::Communication::_tCOM_REQUEST_PARAM& req,
                                   int& exitCode);

private:
    std::atomic<bool> mOwnInterrupt{false};
    platform::MessageHandler mPrevious;
};

// ---- helpers shared by the commands ----

bool Received(const Answer& a);
uint8_t ComOf(const Answer& a);

ZOZ::Communication::_tCOM_REQUEST_PARAM Request(int32_t cnct, int32_t ptn, int32_t priority,
                                                const uint8_t* data = nullptr, uint32_t len = 0);

// IIS1, IIS2, SDS1, SDS2, EDS (any case) or 1, 2, 3, 4, 7.
int32_t ParseUnit(const std::string& text);
// 1 to 5.
int ParseKind(const std::string& text);
// What is left must be plain words: exactly `count` of them.
const std::vector<std::string>& Positional(const std::vector<std::string>& words, size_t count,
                                           const std::string& what);

// Checks and parses nothing yet: the set's files exist (the messages name a
// missing one). kDone or kFileError.
int CheckSet(Context& ctx, const std::string& folder, int kind);
// Checks and parses the set of `kind` in `folder` into the image and its CRC.
// kDone with `crc` set, or kFileError after the message.
int SetCrc(Context& ctx, const std::string& folder, int kind, uint16_t& crc);

// "%04X".
std::string Hex4(uint16_t value);

}  // namespace zozctl
