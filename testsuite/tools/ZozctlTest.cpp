// zozctl as a process: what only a real process shows (exit statuses, the
// default program folder, no terminal to ask, Ctrl-C) and the link over UDP
// to a zoz-signsim process, whose units outlive each zozctl run. The
// commands' behaviour is tested in process (CommandsTest.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Process.h"
#include "SetFiles.h"

namespace ctltest {
namespace {

// Bound in milliseconds on every wait for a child process or for its output.
constexpr int kBoundMs = 120000;
// The text zozctl prints when a unit does not answer; the tests look for it inside stderr.
constexpr const char* kNoResponse =
    "No response. Check communication cable and the equipment connected.";

// Exit status, standard output and standard error of one finished zozctl run.
struct Result {
    int code;
    std::string out, err;
};

// Gives each case its own root, home and program folders and a scenario file for the simulated
// device; Ctl starts zozctl as a child process inside them and waits for it to end.
class ZozctlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const CaseFolders f = MakeCaseFolders("zozctl-", ZOZ_DIST_DIR);
        root_ = f.root;
        home_ = f.home;
        folder_ = f.folder;
        // Only the three configuration files: the window's manual, screen
        // library and clip are no business of zozctl.
        scenario_ = (root_ / "bench.ini").string();
        // Writes the default bench scenario; a case that needs another one overwrites this file
        // before the run that reads it.
        std::ofstream(scenario_) << kScenario;
    }
    void TearDown() override {
        std::error_code ec;
        // Setting ZOZ_KEEP_TEST_FILES keeps the case's folder for inspection; otherwise it is
        // removed, and a failed removal is ignored.
        if (!std::getenv("ZOZ_KEEP_TEST_FILES")) fs::remove_all(root_, ec);
    }

    // Device string that points zozctl's built-in simulator at the scenario file.
    std::string Sim() const { return "SIM:" + scenario_; }

    // zozctl --folder <prog> --device <device> args...
    Result Ctl(const std::string& device, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZOZCTL_PATH, "--folder", folder_.string()};
        // An empty device leaves out --device, for commands such as --help and --version that open
        // no interface.
        if (!device.empty()) {
            argv.push_back("--device");
            argv.push_back(device);
        }
        argv.insert(argv.end(), args.begin(), args.end());
        // runs_ counts this case's runs, so each run writes its own out and err files.
        const std::string n = std::to_string(++runs_);
        Process p(argv, root_ / ("out" + n), root_ / ("err" + n), home_.string());
        // A child that never started is reported here; the status from Wait is still returned.
        EXPECT_TRUE(p.Started());
        const int code = p.Wait(kBoundMs);
        return {code, p.Out(), p.Err()};
    }

    fs::path root_, home_, folder_;
    std::string scenario_;
    int runs_ = 0;
};

// ---- usage, interface and files ----

