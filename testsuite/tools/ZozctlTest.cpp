// zozctl end to end: the built executable against the simulated sign network,
// in its own process (SIM scenarios) and in a zoz-signsim process over UDP.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Process.h"
#include "software/zSoftImage.h"

namespace ctltest {
namespace {

constexpr int kBoundMs = 120000;
constexpr const char* kNoResponse =
    "No response. Check communication cable and the equipment connected.";

// Five healthy units, an instant channel and short pauses of the units, so
// that a whole download takes moments; SDS2 is absent.
constexpr const char* kScenario = R"([network]
bit_rate = 0
[all]
response_ms = 0
erase_ms = 20
write_ms = 20
complete_ms = 20
crc_ms = 10
self_test_ms = 50
[sds2]
absent = yes
)";

std::string Hex2(unsigned v) {
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}

// An S2 record (24-bit address) or an Intel HEX data record.
std::string S2(uint32_t addr, const uint8_t* data, size_t n) {
    unsigned sum = static_cast<unsigned>(n + 4);
    std::string line = "S2" + Hex2(sum);
    for (int i = 2; i >= 0; --i) {
        sum += (addr >> (8 * i)) & 0xFF;
        line += Hex2(addr >> (8 * i));
    }
    for (size_t i = 0; i < n; ++i) {
        sum += data[i];
        line += Hex2(data[i]);
    }
    return line + Hex2(~sum & 0xFF);
}
std::string Ihex(uint16_t addr, const uint8_t* data, size_t n) {
    unsigned sum = static_cast<unsigned>(n) + (addr >> 8) + (addr & 0xFF);
    std::string line = ":" + Hex2(static_cast<unsigned>(n)) + Hex2(addr >> 8) + Hex2(addr) + "00";
    for (size_t i = 0; i < n; ++i) {
        sum += data[i];
        line += Hex2(data[i]);
    }
    return line + Hex2((0x100 - (sum & 0xFF)) & 0xFF);
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

// A whole application set (both files, every CRC byte written); returns the
// CRC-16 of its 0x28000 CRC bytes, computed here from the data, not parsed.
uint16_t MakeAppSet(const fs::path& folder, uint32_t seed) {
    fs::create_directories(folder);
    const std::vector<uint8_t> app = Random(0x20000, seed);
    const std::vector<uint8_t> nri = Random(0x8000, seed + 1);
    std::ofstream mot(folder / "qm37app.mot", std::ios::binary);
    mot << "S0030000FC\r\n";
    for (size_t at = 0; at < app.size(); at += 32)
        mot << S2(0x200000 + static_cast<uint32_t>(at), app.data() + at, 32) << "\r\n";
    mot << "S804200000DB\r\n";
    std::ofstream hex(folder / "ORVA_SN.NRI", std::ios::binary);
    for (size_t at = 0; at < nri.size(); at += 16)
        hex << Ihex(static_cast<uint16_t>(at), nri.data() + at, 16) << "\r\n";
    hex << ":00000001FF\r\n";
    std::vector<uint8_t> all = app;
    all.insert(all.end(), nri.begin(), nri.end());
    return ZOZ::zCalcCRC16(all.data(), static_cast<uint32_t>(all.size()), 0);
}

// An SDS data set of 0x1234 bytes.
void MakeSdsSet(const fs::path& folder, uint32_t seed) {
    fs::create_directories(folder);
    const std::vector<uint8_t> data = Random(0x1234, seed);
    std::ofstream mot(folder / "SDS.mot", std::ios::binary);
    for (size_t at = 0; at < data.size(); at += 32) {
        const size_t n = std::min<size_t>(32, data.size() - at);
        mot << S2(static_cast<uint32_t>(at), data.data() + at, n) << "\n";
    }
}

std::string CrcText(uint16_t crc) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", crc);
    return buf;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

struct Result {
    int code;
    std::string out, err;
};

class ZozctlTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("zozctl-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        home_ = root_ / "home";
        folder_ = root_ / "prog";
        fs::create_directories(home_);
        fs::create_directories(folder_);
        for (const char* ini : {"ZOZ.ini", "PTEHIST.ini", "PTESELF.ini"})
            fs::copy_file(fs::path(ZOZ_DIST_DIR) / ini, folder_ / ini);
        // The window's support files are only looked for.
        for (const char* f : {"HELP.pdf", "libbaseforms.so", "Filecopy.avi"})
            std::ofstream(folder_ / f) << "x";
        scenario_ = (root_ / "bench.ini").string();
        std::ofstream(scenario_) << kScenario;
    }
    void TearDown() override {
        std::error_code ec;
        if (!std::getenv("ZOZ_KEEP_TEST_FILES")) fs::remove_all(root_, ec);
    }

    std::string Sim() const { return "SIM:" + scenario_; }

    // zozctl --folder <prog> --device <device> args...
    Result Ctl(const std::string& device, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZOZCTL_PATH, "--folder", folder_.string()};
        if (!device.empty()) {
            argv.push_back("--device");
            argv.push_back(device);
        }
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string n = std::to_string(++runs_);
        Process p(argv, root_ / ("out" + n), root_ / ("err" + n), home_.string());
        EXPECT_TRUE(p.Started());
        const int code = p.Wait(kBoundMs);
        return {code, p.Out(), p.Err()};
    }

