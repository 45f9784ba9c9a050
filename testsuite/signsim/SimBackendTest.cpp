// The units' answers through the in-process "SIM" device, checked byte by byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "SimClient.h"
#include "signsim/SimBackends.h"

using namespace simtest;

namespace {

struct DefaultUnit {
    int node;
    uint8_t appMajor, appMinor, unitId;
};
// The default scenario: five healthy units (see signsim/README.md).
const DefaultUnit kUnits[] = {
    {1, 2, 3, 1}, {2, 2, 3, 5}, {3, 2, 3, 4}, {4, 2, 2, 2}, {7, 1, 8, 6},
};

class SimBackend : public ::testing::Test {
protected:
    // RegisterLdvBackends has to run before the "SIM" device is opened. LastOpenedNetwork is read
    // only after the Client has opened it, so it returns that device's network. Reset runs before
    // every test, so counts checked later, such as selfTestsStarted == 1, reflect only this test's
    // requests.
    void SetUp() override {
        signsim::RegisterLdvBackends();
        client = std::make_unique<Client>("SIM");
        ASSERT_TRUE(client->ok);
        net = signsim::LastOpenedNetwork();
        ASSERT_TRUE(net);
        net->Reset();
    }
    std::unique_ptr<Client> client;
    std::shared_ptr<signsim::Network> net;
};

// answerCom is the answer's message code, and the frame's byte 7 must equal emBase plus the node:
// connect to node 4 expects 0x34, a version request to node 4 expects 0x24. An empty expect means
// the unit replies with the bare 0x06 control byte instead of an answer frame.
struct Case {
    const char* name;
    uint8_t com;
    Bytes data;
    uint8_t answerCom;
    bool nodeSix;    // version answers carry 6 in NODE
    uint8_t emBase;  // 0x30 for connect and I/O status
    std::function<Bytes(const DefaultUnit&)> expect;
};

TEST_F(SimBackend, EveryCommandToEveryUnitAnswersInTheUnitsLayout) {
    const Case cases[] = {
        {"connect", 0x01, {}, 0x02, false, 0x30, [](auto&) { return Bytes{0x00}; }},
        {"software versions",
         0x03,
         {},
         0x04,
         true,
         0x20,
         [](const DefaultUnit& u) {
             return Bytes{1, 1, u.appMajor, u.appMinor};
         }},
        {"data versions",
         0x05,
         {},
         0x06,
         true,
         0x20,
         [](auto&) { return Bytes{1, 6, 2, 4, 3, 0}; }},
        {"I/O status",
         0x17,
         {},
         0x18,
         false,
         0x30,
         [](const DefaultUnit& u) {
             return Bytes{u.unitId, 0, 0, 0};
         }},
        {"visual start",
         0x13,
         {0x80, 0, 1, 30},
         0x14,
         false,
         0x20,
         [](auto&) { return Bytes{0x80}; }},
        {"visual stop",
         0x13,
         {0x40, 0, 0, 0},
         0x14,
         false,
         0x20,
         [](auto&) { return Bytes{0x40}; }},
        {"pattern",
         0x15,
         {'H', 'E', 'L', 'L', 'O'},
         0x16,
         false,
         0x20,
         [](auto&) { return Bytes{0}; }},
        {"download final ack", 0x1B, {}, 0, false, 0, nullptr},
    };
    // Each unit gets every case in the listed order, so visual stop follows visual start and the
    // pattern is sent; that is why the unit state read afterwards must hold "HELLO" and no running
    // visual test.
    for (const DefaultUnit& u : kUnits) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " to node " + std::to_string(u.node));
            client->Send(Request(u.node, c.com, c.data));
            auto got = client->Next();
            if (!c.expect) {
                ExpectControl(got, u.node, 0x06);
                continue;
            }
            // Worked example: software versions to node 7 expect NODE 6, byte 7 0x27, block
            // 0x8001, COM 0x04 and data {1, 1, 1, 8}; the same request to node 2 expects data {1,
            // 1, 2, 3}.
            ExpectAnswer(got, u.node, c.nodeSix ? 6 : u.node, uint8_t(c.emBase + u.node), 0x8001,
                         c.answerCom, c.expect(u));
        }
        signsim::UnitState st = net->Unit(u.node);
        EXPECT_EQ(st.lastPattern, "HELLO");
        EXPECT_FALSE(st.visualTestRunning);
    }
}

