// update in process: a whole car brought to a release against the simulated
// network, its stops, its resumption, and the plan rule on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "CtlFixture.h"
#include "Release.h"
#include "UpdatePlan.h"

namespace ctltest {
namespace {

// SDS1 runs data 2.4 and EDS application 1.8; the release wants data 2.5 and
// application 2.4. EDS restarts after each download.
constexpr const char* kRelease =
    "; two units behind\n[Release]\nName = R1\n[SDS1]\nData = 2.5\n[EDS]\nApplication = 2.4\n";

class UpdateTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        sdsCrc_ = MakeSdsSet(StoreSet(4, "2.5"), 61, "2.5");
        appCrc_ = MakeAppSet(StoreSet(1, "2.4"), 62, "2.4");
        release_ = (root_ / "r1.ini").string();
        std::ofstream(release_) << kRelease;
        // Longer than the link takes to let go of a finished download, so the
        // first connect after it always falls into the restart.
        scenario_ = Scenario("restarting", std::string(kScenario) + "[EDS]\nrestart_ms = 3000\n");
    }

    // Opens the network (a poll) and returns it, so that a test can look at
    // what the units heard before update runs.
    std::shared_ptr<signsim::Network> Open(const std::string& device = {}) {
        EXPECT_EQ(Ctl({"poll"}, device).code, 0);
        auto net = signsim::LastOpenedNetwork();
        EXPECT_TRUE(net);
        return net;
    }

    static std::string Row(const char* unit, const char* part, const std::string& rest) {
        char head[32];
        std::snprintf(head, sizeof head, "%-6s%-18s", unit, part);
        return head + rest;
    }
    static std::string Reading(const std::string& version, const std::string& crc) {
        char t[40];
        std::snprintf(t, sizeof t, "%-8sCRC %s", version.c_str(), crc.c_str());
        return t;
    }
    static bool Has(const std::string& text, const std::string& line) {
        for (const std::string& l : Lines(text))
            if (l == line) return true;
        return false;
    }

    uint16_t sdsCrc_ = 0, appCrc_ = 0;
    std::string release_;
};

TEST(UpdatePlanRule, APartIsAtReleaseOnlyWithItsVersionAndTheSetsCrc) {
    zozctl::ReleasePart part;
    part.part = ZOZ::SoftPart::Data;
    part.version = "2.5";
    part.setCrc = 0x1A2B;
    zozctl::ReleasePart boot = part;
    boot.part = ZOZ::SoftPart::Boot;
    using zozctl::PlanState;
    struct Case {
        const zozctl::ReleasePart& part;
        std::optional<std::string> version, crc;
        PlanState state;
    } cases[] = {
        {part, "2.5", "1A2B", PlanState::AtRelease},
        {part, "2.5", "1a2b", PlanState::AtRelease},
        {part, "2.4", "1A2B", PlanState::ToDownload},  // the set under another name
        {part, "2.5", "1A2C", PlanState::ToDownload},  // the version, but not its software
        {part, "2.5", "", PlanState::ToDownload},
        {part, std::nullopt, "1A2B", PlanState::NotRead},
        {part, "2.5", std::nullopt, PlanState::NotRead},
        {boot, "2.5", "1A2B", PlanState::AtRelease},
        {boot, "2.4", "1A2B", PlanState::BootDiffers},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zozctl::PlanPart(c.part, c.version, c.crc), c.state)
            << c.version.value_or("-") << " " << c.crc.value_or("-");
}