    fs::path root_, home_, folder_;
    std::string scenario_;
    int runs_ = 0;
};

// ---- usage, interface and files ----

TEST_F(ZozctlTest, WrongUsageExitsTwoWithTheReason) {
    fs::create_directories(root_ / "set");
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command"},
        {{"version", "IIS3"}, "no such unit"},
        {{"version", "5"}, "no such unit"},
        {{"version"}, "missing UNIT"},
        {{"poll", "--bogus"}, "unknown option"},
        {{"visual", "IIS1"}, "--time"},
        {{"visual", "IIS1", "--time", "1:2"}, "H:M:S"},
        {{"visual", "IIS1", "--time", "0:60:0"}, "minutes"},
        {{"visual", "IIS1", "--time", "0:0:0"}, "Requesting Test Time is setting up 1 seconds"},
        {{"pattern", "IIS1", ""}, "Text Box is blank."},
        {{"pattern", "IIS1", std::string(218, 'x')}, "longer than 217 bytes"},
        {{"crc", "IIS1"}, "--type"},
        {{"crc", "IIS1", "--type", "flash"}, "app, boot or data"},
        {{"store", "--kind", "6"}, "no such kind"},
        {{"add", "--kind", "4", (root_ / "set").string(), "--version", "1.2.3.4"}, "longer than 6"},
        {{"add", "--kind", "4", (root_ / "set").string(), "--version", ".."}, "no folder name"},
        {{"add", "--kind", "2", (root_ / "set").string(), "--version", "1"}, "boot"},
        {{"download", "SDS1", "--kind", "3", (root_ / "set").string()}, "is not for SDS1"},
        {{"download", "EDS", "--kind", "1"}, "DIR or --version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = Ctl(Sim(), c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ZozctlTest, HelpListsEveryCommand) {
    Result r = Ctl("", {"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* cmd :
         {"poll", "unitid", "version", "hist", "selftest", "visual", "pattern", "crc", "store",
          "add", "download", "view", "--json", "--folder", "--device"})
        EXPECT_NE(r.out.find(cmd), std::string::npos) << cmd;
}

TEST_F(ZozctlTest, DefaultProgramFolderIsTheExecutablesFolder) {
    Process p({ZOZCTL_PATH, "--device", Sim(), "version", "EDS", "--data"}, root_ / "def.out",
              root_ / "def.err", home_.string());
    EXPECT_EQ(p.Wait(kBoundMs), 0) << p.Err();
    EXPECT_EQ(p.Out(), "PART.NO   VERSION   NOTES\nZUNSIGN10xx     1.6       SIGN EDS Data\n");
    // The shipped configuration keeps its folders in the (test's) home folder.
    EXPECT_TRUE(fs::is_directory(home_ / "RX9ZOZ/Software"));
}

TEST_F(ZozctlTest, UnknownDeviceExitsThree) {
    for (const char* cmd : {"poll", "version"}) {
        std::vector<std::string> args = {cmd};
        if (std::string(cmd) == "version") args.push_back("EDS");
        Result r = Ctl("NO_SUCH_LNI", args);
        EXPECT_EQ(r.code, 3) << cmd;
        EXPECT_NE(r.err.find("Could not open network interface."), std::string::npos) << r.err;
    }
}

TEST_F(ZozctlTest, MissingSupportFileOrScenarioIsNamed) {
    fs::remove(folder_ / "PTEHIST.ini");
    Result r = Ctl(Sim(), {"poll"});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("Could not open [ ZOZHist.ini ] file."), std::string::npos) << r.err;
}

// ---- the commands against the simulated network, in process and over UDP ----

class ZozctlNetTest : public ZozctlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ZozctlTest::SetUp();
        if (!GetParam()) return;
        server_ = std::make_unique<Process>(
            std::vector<std::string>{SIGNSIM_PATH, "--listen", "127.0.0.1:0", "--scenario",
                                     scenario_},
            root_ / "sim.out", root_ / "sim.err", home_.string());
        std::smatch m;
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string out = server_->Out();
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
            server_->Signal(SIGTERM);
            EXPECT_EQ(server_->Wait(kBoundMs), 0);
        }
        ZozctlTest::TearDown();
    }
    std::string Device() const { return GetParam() ? device_ : Sim(); }

    std::unique_ptr<Process> server_;
    std::string device_;
};

