#pragma once

// The commands of zozctl, one family a file. A family lists its commands:
// the name, its words and options for the command line, and its Run over a
// context. Only the command line (CommandLine.cpp) knows the option parser.

#include <atomic>
#include <string>
#include <vector>

#include "Context.h"

namespace zozctl {

struct OptionSpec {
    const char* name;       // "--kind", "-o"
    const char* valueName;  // "N", or nullptr for a flag
    const char* help;
    std::string Args::*value = nullptr;
    bool Args::*flag = nullptr;
};

struct Command {
    const char* name;
    const char* words;  // the plain words it takes, for the help: "UNIT", "DIR"
    const char* help;
    std::vector<OptionSpec> options;
    int (*run)(Context& ctx, const Args& args);
};

std::vector<Command> PollCommands();      // poll, unitid
std::vector<Command> VersionCommands();   // version
std::vector<Command> LogCommands();       // hist, selftest, view
std::vector<Command> TestCommands();      // visual, pattern
std::vector<Command> CrcCommands();       // crc, verify
std::vector<Command> StoreCommands();     // store, add
std::vector<Command> DownloadCommands();  // download
std::vector<Command> SurveyCommands();    // survey
std::vector<Command> UpdateCommands();    // update
std::vector<Command> InterfaceCommands(); // interfaces

// Kind 2 (boot) is offered neither for adding nor for downloading.
void CheckOfferedKind(int kind);

// Every command, in the order of the help.
std::vector<Command> AllCommands();

// How a run is wired to the world: its streams, its questions, and whether
// the download catches SIGINT (only the real process does).
struct Io {
    Output& out;
    Prompt& prompt;
    bool catchSigint = false;
    // Ctrl-C from outside: the download aborts when it becomes true.
    std::atomic<bool>* interrupt = nullptr;
    // Tests: shorter answer time-outs for the link (the units' real ones when null).
    const ZOZ::Communication::tLINK_TIMEOUTS* linkTimeouts = nullptr;
    // Tests: how long to wait for each result of the link (0: the usual bound).
    int64_t answerBoundMs = 0;
};

// The whole command line (without the program name): parses it, starts the
// session (configuration, data folders), runs the command and prints the
// JSON result. Returns the exit status.
int Main(const std::vector<std::string>& args, const Io& io);

}  // namespace zozctl