TEST_F(SimBackend, CrcAnswerCarriesTheAreaCrcAsFourUpperCaseHexCharacters) {
    const uint8_t selectors[] = {0x01, 0x20, 0x80, 0x60, 0x40};
    // Every unit works on its CRCs at the same time; answers come in any order.
    for (const DefaultUnit& u : kUnits)
        for (uint8_t selector : selectors)
            client->Send(Request(u.node, 0x07, {selector}));
    // Answers are keyed by message byte 6, the node, and byte 26, the first data byte of the frame
    // that starts at byte 17, which echoes the selector. A missing answer leaves an empty entry
    // that fails ExpectAnswer's size check.
    std::map<std::pair<int, int>, Bytes> answers;
    for (size_t i = 0; i < std::size(kUnits) * std::size(selectors); ++i) {
        auto m = client->Next();
        ASSERT_TRUE(m);
        // 27 bytes is the least that still contains byte 26.
        ASSERT_GE(m->size(), 27u);
        answers[{(*m)[6], (*m)[26]}] = *m;
    }
    for (const DefaultUnit& u : kUnits) {
        for (uint8_t selector : selectors) {
            SCOPED_TRACE("node " + std::to_string(u.node) + " selector " +
                         std::to_string(selector));
            auto crc = net->AreaCrc(u.node, selector);
            ASSERT_TRUE(crc);
            // "%04X" fills four characters plus the terminator. A CRC of 0x1A2F gives data
            // {selector, 0, 0, '1', 'A', '2', 'F'}, and a small CRC keeps its leading '0'
            // characters.
            char text[5];
            std::snprintf(text, sizeof text, "%04X", *crc);
            ExpectAnswer(answers[{u.node, selector}], u.node, u.node, uint8_t(0x20 + u.node),
                         0x8001, 0x08,
                         {selector, 0, 0, uint8_t(text[0]), uint8_t(text[1]), uint8_t(text[2]),
                          uint8_t(text[3])});
        }
    }
    client->Send(Request(1, 0x07, {0x33}));  // no such area
    // The refusal is the bare 0x15 control byte, not an answer frame with COM 0x08.
    ExpectControl(client->Next(), 1, 0x15);
}

TEST_F(SimBackend, SelfTestAnswersAfterTheTestWithEquipmentCodeAndResult) {
    // All five at once: each unit runs its own test.
    for (const DefaultUnit& u : kUnits)
        client->Send(Request(u.node, 0x11, {0x80}));
    // Answers are sorted by node because the five self-tests finish in any order.
    std::map<int, Bytes> answers;
    for (size_t i = 0; i < std::size(kUnits); ++i) {
        auto m = client->Next();
        ASSERT_TRUE(m);
        answers[(*m)[6]] = *m;
    }
    for (const DefaultUnit& u : kUnits) {
        SCOPED_TRACE(u.node);
        // The expected 18 data bytes echo 0x80 first, carry the node number at position 16 as the
        // equipment code, and are zero everywhere else.
        Bytes data(18, 0);
        data[0] = 0x80;
        data[16] = uint8_t(u.node);
        ExpectAnswer(answers[u.node], u.node, u.node, uint8_t(0x20 + u.node), 0x8001, 0x12, data);
        EXPECT_EQ(net->Unit(u.node).selfTestsStarted, 1);
    }
}

TEST_F(SimBackend, HistoricalLogComesInFramesOfFourteenEachAfterTheAck) {
    for (const DefaultUnit& u : kUnits) {
        SCOPED_TRACE(u.node);
        client->Send(Request(u.node, 0x19));
        size_t records = 0;
        size_t announced = 0;
        for (int block = 1;; ++block) {
            auto m = client->Next();
            ASSERT_TRUE(m);
            Bytes f = FrameOf(*m);
            ASSERT_TRUE(FrameValid(f));
            // LEN counts 3 bytes, the 2 count bytes, 8 more header bytes and 14 per record, so len
            // = 13 + 14n. For example, 24 records arrive as frames of 14 and 10 with block words
            // 0x0001 and 0x8002.
            const size_t len = size_t(f[1]) << 8 | f[2];
            // The low 15 bits of the block word count frames from 1, and the top bit marks the
            // last frame.
            const uint16_t blk = uint16_t(f[4] << 8 | f[5]);
            EXPECT_EQ(blk & 0x7FFF, block);
            EXPECT_EQ(f[6], u.node);
            EXPECT_EQ(f[7], 0x20 + u.node);
            EXPECT_EQ(f[8], 0x1A);
            EXPECT_EQ(f[18], u.node) << "equipment code";
            // Every frame repeats the announced total; the value from the last frame is the one
            // compared with the summed records.
            announced = size_t(f[9]) << 8 | f[10];
            ASSERT_EQ((len - 13) % 14, 0u);
            const size_t n = (len - 13) / 14;
            EXPECT_LE(n, 14u);
            for (size_t r = 0; r < n; ++r) {
                // Records start right after the header at frame byte 19. The checks cover bytes
                // 0-1 as a big-endian value of at least 2023, byte 2 in 1..12, byte 3 in 1..31 and
                // byte 7 equal to 1 or 2.
                const uint8_t* rec = f.data() + 19 + r * 14;
                EXPECT_GE(rec[0] << 8 | rec[1], 2023);
                EXPECT_TRUE(rec[2] >= 1 && rec[2] <= 12);
                EXPECT_TRUE(rec[3] >= 1 && rec[3] <= 31);
                EXPECT_TRUE(rec[7] == 1 || rec[7] == 2);
            }
            records += n;
            // Nothing more comes until the ZOZ acknowledges.
            ASSERT_TRUE(net->WaitIdle(kAnswerBoundMs));
            EXPECT_TRUE(client->Empty());
            // The ACK is sent after the last frame too, and the loop ends only after it; every
            // frame before the last must be full.
            client->Send(Control(u.node, 0x06));
            if (blk & 0x8000) break;
            EXPECT_EQ(n, 14u) << "only the last frame may be short";
        }
        EXPECT_EQ(records, announced);
        EXPECT_GE(records, 24u) << "a few dozen entries by default";
        ASSERT_TRUE(net->WaitIdle(kAnswerBoundMs));
        EXPECT_TRUE(client->Empty()) << "the ACK of the last frame gets no answer";
    }
}