TEST_P(ZozctlNetTest, PollAndUnitIdShowEveryUnitWithTheAbsentOneMissing) {
    Result poll = Ctl(Device(), {"poll"});
    EXPECT_EQ(poll.code, 0) << poll.err;
    EXPECT_EQ(poll.out, "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 DISCONNECT\nEDS CONNECT\n");
    Result id = Ctl(Device(), {"unitid"});
    EXPECT_EQ(id.code, 0) << id.err;
    EXPECT_EQ(id.out, "IIS1 IIS 1\nIIS2 IIS 2\nSDS1 SDS 1\nSDS2 -----\nEDS EDS\n");
}

TEST_P(ZozctlNetTest, VersionRowsAsTheVersionScreenListsThem) {
    Result soft = Ctl(Device(), {"version", "iis1"});
    EXPECT_EQ(soft.code, 0) << soft.err;
    EXPECT_EQ(soft.out,
              "PART.NO   VERSION   NOTES\n"
              "ZUNSIGN10xx     2.3       SIGN Application\n"
              "ZUNSIGN10xx     1.1       SIGN Boot\n");
    Result data = Ctl(Device(), {"version", "3", "--data"});
    EXPECT_EQ(data.code, 0) << data.err;
    EXPECT_EQ(data.out, "PART.NO   VERSION   NOTES\nZUNSIGN10xx     2.4       SIGN SDS Data\n");
}

TEST_P(ZozctlNetTest, AbsentUnitExitsOneWithTheMessage) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"version", "SDS2"}, {"hist", "sds2"}}) {
        Result r = Ctl(Device(), args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find(kNoResponse), std::string::npos) << r.err;
    }
}

TEST_P(ZozctlNetTest, TestsAndOnBoardCrcAreAcknowledged) {
    Result start = Ctl(Device(), {"visual", "EDS", "--time", "0:0:5"});
    EXPECT_EQ(start.code, 0) << start.err;
    EXPECT_EQ(start.out, "Visual test executed.\n");
    Result stop = Ctl(Device(), {"visual", "EDS", "--stop"});
    EXPECT_EQ(stop.code, 0) << stop.err;
    Result pattern = Ctl(Device(), {"pattern", "SDS1", "Großstadt 1 → 2"});
    EXPECT_EQ(pattern.code, 0) << pattern.err;
    EXPECT_EQ(pattern.out, "Send message was completed.\n");
    Result crc = Ctl(Device(), {"crc", "IIS2", "--type", "data"});
    EXPECT_EQ(crc.code, 0) << crc.err;
    EXPECT_TRUE(std::regex_match(crc.out, std::regex("[0-9A-F]{4}\n"))) << crc.out;
    Result self = Ctl(Device(), {"selftest", "IIS1", "-o", home_.string()});
    EXPECT_EQ(self.code, 0) << self.err;
    const std::vector<std::string> lines = Lines(self.out);
    ASSERT_EQ(lines.size(), 3u) << self.out;
    EXPECT_NE(lines[0].find("Pass      Flash-ROM Check"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2].rfind("00003", 0), 0u);
}

