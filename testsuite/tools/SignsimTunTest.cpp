// zoz-signsim --tun as a process: it plays a USB LON interface that zozctl
// processes reach through the real path, and the interface goes when it ends.
// Needs CAP_NET_ADMIN: CI runs as root; elsewhere the case skips with the reason.

#include <gtest/gtest.h>

#include <net/if.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"
#include "SetFiles.h"
#include "signsim/TunServer.h"

namespace ctltest {
namespace {

// Bound in milliseconds on each wait for output or for a process to end; 120000 ms is two minutes.
constexpr int kBoundMs = 120000;

TEST(SignsimTunTest, ServesZozctlOverTheInterfaceUntilItEnds) {
    std::string why;
    // TunAvailable fills why when no interface can be made here, and the case is then skipped with
    // that text instead of failing.
    if (!signsim::TunAvailable(&why)) GTEST_SKIP() << why;
    // The process id keeps parallel runs apart, and the folder is removed first in case an earlier
    // run with the same id left it behind.
    const fs::path root = fs::temp_directory_path() / ("signsim-tun-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "prog");
    fs::create_directories(root / "home");
    for (const char* ini : {"ZOZ.ini", "PTEHIST.ini", "PTESELF.ini"})
        fs::copy_file(fs::path(ZOZ_DIST_DIR) / ini, root / "prog" / ini);
    // Taking the pid modulo 1000000 keeps the name to "zs" plus at most six digits, well inside
    // the kernel's limit on interface names.
    const std::string name = "zs" + std::to_string(getpid() % 1000000);

    Process sim({SIGNSIM_PATH, "--tun", name}, root / "sim.out", root / "sim.err",
                (root / "home").string());
    // The server prints this line once the interface exists, so waiting for it puts the index
    // check below after the interface is made; on timeout the server's stderr is shown.
    ASSERT_TRUE(WaitFor([&] { return sim.Out().find("serving on tun interface " + name) !=
                                     std::string::npos; },
                        kBoundMs))
        << sim.Err();
    // if_nametoindex returns 0 when no interface has the name, so a nonzero index shows that the
    // server made it.
    EXPECT_NE(if_nametoindex(name.c_str()), 0u);

    // Numbers each zozctl run so that every run writes its own out and err files.
    int run = 0;
    // Runs zozctl against the interface as "lon:<name>" from the shared home folder, waits for it
    // to end, and hands back its exit status, with its output and errors through out and err.
    auto ctl = [&](const std::vector<std::string>& args, std::string& out, std::string& err) {
        std::vector<std::string> argv = {ZOZCTL_PATH, "--folder", (root / "prog").string(),
                                         "--device", "lon:" + name};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string n = std::to_string(++run);
        Process p(argv, root / ("out" + n), root / ("err" + n), (root / "home").string());
        const int code = p.Wait(kBoundMs);
        out = p.Out();
        err = p.Err();
        return code;
    };
    std::string out, err;
    EXPECT_EQ(ctl({"poll"}, out, err), 0) << err;
    EXPECT_EQ(out, "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 CONNECT\nEDS CONNECT\n");
    EXPECT_EQ(ctl({"version", "SDS1"}, out, err), 0) << err;
    const std::vector<std::string> rows = Lines(out);
    ASSERT_GE(rows.size(), 2u) << out;
    EXPECT_EQ(rows[0], "PART.NO   VERSION   NOTES");

    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(kBoundMs), 0) << sim.Err();
    EXPECT_EQ(if_nametoindex(name.c_str()), 0u) << "the interface goes with the server";
    // Once the server has gone, zozctl fails with exit status 3 and names the interface it could
    // not find.
    EXPECT_EQ(ctl({"poll"}, out, err), 3);
    EXPECT_NE(err.find("no network interface named " + name), std::string::npos) << err;

    // A name no interface can have is refused before anything is made.
    Process bad({SIGNSIM_PATH, "--tun", "no/such"}, root / "bad.out", root / "bad.err",
                (root / "home").string());
    EXPECT_EQ(bad.Wait(kBoundMs), 1);
    EXPECT_NE(bad.Err().find("is not a possible interface name"), std::string::npos) << bad.Err();
    // The error_code overload keeps a failed cleanup from throwing and failing a case that has
    // already passed.
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace ctltest