TEST_F(SimBackend, NakBringsTheSameFrameAgainAndBadRequestsAreRefused) {
    client->Send(Request(3, 0x19));
    auto first = client->Next();
    ASSERT_TRUE(first);
    client->Send(Control(3, 0x15));
    auto again = client->Next();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);

    Bytes corrupt = Request(3, 0x01);
    // XOR-ing the last byte with 0xFF spoils only the BCC and leaves every other byte as built.
    corrupt.back() ^= 0xFF;  // BCC
    client->Send(corrupt);
    ExpectControl(client->Next(), 3, 0x15);

    client->Send(Request(3, 0x2F));  // no such command
    ExpectControl(client->Next(), 3, 0x15);

    // A frame whose LEN runs past the message.
    Bytes truncated = Request(3, 0x01);
    // Message byte 19 is the low LEN byte of the frame starting at byte 17, so LEN now claims 0x40
    // = 64 bytes while the frame holds 11.
    truncated[19] = 0x40;
    client->Send(truncated);
    ExpectControl(client->Next(), 3, 0x15);
}

TEST_F(SimBackend, InterfaceCommandsGetALocalResponseThatIsNoIncomingMessage) {
    Bytes update = {0x22, 0x1F, 0x61, 0x00, 0x11, 0, 0, 0,    0,    0,    0, 0, 0, 0, 0, 0, 0x63,
                    0x00, 0,    0,    0,    0,    0, 0, 0x01, 0x9F, 0x01, 0, 0, 0, 0, 0, 0};
    Bytes mode = {0x22, 0x11, 0x61, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x6C, 0x03, 0x04};
    for (const Bytes& cmd : {update, mode}) {
        client->Send(cmd);
        auto rsp = client->Next();
        ASSERT_TRUE(rsp);
        EXPECT_NE((*rsp)[0], 0x18);
        EXPECT_EQ((*rsp)[0], 0x16);
        // The local response starts with 0x16 rather than 0x18. Its byte 16 keeps the command's
        // low five bits with 0x20 set: 0x63 gives 0x23, and 0x6C gives 0x2C.
        EXPECT_EQ((*rsp)[16], (cmd[16] & 0x1F) | 0x20) << "success code of the command";
    }
}

TEST_F(SimBackend, VersionBytesCanBeCharacters) {
    std::string error;
    // Only the [IIS1] section is given, and it answers as node 1. Its app_version "3.A" comes back
    // as the characters '3' and 'A', and the two leading version bytes become '1' '1' as well.
    auto sc = signsim::ParseScenario("[IIS1]\nversion_chars = yes\napp_version = 3.A\n",
                                     "chars.ini", &error);
    ASSERT_TRUE(sc) << error;
    // The network gets a name of its own and a separate Client, so the fixture's "SIM" device is
    // untouched; the name is unregistered at the end.
    signsim::RegisterNetwork("SIMTEST-CHARS", std::make_shared<signsim::Network>(*sc));
    Client c("SIMTEST-CHARS");
    ASSERT_TRUE(c.ok);
    c.Send(Request(1, 0x03));
    ExpectAnswer(c.Next(), 1, 6, 0x21, 0x8001, 0x04, {'1', '1', '3', 'A'});
    c.Send(Request(2, 0x03));  // a unit without the setting sends values
    ExpectAnswer(c.Next(), 2, 6, 0x22, 0x8001, 0x04, {1, 1, 2, 3});
    signsim::UnregisterNetwork("SIMTEST-CHARS");
}

}  // namespace
