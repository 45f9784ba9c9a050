// The training scenarios shipped with the package (dist/scenarios): each file
// loads, sets the fault it promises on the unit it names and leaves the other
// units healthy, and a simulated network made from it really misbehaves that
// way on the wire.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "SimNet.h"
#include "logs/LogData.h"
#include "signsim/Scenario.h"

using namespace simtest;
namespace fs = std::filesystem;

namespace {

const fs::path kScenarioDir = ZOZ_SCENARIO_DIR;

struct Shipped {
    const char* file;
    int node;  // the unit that shows the fault
    std::function<void(const signsim::UnitConfig&)> promised;
    std::function<void(SimNet&)> effect;
};

void PrintTo(const Shipped& s, std::ostream* os) { *os << s.file; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// No fault at all: what a unit of the default network shows.
void ExpectHealthy(const signsim::UnitConfig& u) {
    SCOPED_TRACE("unit " + std::to_string(u.node));
    const signsim::Scenario defaults = signsim::Scenario::Default();
    const signsim::UnitConfig& d = defaults.Unit(u.node);
    const signsim::Faults& f = u.faults;
    EXPECT_FALSE(f.absent);
    EXPECT_EQ(f.delayMs, 0u);
    EXPECT_EQ(f.nakRequests, 0);
    EXPECT_EQ(f.bccErrorRate, 0.0);
    EXPECT_EQ(f.dropRate, 0.0);
    EXPECT_EQ(f.loseAcks, 0);
    EXPECT_EQ(f.oversizeCount, 0);
    EXPECT_EQ(f.strayCount, 0);
    EXPECT_EQ(f.foreignCount, 0);
    EXPECT_EQ(f.stallAfterBlock, 0);
    EXPECT_FALSE(f.noFinalStatus);
    EXPECT_EQ(u.selfTestResult, d.selfTestResult);
    EXPECT_EQ(u.history.size(), d.history.size());
}

// A connect request to `node` and its answer frame.
void ExpectConnects(SimNet& sim, int node) {
    sim.client->Send(Request(node, 0x01));
    auto m = sim.client->NextIncoming();
    ASSERT_TRUE(m) << "no answer from node " << node;
    EXPECT_EQ((*m)[6], node);
    Bytes f = FrameOf(*m);
    ASSERT_TRUE(FrameValid(f));
    EXPECT_EQ(f[8], 0x02);
}

// The self-test answer's result bits (after 16 bytes and the equipment code).
int SelfTestResult(SimNet& sim, int node) {
    sim.client->Send(Request(node, 0x11, {0x80}));
    auto m = sim.client->NextIncoming();
    if (!m) return -1;
    Bytes f = FrameOf(*m);
    if (!FrameValid(f) || f[8] != 0x12 || f.size() < 9 + 18) return -1;
    return f[9 + 17];
}

Bytes Info(uint32_t total, uint32_t address) {
    return {uint8_t(total >> 24),  uint8_t(total >> 16),   uint8_t(total >> 8),
            uint8_t(total),        uint8_t(address >> 24), uint8_t(address >> 16),
            uint8_t(address >> 8), uint8_t(address)};
}

const Shipped kShipped[] = {
    {"unit-absent.ini", 4,
     [](const signsim::UnitConfig& u) { EXPECT_TRUE(u.faults.absent); },
     [](SimNet& sim) {
         // Asked again and again, SDS2 never answers; its neighbour does.
         for (int i = 0; i < 3; ++i)
             sim.client->Send(Request(4, 0x01));
         ExpectConnects(sim, 3);
         EXPECT_TRUE(sim.Quiet()) << "the absent unit answered";
     }},
    {"selftest-fails.ini", 2,
     [](const signsim::UnitConfig& u) { EXPECT_EQ(u.selfTestResult, 0x02); },
     [](SimNet& sim) {
         EXPECT_EQ(SelfTestResult(sim, 2), 0x02) << "item 2 (SRAM) fails";
         EXPECT_EQ(SelfTestResult(sim, 1), 0x00) << "IIS1 passes";
     }},
    {"log-overflow.ini", 7,
     [](const signsim::UnitConfig& u) {
         EXPECT_GT(u.history.size(), size_t(ZOZ::Logs::MaxLogCount[static_cast<int>(
                                         ZOZ::Logs::LogType::HistoricalData)]));
     },
     [](SimNet& sim) {
         sim.client->Send(Request(7, 0x19));
         size_t records = 0, announced = 0;
         for (int block = 1; block < 100; ++block) {
             auto m = sim.client->NextIncoming();
             ASSERT_TRUE(m) << "frame " << block << " missing";
             Bytes f = FrameOf(*m);
             ASSERT_TRUE(FrameValid(f));
             ASSERT_EQ(f[8], 0x1A);
             announced = size_t(f[9]) << 8 | f[10];
             records += ((size_t(f[1]) << 8 | f[2]) - 13) / 14;
             sim.client->Send(Control(7, 0x06));
             if (f[4] & 0x80) break;
         }
         EXPECT_EQ(announced, 130u);
         EXPECT_EQ(records, 130u) << "every entry is sent, beyond what a log keeps";
         EXPECT_TRUE(sim.Quiet());
     }},
    {"download-stalls.ini", 3,
     [](const signsim::UnitConfig& u) { EXPECT_EQ(u.faults.stallAfterBlock, 40); },
     [](SimNet& sim) {
         Client& c = *sim.client;
         const int blocks = 60;
         c.Send(Request(3, 0x09));
         ExpectControl(c.Next(), 3, 0x06);
         c.Send(Request(3, 0x0B, Info(blocks * 217, 0x480000)));
         ExpectControl(c.Next(), 3, 0x06);
         const Bytes data(217, 0x5A);
         for (int n = 1; n <= 40; ++n) {
             c.Send(Request(3, 0x0D, data, uint16_t(n)));
             auto ack = c.Next();
             ASSERT_TRUE(ack && (*ack)[17] == 0x06) << "block " << n << " not acknowledged";
         }
         // Block 41, and the ZOZ's repeats of it, get nothing back.
         for (int repeat = 0; repeat < 3; ++repeat)
             c.Send(Request(3, 0x0D, data, 41));
         EXPECT_TRUE(sim.Quiet()) << "the unit answered after the stall";
     }},
    {"unit-rejects.ini", 1,
     [](const signsim::UnitConfig& u) { EXPECT_EQ(u.faults.nakRequests, -1); },
     [](SimNet& sim) {
         // Every request, every time, whatever it asks.
         for (uint8_t com : {0x01, 0x01, 0x03, 0x17, 0x19, 0x01}) {
             sim.client->Send(Request(1, com));
             ExpectControl(sim.client->NextIncoming(), 1, 0x15);
         }
         ExpectConnects(sim, 2);
     }},
};

class ShippedScenario : public testing::TestWithParam<Shipped> {};

TEST_P(ShippedScenario, LoadsAndSetsItsFaultOnItsUnitOnly) {
    const Shipped& s = GetParam();
    std::string error;
    auto sc = signsim::LoadScenarioFile((kScenarioDir / s.file).string(), &error);
    ASSERT_TRUE(sc) << error;
    s.promised(sc->Unit(s.node));
    for (const signsim::UnitConfig& u : sc->units)
        if (u.node != s.node) ExpectHealthy(u);
}

TEST_P(ShippedScenario, UnitMisbehavesOnTheWire) {
    const Shipped& s = GetParam();
    // Instant channel and quick self tests; the file's own settings follow.
    SimNet sim("[all]\nself_test_ms = 0\n" + ReadText(kScenarioDir / s.file));
    s.effect(sim);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedScenario, testing::ValuesIn(kShipped),
                         [](const testing::TestParamInfo<Shipped>& param) {
                             std::string name = fs::path(param.param.file).stem().string();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A scenario added to the folder without a row here would ship untested.
TEST(ShippedScenarios, EveryFileInTheFolderHasARow) {
    std::set<std::string> files, rows;
    for (const auto& entry : fs::directory_iterator(kScenarioDir))
        if (entry.path().extension() == ".ini") files.insert(entry.path().filename().string());
    for (const Shipped& s : kShipped)
        rows.insert(s.file);
    EXPECT_EQ(files, rows);
}

}  // namespace