TEST_F(UpdateTest, BringsBothUnitsToTheReleaseAndASecondRunPlansNothing) {
    auto net = Open();
    const std::string sdsFound = CrcText(*net->AreaCrc(3, 0x60));
    const std::string appFound = CrcText(*net->AreaCrc(7, 0x01));

    Result r = Ctl({"update", release_, "--yes", "-o", (root_ / "rec").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 8u) << r.out;
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(ZOZ update \d\d-\d\d-\d{4} \d\d:\d\d:\d\d)")));
    EXPECT_EQ(lines[1], "Release R1 (" + release_ + ")");
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
        (std::vector<std::string>{
            "UNIT  PART              RELEASE FOUND   CRC       PLAN",
            Row("SDS1", "SIGN SDS Data", "2.5     2.4     " + sdsFound + "      to download"),
            Row("EDS", "SIGN Application", "2.4     1.8     " + appFound + "      to download"),
            "2 of 2 parts to download."}));
    // Parts in the car's order, each with the overall count beside its bar.
    const size_t part1 = r.out.find("Part 1 of 2: SDS1 SIGN SDS Data 2.5\n");
    const size_t part2 = r.out.find("Part 2 of 2: EDS SIGN Application 2.4\n");
    ASSERT_NE(part1, std::string::npos) << r.out;
    ASSERT_NE(part2, std::string::npos) << r.out;
    EXPECT_LT(part1, part2);
    EXPECT_TRUE(Has(r.out, "part 1 of 2  4660 / 4660 Bytes  ROM Data Downloading...")) << r.out;
    EXPECT_TRUE(Has(r.out, "part 2 of 2  163840 / 163840 Bytes  ROM Data Downloading..."));
    // EDS restarts with its new application before it is read back.
    const size_t waiting =
        r.out.find("Waiting for EDS to answer after its restart (at most 120 s)...");
    ASSERT_NE(waiting, std::string::npos) << r.out;
    EXPECT_LT(part2, waiting);
    EXPECT_TRUE(Has(r.out, "EDS SIGN Application: " + Reading("2.4", CrcText(appCrc_))));
    EXPECT_TRUE(Has(r.out, "SDS1 SIGN SDS Data: " + Reading("2.5", CrcText(sdsCrc_))));
    const std::regex outcome(
        R"((SDS1  SIGN SDS Data     2\.5     |EDS   SIGN Application  2\.4     )downloaded, at release  \(\d\d:\d\d:\d\d, \d+\.\d s\))");
    int outcomes = 0;
    for (const std::string& l : lines)
        outcomes += std::regex_match(l, outcome);
    EXPECT_EQ(outcomes, 2) << r.out;
    // As found and as left side by side.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "UNIT  PART              AS FOUND          AS LEFT",
                        Row("SDS1", "SIGN SDS Data",
                            Reading("2.4", sdsFound) + "  " + Reading("2.5", CrcText(sdsCrc_))),
                        Row("EDS", "SIGN Application",
                            Reading("1.8", appFound) + "  " + Reading("2.4", CrcText(appCrc_))),
                        "The car is at release R1."}));
    EXPECT_EQ(net->AreaCrc(3, 0x60), sdsCrc_);
    EXPECT_EQ(net->AreaCrc(7, 0x01), appCrc_);
    EXPECT_EQ(net->Unit(7).restarts, 1);
    // The record holds what was printed, the progress aside.
    std::string record;
    for (const std::string& l : lines)
        if (l.rfind("part ", 0) != 0) record += l + "\r\n";
    EXPECT_EQ(ReadAll(root_ / "rec.txt"), record);

    Result again = Ctl({"--json", "update", release_, "--yes", "-o", root_.string()});
    EXPECT_EQ(again.code, 0) << again.err;
    const json j = again.Json();
    EXPECT_EQ(j["toDownload"], 0);
    EXPECT_EQ(j["plan"][0]["plan"], "at release");
    EXPECT_EQ(j["plan"][1]["plan"], "at release");
    EXPECT_EQ(j["plan"][1]["foundVersion"], "2.4");
    EXPECT_EQ(j["plan"][1]["setCrc"], CrcText(appCrc_));
    EXPECT_EQ(j["verdict"], "The car is at release R1.");
    EXPECT_TRUE(again.asked.empty());
    EXPECT_EQ(net->Unit(7).restarts, 1) << "nothing downloaded";
    // The JSON record is in the folder under a dated name.
    ASSERT_TRUE(j.contains("file"));
    const std::string file = j["file"];
    EXPECT_TRUE(
        std::regex_match(fs::path(file).filename().string(),
                         std::regex(R"(LOG_CAR_UPDATE_\d\d-\d\d-\d{4}_\d\d-\d\d-\d\d\.JSON)")))
        << file;
    const json rec = json::parse(ReadAll(file));
    EXPECT_EQ(rec["release"]["name"], "R1");
    EXPECT_EQ(rec["exit"], 0);
}