TEST_P(ZozctlNetTest, HistoricalLogWrittenWithOutputReadsBackWithView) {
    Result hist = Ctl(Device(), {"hist", "IIS2", "-o", home_.string()});
    ASSERT_EQ(hist.code, 0) << hist.err;
    const std::vector<std::string> lines = Lines(hist.out);
    ASSERT_GE(lines.size(), 28u);
    EXPECT_EQ(lines.front().rfind("00001", 0), 0u);
    fs::path file;
    for (const auto& e : fs::directory_iterator(home_))
        if (e.path().filename().string().rfind("LOG_IIS-2_HST_", 0) == 0) file = e.path();
    ASSERT_FALSE(file.empty()) << hist.err;
    Result view = Ctl(Device(), {"view", file.string()});
    EXPECT_EQ(view.code, 0) << view.err;
    EXPECT_EQ(view.out, hist.out);
    // A named file is written under that name, and the JSON carries the same lines.
    Result named = Ctl(Device(), {"--json", "hist", "IIS2", "-o", (root_ / "iis2.txt").string()});
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_TRUE(fs::exists(root_ / "iis2.txt"));
    EXPECT_EQ(Lines(named.out).size(), 1u);
    EXPECT_NE(named.out.find("\"exit\":0"), std::string::npos);
    EXPECT_NE(named.out.find(lines.back().substr(0, 30)), std::string::npos);
}

TEST_P(ZozctlNetTest, DownloadOfADataSetFromAFolderCompletes) {
    MakeSdsSet(root_ / "sds", 11);
    Result dl =
        Ctl(Device(), {"download", "SDS1", "--kind", "4", (root_ / "sds").string(), "--yes"});
    EXPECT_EQ(dl.code, 0) << dl.err;
    const std::vector<std::string> lines = Lines(dl.out);
    ASSERT_GE(lines.size(), 4u) << dl.out;
    EXPECT_EQ(lines.front(), "0 / 4660 Bytes  Connecting...");
    for (const char* status : {"ROM Data Connecting...", "ROM Data Downloading...",
                               "Flash ROM Erasing...", "Flash ROM Writing..."})
        EXPECT_NE(dl.out.find(status), std::string::npos) << status;
    EXPECT_NE(dl.out.find("4660 / 4660 Bytes"), std::string::npos) << dl.out;
    EXPECT_EQ(lines[lines.size() - 2], "Download completed.");
    EXPECT_EQ(lines.back(), "Reboot ZOZ-connected Sign System, and restart ZOZ for Sign.");
}

INSTANTIATE_TEST_SUITE_P(Transports, ZozctlNetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Udp" : "Sim"; });

// The unit outlives each zozctl process only in a zoz-signsim process.
class ZozctlUdpTest : public ZozctlNetTest {};

TEST_P(ZozctlUdpTest, DownloadedApplicationHasTheCrcOfTheSet) {
    const uint16_t crc = MakeAppSet(root_ / "app", 7);
    Result pc = Ctl(Device(), {"crc", "--pc", "--kind", "1", (root_ / "app").string()});
    EXPECT_EQ(pc.code, 0) << pc.err;
    EXPECT_EQ(pc.out, "Length: 2097152 Bytes\nCRC Length: 163840 Bytes\nCRC Result: [0000" +
                          CrcText(crc) + "]\n");
    Result before = Ctl(Device(), {"crc", "IIS1", "--type", "app"});
    EXPECT_EQ(before.code, 0) << before.err;
    EXPECT_NE(before.out, CrcText(crc) + "\n");

    Result add =
        Ctl(Device(), {"add", "--kind", "1", (root_ / "app").string(), "--version", "2.40"});
    EXPECT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out, "Selected software is added a predefined folder.\n");
    Result dl = Ctl(Device(), {"download", "IIS1", "--kind", "1", "--version", "2.40", "--yes"});
    EXPECT_EQ(dl.code, 0) << dl.err;
    EXPECT_NE(dl.out.find("163840 / 163840 Bytes"), std::string::npos) << dl.out;
    EXPECT_NE(dl.out.find("Download completed."), std::string::npos) << dl.out;

    Result after = Ctl(Device(), {"crc", "IIS1", "--type", "app"});
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(after.out, CrcText(crc) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Transports, ZozctlUdpTest, ::testing::Values(true),
                         [](const auto&) { return "Udp"; });
// ---- store, add and download questions ----

TEST_F(ZozctlTest, AddListsTheVersionAndAsksBeforeReplacing) {
    MakeSdsSet(root_ / "sds", 3);
    const std::string set = (root_ / "sds").string();
    Result add = Ctl(Sim(), {"add", "--kind", "4", set, "--version", "1.05"});
    EXPECT_EQ(add.code, 0) << add.err;
    const fs::path stored = home_ / "RX9ZOZ/Software/SIGNSDS/1.05/SDS.mot";
    EXPECT_EQ(ReadAll(stored), ReadAll(root_ / "sds/SDS.mot"));
    Result store = Ctl(Sim(), {"store", "--kind", "4"});
    EXPECT_EQ(store.out, "PART.NO   VERSION   NOTES\nZUNSIGN10xx     1.05      SIGN SDS Data\n");

    // Again under the same version: no terminal and no --yes refuses, nothing changes.
    std::ofstream(root_ / "sds/SDS.mot", std::ios::app) << "S9030000FC\n";
    Result again = Ctl(Sim(), {"add", "--kind", "4", set, "--version", "1.05"});
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("--yes"), std::string::npos) << again.err;
    EXPECT_NE(ReadAll(stored), ReadAll(root_ / "sds/SDS.mot"));
    // With --yes a read-only copy is replaced.
    fs::permissions(stored, fs::perms::owner_read);
    Result yes = Ctl(Sim(), {"add", "--kind", "4", set, "--version", "1.05", "--yes"});
    EXPECT_EQ(yes.code, 0) << yes.err;
    EXPECT_EQ(ReadAll(stored), ReadAll(root_ / "sds/SDS.mot"));
}

