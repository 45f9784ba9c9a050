/*
 * Runs the current gtest case again, as uid and gid 65534, in a forked copy of this executable
 * when the process is root, and turns the child's exit status and output into an AsUserOutcome.
 * Before forking, the parent makes a temporary home owned by that user, an environment pointing at
 * it, an argument list that filters to this one test, and two close-on-exec pipes. The child drops
 * groups, then gid, then uid, and execs; one pipe carries its combined output, the other carries
 * an errno only when dropping privileges or exec fails. OrdinaryUserHome lets the rerun child read
 * back the home set here.
 */
#include "AsUser.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace zoztest {

namespace {

constexpr const char* kHomeVariable = "ZOZ_AS_USER_HOME";

// Reads until end of file or an error other than EINTR, retrying interrupted reads, and returns
// everything read.
std::string ReadAllFrom(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return text;
}

// The child's environment: ours, with the home folder replaced.
std::vector<std::string> ChildEnvironment(const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // rfind(prefix, 0) == 0 tests for a prefix; an inherited kHomeVariable entry is also
        // dropped so the one appended below is the only one.
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind(std::string(kHomeVariable) + "=", 0) == 0 ||
            entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("XDG_STATE_HOME=", 0) == 0 ||
            entry.rfind("XDG_CONFIG_HOME=", 0) == 0)
            continue;  // root's folders are not the ordinary user's
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back(std::string(kHomeVariable) + "=" + home);
    return env;
}

}  // namespace

std::string OrdinaryUserHome() {
    const char* home = std::getenv(kHomeVariable);
    return home ? home : "";
}

AsUserOutcome RunCurrentTestAsOrdinaryUser(const std::vector<gid_t>& extraGroups) {
    AsUserOutcome out;
    // The default kind, RunHere, tells the caller to run the case in this process.
    if (geteuid() != 0) return out;  // already an ordinary user: run here

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) {
        out.kind = AsUserOutcome::Failed;
        out.why = "not called from inside a test";
        return out;
    }
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    char exe[PATH_MAX] = {};
    // readlink does not terminate the string; the zeroed buffer and the byte held back keep exe
    // terminated.
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) {
        out.kind = AsUserOutcome::Skipped;
        out.why = "cannot find this test program to run it as an ordinary user";
        return out;
    }

    char homeTemplate[] = "/tmp/zoz-user-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so homeTemplate then holds the made folder's path.
    if (!mkdtemp(homeTemplate) || chown(homeTemplate, kOrdinaryUid, kOrdinaryGid) != 0) {
        out.kind = AsUserOutcome::Skipped;
        out.why = std::string("cannot make a home folder for user 65534: ") + std::strerror(errno);
        return out;
    }
    const std::string home = homeTemplate;

    // Everything the child needs is made before fork: after it, only system calls.
    const std::vector<std::string> envText = ChildEnvironment(home);
    std::vector<char*> envp;
    // envp points into envText's strings, which must stay alive until execve.
    for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string color = "--gtest_color=no";
    char* argv[] = {exe, const_cast<char*>(filter.c_str()), const_cast<char*>(color.c_str()),
                    nullptr};

    int output[2];
    int execError[2];
    // With O_CLOEXEC a successful exec closes the child's execError end, so the parent's read sees
    // end of file; dup2 gives the stdout and stderr copies no such flag, so output still flows.
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(execError, O_CLOEXEC) != 0) {
        std::filesystem::remove_all(home);
        out.kind = AsUserOutcome::Skipped;
        out.why = std::string("pipe: ") + std::strerror(errno);
        return out;
    }

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        int err = 0;
        // Groups and gid have to be changed while still root, so uid goes last; the geteuid check
        // confirms root is really gone.
        if (setgroups(extraGroups.size(), extraGroups.data()) != 0 ||
            setresgid(kOrdinaryGid, kOrdinaryGid, kOrdinaryGid) != 0 ||
            setresuid(kOrdinaryUid, kOrdinaryUid, kOrdinaryUid) != 0 || geteuid() == 0) {
            err = errno ? errno : EPERM;
        } else {
            execve(exe, argv, envp.data());
            err = errno;
        }
        (void)!write(execError[1], &err, sizeof err);
        _exit(127);
    }
    // The parent's copies of the write ends must be closed, or its reads would never see end of
    // file.
    close(output[1]);
    close(execError[1]);
    if (pid < 0) {
        close(output[0]);
        close(execError[0]);
        std::filesystem::remove_all(home);
        out.kind = AsUserOutcome::Skipped;
        out.why = std::string("fork: ") + std::strerror(errno);
        return out;
    }
    int childErrno = 0;
    // A full int means the child reported a failure; zero bytes means exec succeeded and the pipe
    // was closed by it.
    const bool startFailed = read(execError[0], &childErrno, sizeof childErrno) == sizeof childErrno;
    close(execError[0]);
    // Output is read to end of file before waiting, so the child cannot block on a full pipe.
    out.output = ReadAllFrom(output[0]);
    close(output[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);

    if (startFailed) {
        out.kind = AsUserOutcome::Skipped;
        out.why = std::string("user 65534 cannot run ") + exe + ": " + std::strerror(childErrno);
        return out;
    }
    const bool exitedZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The child is this binary, so a GTEST_SKIP there prints this marker and still exits 0.
    const auto skipped = out.output.find("[  SKIPPED ]");
    if (exitedZero && skipped != std::string::npos) {
        out.kind = AsUserOutcome::Skipped;
        // gtest prints the skip's reason on the line before its verdict.
        out.why = "skipped as user 65534:\n" + out.output;
        return out;
    }
    // The summary line must report exactly one test passed; a zero exit without it means the
    // filter ran nothing.
    if (exitedZero && out.output.find("[  PASSED  ] 1 test") != std::string::npos) {
        out.kind = AsUserOutcome::Passed;
        return out;
    }
    out.kind = AsUserOutcome::Failed;
    out.why = exitedZero ? "the child ran no test"
                         : "the child failed (status " + std::to_string(status) + ")";
    return out;
}

}  // namespace zoztest
