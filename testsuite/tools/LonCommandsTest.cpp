// zozctl's commands over a LON interface: the real path (packet socket,
// kernel, interface) to the simulated units behind a tun interface that
// plays the USB LON interface. The commands run in process so that the tun
// interface can be pulled out at a chosen moment and the link's time-outs
// shortened. Creating a tun interface needs CAP_NET_ADMIN: CI runs as root;
// elsewhere the cases skip with the reason.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CtlFixture.h"
#include "platform/Lon.h"
#include "signsim/Network.h"
#include "signsim/Scenario.h"
#include "signsim/TunServer.h"

namespace ctltest {
namespace {

constexpr const char* kNoResponse =
    "No response. Check communication cable and the equipment connected.";
constexpr const char* kComOpenError = "Could not open network interface.";

// Five healthy units, an instant channel and short pauses of the units.
constexpr const char* kFiveUnits = R"([network]
bit_rate = 0
[all]
response_ms = 0
erase_ms = 20
write_ms = 20
complete_ms = 20
crc_ms = 10
)";

class LonCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!signsim::TunAvailable(&why)) GTEST_SKIP() << why;
        const CaseFolders f = MakeCaseFolders("zozctl-lon-", ZOZ_DIST_DIR);
        root_ = f.root;
        home_ = f.home;
        folder_ = f.folder;
        if (const char* h = std::getenv("HOME")) oldHome_ = h;
        ::setenv("HOME", home_.c_str(), 1);
        const fs::path scenario = root_ / "five.ini";
        std::ofstream(scenario) << kFiveUnits;
        std::string error;
        auto sc = signsim::LoadScenarioFile(scenario.string(), &error);
        ASSERT_TRUE(sc) << error;
        net_ = std::make_shared<signsim::Network>(std::move(*sc));
        name_ = "zc" + std::to_string(::getpid() % 1000000);
        Plug();
    }
    void TearDown() override {
        tun_.reset();
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else if (!root_.empty())
            ::unsetenv("HOME");
        std::error_code ec;
        if (!root_.empty() && !std::getenv("ZOZ_KEEP_TEST_FILES")) fs::remove_all(root_, ec);
    }

    void Plug(signsim::TunServer::Options options = {}) {
        std::string error;
        tun_ = signsim::TunServer::Start(name_, net_, options, error);
        ASSERT_TRUE(tun_) << error;
    }

    Result Ctl(const std::vector<std::string>& args, const std::string& device) {
        std::vector<std::string> argv = {"--folder", folder_.string(), "--device", device};
        argv.insert(argv.end(), args.begin(), args.end());
        CaptureOutput out;
        out.onOut = onOut_;
        ScriptedPrompt prompt;  // nobody to ask, as without a terminal
        zozctl::Io io{out, prompt};
        io.linkTimeouts = linkTimeouts_ ? &*linkTimeouts_ : nullptr;
        const int code = zozctl::Main(argv, io);
        return {code, out.out, out.err, prompt.asked};
    }
    std::string Device() const { return "lon:" + name_; }

    fs::path root_, home_, folder_;
    std::optional<std::string> oldHome_;
    std::shared_ptr<signsim::Network> net_;
    std::string name_;
    std::unique_ptr<signsim::TunServer> tun_;
    std::function<void(const std::string&)> onOut_;
    std::optional<ZOZ::Communication::tLINK_TIMEOUTS> linkTimeouts_;
};

TEST_F(LonCommandsTest, PollVersionAndVerifiedDownloadOverTheInterface) {
    Result poll = Ctl({"poll"}, Device());
    EXPECT_EQ(poll.code, 0) << poll.err;
    EXPECT_EQ(poll.out, "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 CONNECT\nEDS CONNECT\n");

    Result version = Ctl({"version", "EDS"}, Device());
    EXPECT_EQ(version.code, 0) << version.err;
    const std::vector<std::string> rows = Lines(version.out);
    ASSERT_GE(rows.size(), 2u) << version.out;
    EXPECT_EQ(rows[0], "PART.NO   VERSION   NOTES");

    MakeAppSet(root_ / "app", 11);
    Result dl = Ctl({"download", "IIS1", "--kind", "1", (root_ / "app").string(), "--yes",
                     "--verify"},
                    Device());
    EXPECT_EQ(dl.code, 0) << dl.err;
    EXPECT_NE(dl.out.find("163840 / 163840 Bytes"), std::string::npos) << dl.out;
    EXPECT_NE(dl.out.find("Download completed.\n"), std::string::npos) << dl.out;
    EXPECT_NE(dl.out.find("CRC match.\n"), std::string::npos) << dl.out;
    // Every run put the interface into host mode and gave it back.
    const std::vector<uint8_t> modes = tun_->ModeCommands();
    ASSERT_FALSE(modes.empty());
    for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], i % 2) << i;
    EXPECT_EQ(modes.back(), 1);
}

