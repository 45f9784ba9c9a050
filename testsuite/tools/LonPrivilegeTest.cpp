// The least privilege, as the package lays it out: zozctl and zoz-lonopen in
// one program folder, the helper root:zoz, mode 0750, with cap_net_raw; an
// ordinary user runs zozctl. Without group zoz the open is refused with the
// reason; in group zoz the helper opens the interface and hands it over.
// The helper itself, run as that user, refuses what it must. Needs root (to
// set the file capability and change user) and tun interfaces: CI runs as
// root; elsewhere the cases skip with the reason.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "SetFiles.h"
#include "platform/LonSocket.h"
#include "signsim/Network.h"
#include "signsim/TunServer.h"

extern char** environ;

namespace ctltest {
namespace {

constexpr int kBoundMs = 120000;
constexpr uid_t kUser = 65534;
// The group zoz of this test: any group the user is not in otherwise.
constexpr gid_t kZozGroup = 64981;
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kComOpenError = "Could not open network interface.";

// Runs argv to its end; its exit status (-1 when it could not start).
int RunToEnd(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// setpriv's arguments that make the ordinary user, in group zoz or not.
std::vector<std::string> AsUser(bool inGroupZoz) {
    return {kSetpriv, "--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser),
            inGroupZoz ? "--groups=" + std::to_string(kZozGroup) : "--clear-groups"};
}

// What the helper answered on its socket, and how it ended.
struct HelperRun {
    int exit = -1;
    bool answered = false;
    int32_t status = -1;
    int fd = -1;  // the descriptor handed over, if any
    ~HelperRun() {
        if (fd >= 0) close(fd);
    }
};

class LonPrivilegeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to set a file capability and change user";
        if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "no " << kSetpriv;
        std::string why;
        if (!signsim::TunAvailable(&why)) GTEST_SKIP() << why;

        char tmpl[] = "/tmp/zoz-lonpriv-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::permissions(root_, fs::perms(0755));
        folder_ = root_ / "prog";
        home_ = root_ / "home";
        fs::create_directories(folder_);
        fs::create_directories(home_);
        ASSERT_EQ(chown(home_.c_str(), kUser, kUser), 0);
        for (const char* ini : {"ZOZ.ini", "PTEHIST.ini", "PTESELF.ini"})
            fs::copy_file(fs::path(ZOZ_DIST_DIR) / ini, folder_ / ini);
        fs::copy_file(ZOZCTL_PATH, folder_ / "zozctl");
        helper_ = folder_ / "zoz-lonopen";
        fs::copy_file(LONOPEN_PATH, helper_);
        // As the package installs it.
        ASSERT_EQ(chown(helper_.c_str(), 0, kZozGroup), 0);
        ASSERT_EQ(chmod(helper_.c_str(), 0750), 0);
        if (RunToEnd({"setcap", "cap_net_raw=ep", helper_.string()}) != 0)
            GTEST_SKIP() << "setcap cannot set a file capability here";

        net_ = std::make_shared<signsim::Network>(signsim::Scenario::Default());
        name_ = "zp" + std::to_string(getpid() % 1000000);
        tun_ = signsim::TunServer::Start(name_, net_, why);
        ASSERT_TRUE(tun_) << why;
    }
    void TearDown() override {
        tun_.reset();
        std::error_code ec;
        if (!root_.empty() && !std::getenv("ZOZ_KEEP_TEST_FILES")) fs::remove_all(root_, ec);
    }

    struct Result {
        int code;
        std::string out, err;
    };
    // The installed-layout zozctl, run by the ordinary user.
    Result Ctl(bool inGroupZoz, const std::vector<std::string>& args) {
        std::vector<std::string> argv = AsUser(inGroupZoz);
        argv.push_back((folder_ / "zozctl").string());
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string n = std::to_string(++runs_);
        Process p(argv, root_ / ("out" + n), root_ / ("err" + n), home_.string());
        EXPECT_TRUE(p.Started());
        const int code = p.Wait(kBoundMs);
        return {code, p.Out(), p.Err()};
    }