TEST_F(ZozctlTest, IncompleteSetIsRefusedNamingTheFile) {
    MakeAppSet(root_ / "app", 1);
    fs::remove(root_ / "app/ORVA_SN.NRI");
    const std::string set = (root_ / "app").string();
    for (std::vector<std::string> args :
         {std::vector<std::string>{"add", "--kind", "1", set, "--version", "1"},
          {"crc", "--pc", "--kind", "1", set},
          {"download", "IIS1", "--kind", "1", set, "--yes"}}) {
        Result r = Ctl(Sim(), args);
        EXPECT_EQ(r.code, 4) << args[0];
        EXPECT_NE(r.err.find("Could not open [ " + set + "/ORVA_SN.NRI ] file."), std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(fs::exists(home_ / "RX9ZOZ/Software/SIGNAPP/1"));
    Result none = Ctl(Sim(), {"download", "IIS1", "--kind", "1", "--version", "9.9", "--yes"});
    EXPECT_EQ(none.code, 4);
}

TEST_F(ZozctlTest, DownloadWithoutTerminalNeedsYes) {
    MakeSdsSet(root_ / "sds", 5);
    Result r = Ctl(Sim(), {"download", "SDS1", "--kind", "4", (root_ / "sds").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Are you sure you want to download software?"), std::string::npos);
    EXPECT_NE(r.err.find("--yes"), std::string::npos);
    EXPECT_EQ(r.out.find("Connecting"), std::string::npos) << r.out;
}

TEST_F(ZozctlTest, ViewRefusesAFileOfAnotherKind) {
    std::ofstream(root_ / "notes.txt") << "hello\n";
    Result r = Ctl(Sim(), {"view", (root_ / "notes.txt").string()});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("The kind of file is different !!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
}

// Ctrl-C while blocks go out: the abort is sent and the operator told to reboot.
TEST_F(ZozctlTest, InterruptBeforeTheAbortPointAbortsTheDownload) {
    // The channel at its real speed keeps the download going long enough.
    std::ofstream(scenario_) << "[all]\nresponse_ms = 5\n";
    MakeAppSet(root_ / "app", 9);
    Process p({ZOZCTL_PATH, "--folder", folder_.string(), "--device", Sim(), "download", "EDS",
               "--kind", "1", (root_ / "app").string(), "--yes"},
              root_ / "dl.out", root_ / "dl.err", home_.string());
    ASSERT_TRUE(WaitFor(
        [&] { return p.Out().find("ROM Data Downloading...") != std::string::npos; }, kBoundMs))
        << p.Out() << p.Err();
    p.Signal(SIGINT);
    EXPECT_EQ(p.Wait(kBoundMs), 1) << p.Err();
    const std::vector<std::string> lines = Lines(p.Out());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Download is Aborted.");
    EXPECT_EQ(lines.back(), "Reboot ZOZ-connected Sign System, and restart ZOZ for Sign.");
    EXPECT_EQ(p.Out().find("Download completed."), std::string::npos);
}

}  // namespace
}  // namespace ctltest