TEST_F(UpdateTest, DryRunShowsThePlanAndSendsOnlyTheSurveysRequests) {
    auto net = Open();
    int before[8] = {};
    for (int node : {1, 2, 3, 7})
        before[node] = net->Unit(node).requests;
    Result r = Ctl({"update", release_, "--dry-run"});
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_TRUE(r.asked.empty());
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[5], "2 of 2 parts to download.");
    EXPECT_EQ(lines[6], "Dry run: nothing was downloaded.");
    // Connect, Unit-ID, both versions and the one CRC each named part needs.
    EXPECT_EQ(net->Unit(1).requests - before[1], 0);
    EXPECT_EQ(net->Unit(2).requests - before[2], 0);
    EXPECT_EQ(net->Unit(3).requests - before[3], 5);
    EXPECT_EQ(net->Unit(7).requests - before[7], 5);
    EXPECT_EQ(net->Unit(3).lastCommand, 0x07);
    EXPECT_EQ(net->Unit(7).lastCommand, 0x07);
    EXPECT_FALSE(net->Unit(7).downloadActive);

    Result js = Ctl({"--json", "update", release_, "--dry-run"});
    EXPECT_EQ(js.code, 5);
    const json j = js.Json();
    EXPECT_EQ(j["plan"][0]["unit"], "SDS1");
    EXPECT_EQ(j["plan"][0]["part"], "data");
    EXPECT_EQ(j["plan"][0]["plan"], "to download");
    EXPECT_FALSE(j.contains("parts"));
}

