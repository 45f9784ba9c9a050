/*
 * Spawns a built tool with standard input from /dev/null, standard output and error truncated into
 * the given files, and HOME replaced by the given folder, then waits for it with a time bound.
 * WaitFor polls a predicate every 20 ms until a steady-clock deadline, and Process::Wait drives it
 * with a non-blocking waitpid. When the bound runs out, Wait kills and reaps the child and returns
 * -1. The exit code is kept in mCode, so later Wait calls return it without another waitpid. The
 * destructor kills and reaps a child that was never reaped. Out and Err read the files back, so
 * they are complete only after Wait.
 */
#pragma once

// Running the built tools as processes: output captured to files, a bound on
// every wait, and the HOME of the test's own scratch folder.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SetFiles.h"

extern char** environ;

namespace ctltest {

namespace fs = std::filesystem;

// Waits until `done` holds, checking every 20 ms, for at most `boundMs`.
inline bool WaitFor(const std::function<bool()>& done, int boundMs) {
    // The deadline is on the steady clock, so changes to the wall clock neither shorten nor
    // stretch the bound.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        // `done` is checked before the deadline on every pass, so a bound of 0 still checks once,
        // and a condition that holds when time runs out still counts as met.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A started process whose standard output and error go to files.
class Process {
public:
    Process(const std::vector<std::string>& argv, const fs::path& outFile, const fs::path& errFile,
            const std::string& home)
        : mOut(outFile), mErr(errFile) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("HOME=", 0) != 0) env.emplace_back(*e);
        env.push_back("HOME=" + home);
        // These hold pointers into argv and env, which must outlive the posix_spawn call below.
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // posix_spawn does no PATH search, so argv[0] must be a path; on failure mPid stays -1,
        // Started is false and Wait returns -1.
        if (posix_spawn(&mPid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data()) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Process() {
        // Only a child not yet reaped is killed, since a reaped pid may already belong to another
        // process.
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            int st = 0;
            ::waitpid(mPid, &st, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return mPid > 0; }
    void Signal(int sig) const {
        if (mPid > 0 && !mExited) ::kill(mPid, sig);
    }
    // The exit status, or -1 when it did not end within `boundMs` (then it is killed).
    int Wait(int boundMs) {
        if (mPid <= 0) return -1;
        if (!mExited) {
            int st = 0;
            const bool ended = WaitFor(
                [&] {
                    // With WNOHANG, waitpid returns 0 while the child runs; `st` is filled only
                    // when it returns the child's pid.
                    if (::waitpid(mPid, &st, WNOHANG) == mPid) return true;
                    return false;
                },
                boundMs);
            // On timeout the blocking waitpid after SIGKILL reaps the child, so no zombie is left.
            if (!ended) {
                ::kill(mPid, SIGKILL);
                ::waitpid(mPid, &st, 0);
                mExited = true;
                return mCode = -1;
            }
            mExited = true;
            // Death by a signal maps to 128 plus its number, e.g. SIGKILL (9) gives 137, which
            // stays apart from -1 for a timeout.
            mCode = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return mCode;
    }
    std::string Out() const { return ReadAll(mOut); }
    std::string Err() const { return ReadAll(mErr); }

private:
    pid_t mPid = -1;
    bool mExited = false;
    int mCode = -1;
    fs::path mOut, mErr;
};

}  // namespace ctltest