    // The helper run by the ordinary user in group zoz with `args`; with
    // `socket3` the caller's end of a socket pair is its descriptor 3.
    void Helper(const std::vector<std::string>& args, bool socket3, HelperRun& run) {
        std::vector<std::string> argv = AsUser(true);
        argv.push_back(helper_.string());
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (const std::string& a : argv) cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        int sv[2] = {-1, -1};
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
        const int childEnd = fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
        close(sv[1]);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (socket3) posix_spawn_file_actions_adddup2(&fa, childEnd, 3);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, kSetpriv, &fa, nullptr, cargs.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        close(childEnd);
        int st = 0;
        waitpid(pid, &st, 0);
        run.exit = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        int32_t body[2] = {};
        iovec iov{body, sizeof body};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(sv[0], &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        run.answered = n == static_cast<ssize_t>(sizeof body);
        if (run.answered) run.status = body[0];
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n > 0 && c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                std::memcpy(&run.fd, CMSG_DATA(c), sizeof run.fd);
        close(sv[0]);
    }

    fs::path root_, folder_, home_, helper_;
    std::shared_ptr<signsim::Network> net_;
    std::string name_;
    std::unique_ptr<signsim::TunServer> tun_;
    int runs_ = 0;
};

TEST_F(LonPrivilegeTest, WithoutGroupZozTheOpenIsRefusedWithTheReason) {
    Result poll = Ctl(false, {"--device", "lon:" + name_, "poll"});
    EXPECT_EQ(poll.code, 3) << poll.out << poll.err;
    const std::vector<std::string> lines = Lines(poll.err);
    ASSERT_EQ(lines.size(), 2u) << poll.err;
    EXPECT_EQ(lines[0], kComOpenError);
    EXPECT_EQ(lines[1], "zozctl: lon:" + name_ +
                            ": permission refused: the user nobody is not in group zoz "
                            "(sudo adduser nobody zoz, then log in again)");
    EXPECT_EQ(tun_->MessagesIn(), 0u);

    Result list = Ctl(false, {"interfaces"});
    EXPECT_NE(list.out.find(name_ + " LON"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" up, cannot open: permission refused: the user nobody is not in "
                            "group zoz"),
              std::string::npos)
        << list.out;
}

TEST_F(LonPrivilegeTest, InGroupZozTheHelperOpensTheInterface) {
    Result poll = Ctl(true, {"--device", "lon:" + name_, "poll"});
    EXPECT_EQ(poll.code, 0) << poll.err;
    EXPECT_EQ(poll.out, "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 CONNECT\nEDS CONNECT\n");
    // Host mode while open, layer 2 again after each close.
    const std::vector<uint8_t> modes = tun_->ModeCommands();
    ASSERT_FALSE(modes.empty());
    for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], i % 2) << i;
    EXPECT_EQ(modes.back(), 1);

    Result list = Ctl(true, {"interfaces"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find(" up, can open through zoz-lonopen\n"), std::string::npos)
        << list.out;
    // An interface with a link-layer header stays refused for the user.
    Result lo = Ctl(true, {"--device", "lon:lo", "poll"});
    EXPECT_EQ(lo.code, 3);
    EXPECT_NE(lo.err.find("lo is not a LON interface"), std::string::npos) << lo.err;
}

TEST_F(LonPrivilegeTest, WithoutTheHelperTheReasonSaysItIsMissing) {
    fs::remove(helper_);
    Result poll = Ctl(true, {"--device", "lon:" + name_, "poll"});
    EXPECT_EQ(poll.code, 3) << poll.out << poll.err;
    EXPECT_NE(poll.err.find("zozctl: lon:" + name_ + ": permission refused: opening a LON "
                            "interface needs root or the helper " +
                            helper_.string() + ", which is missing"),
              std::string::npos)
        << poll.err;
}

TEST_F(LonPrivilegeTest, TheHelperRefusesBadArgumentsAndOtherInterfaces) {
    const struct {
        std::vector<std::string> args;
        bool socket3;
        int exit;
        int32_t status;  // -1: no answer expected
    } cases[] = {
        {{}, true, 2, -1},
        {{name_}, true, 2, -1},
        {{name_, "3", "extra"}, true, 2, -1},
        {{name_, "x"}, true, 2, -1},
        {{name_, "03x"}, true, 2, -1},
        {{name_, "1"}, true, 2, -1},     // standard output: no socket of the caller
        {{name_, "3"}, false, 2, -1},    // nothing open there
        {{"../x", "3"}, true, 2, platform::kLonBadName},
        {{"a b", "3"}, true, 2, platform::kLonBadName},
        {{"abcdefghijklmnop", "3"}, true, 2, platform::kLonBadName},
        {{"lo", "3"}, true, 1, platform::kLonNotLon},
        {{"zozabsent0", "3"}, true, 1, platform::kLonNoInterface},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        HelperRun run;
        Helper(c.args, c.socket3, run);
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_EQ(run.answered, c.status >= 0);
        if (c.status >= 0) {
            EXPECT_EQ(run.status, c.status);
        }
        EXPECT_LT(run.fd, 0) << "no descriptor for a refusal";
    }
    HelperRun ok;
    Helper({name_, "3"}, true, ok);
    EXPECT_EQ(ok.exit, 0);
    EXPECT_EQ(ok.status, platform::kLonOk);
    ASSERT_GE(ok.fd, 0);
    int domain = 0;
    socklen_t len = sizeof domain;
    ASSERT_EQ(getsockopt(ok.fd, SOL_SOCKET, SO_DOMAIN, &domain, &len), 0);
    EXPECT_EQ(domain, AF_PACKET);
    // What it receives stays the LON interface's: its filter is locked.
    int locked = 0;
    len = sizeof locked;
    ASSERT_EQ(getsockopt(ok.fd, SOL_SOCKET, SO_LOCK_FILTER, &locked, &len), 0);
    EXPECT_EQ(locked, 1);
    const int any = 0;
    EXPECT_NE(setsockopt(ok.fd, SOL_SOCKET, SO_DETACH_FILTER, &any, sizeof any), 0);
    EXPECT_EQ(errno, EPERM);
}

}  // namespace
}  // namespace ctltest