TEST_F(LonCommandsTest, InterfacesListsTheInterfaceAsLonN) {
    const std::vector<platform::NetInterface> lon = platform::LonInterfaces();
    size_t number = 0;
    for (size_t i = 0; i < lon.size(); ++i)
        if (lon[i].name == name_) number = i + 1;
    ASSERT_NE(number, 0u);
    Result r = Ctl({"interfaces"}, Device());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(name_ + " LON" + std::to_string(number) + " up, can open\n"),
              std::string::npos)
        << r.out;
    // LON<n> reaches the same units.
    Result poll = Ctl({"poll"}, "LON" + std::to_string(number));
    EXPECT_EQ(poll.code, 0) << poll.err;
    EXPECT_EQ(Lines(poll.out).size(), 5u);

    tun_.reset();
    Plug({.up = false});
    Result down = Ctl({"interfaces"}, Device());
    EXPECT_NE(down.out.find(name_ + " LON" + std::to_string(number) + " down, can open\n"),
              std::string::npos)
        << down.out;

    // With no LON interface at all (where this machine has none of its own).
    tun_.reset();
    if (!platform::LonInterfaces().empty()) return;
    Result none = Ctl({"interfaces"}, Device());
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("No LON interface found"), std::string::npos) << none.err;
}

TEST_F(LonCommandsTest, RefusalsExitThreeWithTheReasonInOneLine) {
    tun_.reset();
    Plug({.up = false});
    const struct {
        std::string device;
        std::string why;
    } cases[] = {
        {"lon:lo", "zozctl: lon:lo: lo is not a LON interface (hardware type 772)"},
        {"lon:zozabsent0", "zozctl: lon:zozabsent0: no network interface named zozabsent0; "
                           "LON interfaces here: "},
        {Device(), "zozctl: " + Device() + ": the interface " + name_ + " is down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Result r = Ctl({"poll"}, c.device);
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0], kComOpenError);
        EXPECT_EQ(lines[1].rfind(c.why, 0), 0u) << lines[1];
    }
    EXPECT_EQ(tun_->MessagesIn(), 0u) << "nothing is written to an interface that is down";
}

// The USB interface pulled out in the middle of a poll, while IIS2 takes its
// time to answer: IIS2's exchange ends as for a silent unit, within its
// time-outs, and the next unit's request finds no interface to open again,
// which is said with the reason. Plugged in again, the next poll finds all five.
TEST_F(LonCommandsTest, UnpluggedDuringAPollThenPluggedInAgain) {
    net_->UpdateFaults(2, [](signsim::Faults& f) { f.delayMs = 400; });
    std::atomic<bool> done{false};
    // Out once IIS1 has been asked (host mode, the two interface commands
    // and the request came in), well within IIS2's delay.
    std::thread puller([&] {
        while (!done && tun_->MessagesIn() < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tun_.reset();
    });
    Result poll = Ctl({"poll"}, Device());
    done = true;
    puller.join();
    EXPECT_EQ(poll.code, 3) << poll.out << poll.err;
    EXPECT_EQ(poll.out, "");
    const std::vector<std::string> lines = Lines(poll.err);
    ASSERT_EQ(lines.size(), 2u) << poll.err;
    EXPECT_EQ(lines[0], kComOpenError);
    EXPECT_NE(lines[1].find("no network interface named " + name_), std::string::npos) << lines[1];

    net_->UpdateFaults(2, [](signsim::Faults& f) { f.delayMs = 0; });
    Plug();
    Result again = Ctl({"poll"}, Device());
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 CONNECT\nEDS CONNECT\n");
}

// Pulled out while blocks go to the unit: the download ends as for a unit
// that fell silent, within its time-outs (shortened here), and nothing hangs.
TEST_F(LonCommandsTest, UnpluggedDuringADownloadEndsWithNoResponse) {
    linkTimeouts_ = ZOZ::Communication::tLINK_TIMEOUTS{4000, 300, 25};
    MakeAppSet(root_ / "app", 12);
    bool pulled = false;
    onOut_ = [&](const std::string& out) {
        if (!pulled && out.find("ROM Data Downloading...") != std::string::npos) {
            pulled = true;
            tun_.reset();
        }
    };
    Result dl =
        Ctl({"download", "IIS1", "--kind", "1", (root_ / "app").string(), "--yes"}, Device());
    ASSERT_TRUE(pulled) << dl.out << dl.err;
    EXPECT_EQ(dl.code, 1) << dl.err;
    EXPECT_NE(dl.err.find(kNoResponse), std::string::npos) << dl.err;
    EXPECT_EQ(dl.out.find("Download completed."), std::string::npos) << dl.out;

    onOut_ = nullptr;
    linkTimeouts_.reset();
    Plug();
    Result again = Ctl({"poll"}, Device());
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(Lines(again.out).size(), 5u);
}

}  // namespace
}  // namespace ctltest