TEST_F(ZozctlTest, WrongUsageExitsTwoWithTheReasonAndTheHint) {
    // No command, an unknown command, unit IIS3 and an unknown option are each a usage error.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"frobnicate"},
                                          {"version", "IIS3"}, {"poll", "--bogus"}}) {
        Result r = Ctl(Sim(), args);
        EXPECT_EQ(r.code, 2) << testing::PrintToString(args);
        // rfind with position 0 equals 0 only when err begins with the prefix.
        EXPECT_EQ(r.err.rfind("zozctl: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Try 'zozctl --help'."), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ZozctlTest, HelpListsEveryCommand) {
    Result r = Ctl("", {"--help"});
    EXPECT_EQ(r.code, 0);
    // The last entry includes a newline, so it checks the exit-status text where the help text
    // breaks the line.
    for (const char* word :
         {"poll", "unitid", "version", "hist", "selftest", "visual", "pattern", "crc", "verify",
          "store", "add", "download", "survey", "view", "--json", "--folder", "--device", "--yes",
          "--verify", "--data", "--time", "--stop", "--type", "--pc", "--kind", "--version",
          "exit status", "else 5 when nothing\nwas compared"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// The release, from zozctl and zoz-signsim alike; a command's own --version
// (the store's set of that version) is still the command's.
TEST_F(ZozctlTest, VersionPrintsTheRelease) {
    Result r = Ctl("", {"--version"});
    EXPECT_EQ(r.code, 0) << r.err;
    // ZOZ_RELEASE is a string literal, joined to the text around it by literal concatenation.
    EXPECT_EQ(r.out, "zozctl " ZOZ_RELEASE "\n");
    Process sim({SIGNSIM_PATH, "--version"}, root_ / "sim-out", root_ / "sim-err", home_.string());
    EXPECT_EQ(sim.Wait(kBoundMs), 0);
    EXPECT_EQ(sim.Out(), "zoz-signsim " ZOZ_RELEASE "\n");

    // Here --version belongs to add and needs a value, so leaving it out is a usage error (2) and
    // the release is not printed.
    Result add = Ctl("", {"add", "1", "--version"});
    EXPECT_EQ(add.code, 2) << "add's --version wants its value: " << add.out;
    EXPECT_EQ(add.out.find("zozctl " ZOZ_RELEASE), std::string::npos);
}

// Each command's help names its plain words as its one-line description
// does, never the parser's own name for them.
TEST_F(ZozctlTest, CommandHelpNamesItsWords) {
    const struct {
        const char* command;
        const char* usage;
    } cases[] = {
        {"download", "Usage: zozctl download [OPTIONS] UNIT [DIR]\n"},
        {"verify", "Usage: zozctl verify [OPTIONS] UNIT [DIR]\n"},
        {"crc", "Usage: zozctl crc [OPTIONS] UNIT | DIR\n"},
        {"pattern", "Usage: zozctl pattern UNIT TEXT\n"},
        {"view", "Usage: zozctl view FILE\n"},
        {"add", "Usage: zozctl add [OPTIONS] DIR\n"},
        {"poll", "Usage: zozctl poll\n"},
    };
    // No command's own help may show the parser's internal names for its arguments.
    for (const auto& c : cases) {
        Result r = Ctl("", {c.command, "--help"});
        EXPECT_EQ(r.code, 0) << c.command;
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("words"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Positionals"), std::string::npos) << r.out;
    }
    // The list of commands: the arguments on the command's line, the
    // description on the next.
    Result all = Ctl("", {"--help"});
    EXPECT_NE(all.out.find("\n  download UNIT [DIR] [--kind N]"), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find("words"), std::string::npos) << all.out;
}

TEST_F(ZozctlTest, DefaultProgramFolderIsTheExecutablesFolder) {
    // With no --folder, zozctl reads its configuration from the folder that holds its executable.
    Process p({ZOZCTL_PATH, "--device", Sim(), "version", "EDS", "--data"}, root_ / "def.out",
              root_ / "def.err", home_.string());
    EXPECT_EQ(p.Wait(kBoundMs), 0) << p.Err();
    // The header and one row for EDS's data part.
    EXPECT_EQ(p.Out(), "PART.NO   VERSION   NOTES\nZUNSIGN10xx     1.6       SIGN EDS Data\n");
    // The shipped configuration keeps its folders in the (test's) home folder.
    EXPECT_TRUE(fs::is_directory(home_ / "RX9ZOZ/Software"));
}

TEST_F(ZozctlTest, UnknownDeviceExitsThree) {
    Result r = Ctl("NO_SUCH_LNI", {"version", "EDS"});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("Could not open network interface."), std::string::npos) << r.err;
}

TEST_F(ZozctlTest, OnlyTheThreeConfigurationFilesAreNeeded) {
    // With all three configuration files in place, poll succeeds and --json prints a single
    // object.
    Result ok = Ctl(Sim(), {"--json", "poll"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    // One JSON object on one line.
    EXPECT_EQ(Lines(ok.out).size(), 1u) << ok.out;
    EXPECT_NE(ok.out.find("\"exit\":0"), std::string::npos) << ok.out;
    // With PTESELF.ini gone, poll ends with exit status 4 and the file message instead of reaching
    // any unit.
    fs::remove(folder_ / "PTESELF.ini");
    Result r = Ctl(Sim(), {"poll"});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("Could not open [ ZOZSelf.ini ] file."), std::string::npos) << r.err;
}

// Without a terminal nobody can answer: the download is not started.
TEST_F(ZozctlTest, DownloadWithoutTerminalNeedsYes) {
    MakeSdsSet(root_ / "sds", 5);
    // There is no --yes, so the question goes to stderr and zozctl exits with 2; no "Connecting"
    // on stdout shows that the link was never opened.
    Result r = Ctl(Sim(), {"download", "SDS1", "--kind", "4", (root_ / "sds").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Are you sure you want to download software?"), std::string::npos);
    EXPECT_NE(r.err.find("--yes"), std::string::npos);
    EXPECT_EQ(r.out.find("Connecting"), std::string::npos) << r.out;
}

// Ctrl-C while blocks go out: the abort is sent and the operator told to reboot.
TEST_F(ZozctlTest, InterruptBeforeTheAbortPointAbortsTheDownload) {
    // The channel at its real speed keeps the download going long enough.
    std::ofstream(scenario_) << "[all]\nresponse_ms = 5\n";
    MakeAppSet(root_ / "app", 9);
    Process p({ZOZCTL_PATH, "--folder", folder_.string(), "--device", Sim(), "download", "EDS",
               "--kind", "1", (root_ / "app").string(), "--yes"},
              root_ / "dl.out", root_ / "dl.err", home_.string());
    // Waiting for the first progress line makes SIGINT arrive while blocks are being sent, not
    // before the download has started.
    ASSERT_TRUE(WaitFor(
        [&] { return p.Out().find("ROM Data Downloading...") != std::string::npos; }, kBoundMs))
        << p.Out() << p.Err();
    p.Signal(SIGINT);
    // A download stopped by Ctrl-C ends with exit status 1, and its last two lines are the abort
    // message and the reboot instruction.
    EXPECT_EQ(p.Wait(kBoundMs), 1) << p.Err();
    const std::vector<std::string> lines = Lines(p.Out());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Download is Aborted.");
    EXPECT_EQ(lines.back(), "Reboot ZOZ-connected Sign System, and restart ZOZ for Sign.");
    EXPECT_EQ(p.Out().find("Download completed."), std::string::npos);
}

// ---- over UDP, with a zoz-signsim process ----

class ZozctlUdpTest : public ZozctlTest {
protected:
    // Port 0 lets the system choose a free port; the chosen port is read from the server's
    // "listening on" line and becomes device_.
    void SetUp() override {
        ZozctlTest::SetUp();
        server_ = std::make_unique<Process>(
            std::vector<std::string>{SIGNSIM_PATH, "--listen", "127.0.0.1:0", "--scenario",
                                     scenario_},
            root_ / "sim.out", root_ / "sim.err", home_.string());
        std::smatch m;
        // WaitFor retries the lambda, which sets m and device_ once the line has appeared.
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string out = server_->Out();
                // Being static, the regex is built only once, not on every retry.
                static const std::regex re("listening on 127\\.0\\.0\\.1:([0-9]+)");
                if (!std::regex_search(out, m, re)) return false;
                device_ = "udp:127.0.0.1:" + m[1].str();
                return true;
            },
            kBoundMs))
            << server_->Err();
    }
    void TearDown() override {
        if (server_) {
            // SIGTERM should end the server with exit status 0 before the case's folders are
            // removed.
            server_->Signal(SIGTERM);
            EXPECT_EQ(server_->Wait(kBoundMs), 0);
        }
        ZozctlTest::TearDown();
    }

    std::unique_ptr<Process> server_;
    std::string device_;
};

TEST_F(ZozctlUdpTest, PollAndUnitIdShowEveryUnitWithTheAbsentOneMissing) {
    Result poll = Ctl(device_, {"poll"});
    EXPECT_EQ(poll.code, 0) << poll.err;
    // The scenario leaves SDS2 out: poll shows it as DISCONNECT, unitid as "-----", and hist on it
    // exits with 1 and kNoResponse.
    EXPECT_EQ(poll.out, "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 DISCONNECT\nEDS CONNECT\n");
    Result id = Ctl(device_, {"unitid"});
    EXPECT_EQ(id.code, 0) << id.err;
    EXPECT_EQ(id.out, "IIS1 IIS 1\nIIS2 IIS 2\nSDS1 SDS 1\nSDS2 -----\nEDS EDS\n");
    Result absent = Ctl(device_, {"hist", "SDS2"});
    EXPECT_EQ(absent.code, 1);
    EXPECT_NE(absent.err.find(kNoResponse), std::string::npos) << absent.err;
}

TEST_F(ZozctlUdpTest, HistoricalLogWrittenWithOutputReadsBackWithView) {
    // -o writes the log into home; the file is then found by its "LOG_IIS-2_HST_" prefix, since
    // the rest of its name is not fixed here.
    Result hist = Ctl(device_, {"hist", "IIS2", "-o", home_.string()});
    ASSERT_EQ(hist.code, 0) << hist.err;
    ASSERT_GE(Lines(hist.out).size(), 28u);
    fs::path file;
    for (const auto& e : fs::directory_iterator(home_))
        if (e.path().filename().string().rfind("LOG_IIS-2_HST_", 0) == 0) file = e.path();
    ASSERT_FALSE(file.empty()) << hist.err;
    Result view = Ctl(device_, {"view", file.string()});
    EXPECT_EQ(view.code, 0) << view.err;
    // Viewing the written file reproduces exactly what hist printed.
    EXPECT_EQ(view.out, hist.out);
}

// The unit keeps what was downloaded from one zozctl run to the next.
TEST_F(ZozctlUdpTest, DownloadedApplicationHasTheCrcOfTheSet) {
    // MakeAppSet returns the CRC of the set it builds.
    const uint16_t crc = MakeAppSet(root_ / "app", 7);
    Result pc = Ctl(device_, {"crc", "--pc", "--kind", "1", (root_ / "app").string()});
    EXPECT_EQ(pc.code, 0) << pc.err;
    // The image is 2097152 bytes, but only the first 163840 are checked; the CRC prints as "0000"
    // followed by CrcText of the set's CRC.
    EXPECT_EQ(pc.out, "Length: 2097152 Bytes\nCRC Length: 163840 Bytes\nCRC Result: [0000" +
                          CrcText(crc) + "]\n");
    Result before = Ctl(device_, {"verify", "IIS1", "--kind", "1", (root_ / "app").string()});
    // Before the download, IIS1's application differs from the set, so verify exits with 5.
    EXPECT_EQ(before.code, 5) << before.err;
    EXPECT_NE(before.out.find("CRC mismatch."), std::string::npos) << before.out;

    // add copies the set into the store as version 2.3, so download and verify can name the
    // version instead of the folder.
    Result add =
        Ctl(device_, {"add", "--kind", "1", (root_ / "app").string(), "--version", "2.3"});
    EXPECT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out, "Selected software is added a predefined folder.\n");
    Result dl = Ctl(device_, {"download", "IIS1", "--kind", "1", "--version", "2.3", "--yes"});
    EXPECT_EQ(dl.code, 0) << dl.err;
    EXPECT_NE(dl.out.find("163840 / 163840 Bytes"), std::string::npos) << dl.out;
    EXPECT_NE(dl.out.find("Download completed."), std::string::npos) << dl.out;

    // A separate zozctl run reads back the set's CRC, which shows that the server kept the
    // download.
    Result after = Ctl(device_, {"crc", "IIS1", "--type", "app"});
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(after.out, CrcText(crc) + "\n");
    Result verify = Ctl(device_, {"verify", "IIS1", "--kind", "1", "--version", "2.3"});
    EXPECT_EQ(verify.code, 0) << verify.err;
    EXPECT_EQ(Lines(verify.out).back(), "CRC match.");
    // IIS2 and SDS1 run application 2.3 too, but not this set.
    Result survey = Ctl(device_, {"survey"});
    // survey exits with 5 when any unit does not match the store.
    EXPECT_EQ(survey.code, 5) << survey.err;
    EXPECT_EQ(Lines(survey.out).back(),
              "Do not match the store: IIS2 (application mismatch), SDS1 (application mismatch).");
}


// update as a process: its exit statuses, and Ctrl-C stopping it with the
// car's state told.
TEST_F(ZozctlTest, UpdateExitStatusesAndCtrlC) {
    // The store sits under the test's home folder, where the shipped configuration puts its
    // folders.
    const fs::path store = home_ / "RX9ZOZ/Software";
    MakeSdsSet(store / "SIGNSDS/2.5", 71, "2.5");
    MakeAppSet(store / "SIGNAPP/2.4", 72, "2.4");
    const std::string release = (root_ / "r1.ini").string();
    std::ofstream(release) << "[Release]\nName = R1\n[SDS1]\nData = 2.5\n[EDS]\nApplication = 2.4\n";
    const std::string bad = (root_ / "bad.ini").string();
    std::ofstream(bad) << "[Release]\nName = R1\n[SDS1]\nData = 2.9\n";

    Result refused = Ctl(Sim(), {"update", bad, "--yes"});
    EXPECT_EQ(refused.code, 4) << refused.err;
    EXPECT_NE(refused.err.find(bad + ":4: SIGN SDS Data 2.9 is not in the store"), std::string::npos)
        << refused.err;
    Result dry = Ctl(Sim(), {"update", release, "--dry-run"});
    // A dry run exits with 5 after printing the plan.
    EXPECT_EQ(dry.code, 5) << dry.err;
    EXPECT_NE(dry.out.find("2 of 2 parts to download."), std::string::npos) << dry.out;

    // At the channel's real speed the first part runs long enough to be interrupted.
    const std::string slow = (root_ / "slow.ini").string();
    std::ofstream(slow) << "[all]\nresponse_ms = 5\n";
    // A separate slow scenario keeps the default scenario_ file unchanged for the runs before and
    // after this one.
    Process p({ZOZCTL_PATH, "--folder", folder_.string(), "--device", "SIM:" + slow, "update",
               release, "--yes"},
              root_ / "up.out", root_ / "up.err", home_.string());
    ASSERT_TRUE(WaitFor(
        [&] { return p.Out().find("ROM Data Downloading...") != std::string::npos; }, kBoundMs))
        << p.Out() << p.Err();
    p.Signal(SIGINT);
    // update stopped by Ctrl-C exits with 5, where download exits with 1.
    EXPECT_EQ(p.Wait(kBoundMs), 5) << p.Err();
    EXPECT_NE(p.Err().find("zozctl: stopped by Ctrl-C."), std::string::npos) << p.Err();
    const std::vector<std::string> lines = Lines(p.Out());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(p.Out().find("Download is Aborted."), std::string::npos);
    EXPECT_NE(p.Out().find("EDS   SIGN Application  2.4     not tried"), std::string::npos) << p.Out();
    // The first part was aborted, so it counts as failed, and the second part was not tried.
    EXPECT_EQ(lines.back(),
              "The car is not at release R1: 0 of 2 parts at release, 1 failed, 1 not tried.");

    // A later run with the default scenario brings the car to the release and exits with 0.
    Result done = Ctl(Sim(), {"update", release, "--yes"});
    EXPECT_EQ(done.code, 0) << done.err;
    EXPECT_EQ(Lines(done.out).back(), "The car is at release R1.");
}

}  // namespace
}  // namespace ctltest