// A release that cannot be used is refused with every problem, before any
// unit is asked anything.
TEST_F(UpdateTest, ReleaseThatCannotBeUsedIsRefusedBeforeAnyUnitIsAsked) {
    // A set whose second file lost its tail on the way, in the middle of a record.
    MakeAppSet(StoreSet(1, "2.6"), 63, "2.6");
    const fs::path nri = StoreSet(1, "2.6") / "ORVA_SN.NRI";
    fs::resize_file(nri, fs::file_size(nri) / 2 + 7);
    auto net = Open();
    const int requests = net->Unit(3).requests + net->Unit(7).requests + net->Unit(1).requests;
    const std::string bad = (root_ / "bad.ini").string();
    std::ofstream(bad) << "[Release]\nName = R2\n[SDS1]\nData = 2.6\n[EDS]\nApplication = 2.6\n"
                          "[IIS1]\nApp = 2.3\n";
    for (const char* asJson : {"", "--json"}) {
        std::vector<std::string> args = {"update", bad, "--yes"};
        if (*asJson) args.push_back(asJson);
        Result r = Ctl(args);
        EXPECT_EQ(r.code, 4) << r.err;
        const std::string store = (home_ / "RX9ZOZ/Software").string();
        EXPECT_EQ(r.err,
                  "zozctl: " + bad + ":4: SIGN SDS Data 2.6 is not in the store (no folder " +
                      store +
                      "/SIGNSDS/2.6)\n"
                      "zozctl: " +
                      bad + ":6: SIGN Application 2.6 is not whole: " + store +
                      "/SIGNAPP/2.6/ORVA_SN.NRI is cut short (line 1025 is a damaged record)\n"
                      "zozctl: " +
                      bad +
                      ":8: unknown key App in [IIS1]: Application, Boot or Data\n"
                      "zozctl: the release cannot be used; no unit was asked anything.\n");
        if (*asJson) {
            const json j = r.Json();
            ASSERT_EQ(j["problems"].size(), 3u);
            EXPECT_EQ(j["problems"][1]["line"], 6);
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(net->Unit(3).requests + net->Unit(7).requests + net->Unit(1).requests, requests);
}

TEST_F(UpdateTest, AbsentOrSilentUnitStopsThePlanWithItsName) {
    std::ofstream(release_) << kRelease << "[SDS2]\nData = 2.5\n";
    Result r = Ctl({"update", release_, "--yes"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("zozctl: SDS2 does not answer; the release names it, so nothing is "
                         "planned and nothing was downloaded."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("to download"), std::string::npos);
    EXPECT_EQ(signsim::LastOpenedNetwork()->Unit(7).downloadActive, false);

    // A unit that falls silent while it is surveyed leaves its part "not read".
    linkTimeouts_ = ZOZ::Communication::tLINK_TIMEOUTS{4000, 300, 300};
    std::ofstream(release_) << kRelease;
    Result silent = Ctl({"update", release_, "--yes"},
                        Scenario("mute", std::string(kScenario) + "[EDS]\nsilent_after = 3\n"));
    EXPECT_EQ(silent.code, 1) << silent.err;
    EXPECT_TRUE(
        Has(silent.out, Row("EDS", "SIGN Application", "2.4     1.8     ----      not read")))
        << silent.out;
    EXPECT_NE(silent.err.find("zozctl: a unit stopped answering while it was surveyed; nothing "
                              "was downloaded."),
              std::string::npos)
        << silent.err;
    EXPECT_EQ(signsim::LastOpenedNetwork()->Unit(3).lastCommand, 0x07) << "SDS1 only surveyed";
}

// EDS falls silent in the middle of its application: SDS1's data stay done,
// the record says so, and once EDS answers again the next run downloads only
// what is left.
TEST_F(UpdateTest, UnitFallingSilentMidDownloadStopsAndTheNextRunResumes) {
    linkTimeouts_ = ZOZ::Communication::tLINK_TIMEOUTS{4000, 300, 300};
    const std::string device =
        Scenario("silent", std::string(kScenario) + "[EDS]\nrestart_ms = 300\nsilent_after = 60\n");
    Result r = Ctl({"--json", "update", release_, "--yes", "-o", (root_ / "rec").string()}, device);
    EXPECT_EQ(r.code, 1) << r.err;
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);
    EXPECT_NE(r.err.find(zozctl::kNoResponse), std::string::npos) << r.err;
    const json j = json::parse(ReadAll(root_ / "rec.json"));
    EXPECT_EQ(j["exit"], 1);
    ASSERT_EQ(j["parts"].size(), 2u);
    EXPECT_EQ(j["parts"][0]["outcome"], "downloaded");
    EXPECT_EQ(j["parts"][0]["atRelease"], true);
    EXPECT_EQ(j["parts"][0]["left"]["crc"], CrcText(sdsCrc_));
    EXPECT_EQ(j["parts"][1]["outcome"], "failed");
    EXPECT_TRUE(std::regex_match(j["parts"][1]["how"].get<std::string>(),
                                 std::regex(R"(the unit stopped answering at \d+ / 163840 bytes)")))
        << j["parts"][1]["how"];
    EXPECT_EQ(j["parts"][1]["left"]["crc"], nullptr);
    EXPECT_EQ(j["verdict"],
              "The car is not at release R1: 1 of 2 parts at release, 1 failed, 0 not tried.");
    EXPECT_EQ(r.Json()["parts"], j["parts"]);

    net->UpdateFaults(7, [](signsim::Faults& f) { f.silentAfter = 0; });
    Result again = Ctl({"update", release_, "--yes"}, device);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(Has(again.out, "1 of 2 parts to download.")) << again.out;
    EXPECT_NE(again.out.find("Part 1 of 1: EDS SIGN Application 2.4\n"), std::string::npos);
    EXPECT_EQ(again.out.find("Part 1 of 1: SDS1"), std::string::npos);
    EXPECT_EQ(Lines(again.out).back(), "The car is at release R1.");
    EXPECT_EQ(net->AreaCrc(7, 0x01), appCrc_);
}

// Ctrl-C before the abort point aborts the running part; past it, the part
// is finished. Either way the rest is not tried and the car's state is told.
TEST_F(UpdateTest, CtrlCAbortsOrFinishesTheRunningPartThenStops) {
    struct Case {
        const char* when;  // the progress line that sets the flag
        std::vector<std::string> outcomes;
    } cases[] = {
        {"part 1 of 2  217 / 4660 Bytes  ROM Data Downloading...",
         {"SDS1  SIGN SDS Data     2.5     failed: aborted by Ctrl-C (the unit holds part of it)",
          "EDS   SIGN Application  2.4     not tried"}},
        {"part 1 of 2  4660 / 4660 Bytes",
         {"SDS1  SIGN SDS Data     2.5     downloaded, at release",
          "EDS   SIGN Application  2.4     not tried"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const std::string device =
            Scenario(std::string("slow") + std::to_string(&c - cases), "[all]\nresponse_ms = 5\n");
        interrupt_ = false;
        bool pressed = false;
        onOut_ = [this, &c, &pressed](const std::string& out) {
            if (!pressed && out.find(c.when) != std::string::npos) interrupt_ = pressed = true;
        };
        Result r = Ctl({"update", release_, "--yes"}, device);
        onOut_ = nullptr;
        EXPECT_EQ(r.code, 5) << r.err;
        EXPECT_NE(r.err.find("zozctl: stopped by Ctrl-C."), std::string::npos) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        auto at = std::find(lines.begin(), lines.end(), "Outcome:");
        ASSERT_NE(at, lines.end()) << r.out;
        ASSERT_GE(lines.end() - at, 3);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(at[1 + static_cast<long>(i)].substr(0, c.outcomes[i].size()), c.outcomes[i]);
        EXPECT_EQ(r.out.find("Part 2 of 2"), std::string::npos);
        EXPECT_EQ(lines.back().rfind("The car is not at release R1: ", 0), 0u) << lines.back();
        EXPECT_EQ(Has(r.out, "Download is Aborted."), &c == cases);
        EXPECT_FALSE(interrupt_) << "the flag is taken";
    }
}

// Boot software is compared but never downloaded: a boot part that differs
// stops the update before anything is sent. An interface that cannot be
// opened is exit 3.
TEST_F(UpdateTest, DifferingBootStopsThePlanAndNoInterfaceIsExitThree) {
    MakeSdsSet(StoreSet(2, "1.1"), 64, "", "QM37Boot.mot");  // one S-record file from address 0
    std::ofstream(release_) << kRelease << "[IIS1]\nBoot = 1.1\n";
    auto net = Open();
    Result r = Ctl({"update", release_, "--yes"});
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_TRUE(Has(r.out, Row("IIS1", "SIGN Boot",
                               "1.1     1.1     " + CrcText(*net->AreaCrc(1, 0x20)) +
                                   "      differs (boot is not downloaded)")))
        << r.out;
    EXPECT_NE(r.err.find("zozctl: boot software differs from the release; the ZOZ does not "
                         "download boot software, so nothing was downloaded."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.asked.empty());
    EXPECT_EQ(net->Unit(3).lastCommand, 0x07) << r.out << r.err;
    EXPECT_EQ(net->Unit(7).lastCommand, 0x07);

    Result none = Ctl({"update", release_, "--yes"}, "nonsense");
    EXPECT_EQ(none.code, 3);
    // The message first, then one line with the reason.
    EXPECT_EQ(none.err.rfind("Could not open network interface.\nzozctl: nonsense: ", 0), 0u)
        << none.err;
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 2) << none.err;
}

}  // namespace
}  // namespace ctltest
