// Each fault of a unit as the ZOZ sees it, with the seed fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "SimNet.h"

using namespace simtest;

namespace {

TEST(Faults, AbsentUnitHearsNothingAndCanComeAndGoWhileTheNetworkRuns) {
    // 276: An absent unit does not even count the request it never heard.
    SimNet sim("[SDS2]\nabsent = yes\n");
    sim.client->Send(Request(4, 0x01));
    EXPECT_TRUE(sim.Quiet());
    EXPECT_EQ(sim.net->Unit(4).requests, 0);

    sim.net->UpdateFaults(4, [](signsim::Faults& f) { f.absent = false; });
    sim.client->Send(Request(4, 0x01));
    ExpectAnswer(sim.client->Next(), 4, 4, 0x34, 0x8001, 0x02, {0});

    // It stops answering in the middle of a poll; the others go on.
    sim.net->UpdateFaults(4, [](signsim::Faults& f) { f.absent = true; });
    // Both requests go out before any answer is read; only node 7's answer arrives.
    sim.client->Send(Request(4, 0x17));
    sim.client->Send(Request(7, 0x17));
    ExpectAnswer(sim.client->Next(), 7, 7, 0x37, 0x8001, 0x18, {6, 0, 0, 0});
    EXPECT_TRUE(sim.Quiet());
}

TEST(Faults, UnitFallsSilentAfterServingSomeRequests) {
    SimNet sim("[EDS]\nsilent_after = 2\n");
    sim.client->Send(Request(7, 0x01));
    ExpectAnswer(sim.client->Next(), 7, 7, 0x37, 0x8001, 0x02, {0});
    sim.client->Send(Request(7, 0x17));
    ExpectAnswer(sim.client->Next(), 7, 7, 0x37, 0x8001, 0x18, {6, 0, 0, 0});
    // With silent_after = 2, the unit stops after serving the connect and the 0x17 request.
    sim.client->Send(Control(7, 0x06));
    sim.client->Send(Request(7, 0x03));
    sim.client->Send(Request(7, 0x03));
    EXPECT_TRUE(sim.Quiet());
    // requests counts only the two served. The two 0x03 requests count as unheard; the ACK counts
    // as neither.
    EXPECT_EQ(sim.net->Unit(7).requests, 2);
    EXPECT_EQ(sim.net->Unit(7).unheardRequests, 2) << "the ACK is no request";
}

TEST(Faults, AnswerDelayHoldsTheAnswerBack) {
    SimNet sim("[IIS2]\ndelay_ms = 300\n");
    // Timing starts before the send, so the elapsed time covers both the request and the held
    // answer.
    const auto start = std::chrono::steady_clock::now();
    sim.client->Send(Request(2, 0x01));
    auto got = sim.client->Next();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ExpectAnswer(got, 2, 2, 0x32, 0x8001, 0x02, {0});
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));  // never earlier than scheduled
}

TEST(Faults, ChannelTakesEachMessagesLengthAtItsBitRate) {
    // 8000 bit/s: one byte a millisecond. A 228-byte request and its 26-byte answer
    // cannot arrive in less than 254 ms.
    SimNet sim("[network]\nbit_rate = 8000\n");
    const Bytes text(200, 'A');
    // 28 bytes of framing around the 200 bytes of text.
    const Bytes request = Request(1, 0x15, text);
    ASSERT_EQ(request.size(), 228u);
    const auto start = std::chrono::steady_clock::now();
    sim.client->Send(request);
    auto got = sim.client->Next();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ExpectAnswer(got, 1, 1, 0x21, 0x8001, 0x16, {0});
    // 228 bytes of request plus 26 of answer at one byte per millisecond.
    EXPECT_GE(elapsed, std::chrono::milliseconds(254));
    // lastPattern holds the text the unit received, which shows the long request arrived whole.
    EXPECT_EQ(sim.net->Unit(1).lastPattern, std::string(200, 'A'));
}

TEST(Faults, NakTheNextRequestsThenServe) {
    // Each of the first two requests gets NAK 0x15 and uses up one count; the third request is
    // answered.
    SimNet sim("[IIS1]\nnak_requests = 2\n");
    for (int i = 0; i < 2; ++i) {
        sim.client->Send(Request(1, 0x03));
        ExpectControl(sim.client->Next(), 1, 0x15);
    }
    sim.client->Send(Request(1, 0x03));
    ExpectAnswer(sim.client->Next(), 1, 6, 0x21, 0x8001, 0x04, {1, 1, 2, 3});
}

// Validity of the answers to `count` connect requests, as the ZOZ would judge them.
std::vector<int> outcomes(const std::string& scenario, int count) {
    SimNet sim(scenario);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        sim.client->Send(Request(3, 0x01));
        // Waiting for idle before the non-blocking Next(0) means any answer has already arrived,
        // so a missing answer is counted as lost rather than late.
        EXPECT_TRUE(sim.net->WaitIdle(kAnswerBoundMs));
        auto m = sim.client->Next(0);
        out.push_back(!m ? 0 : FrameValid(FrameOf(*m)) ? 1 : 2);  // 0 lost, 1 good, 2 bad BCC
    }
    return out;
}

TEST(Faults, BccCorruptionAndDropsFollowTheSeed) {
    for (const char* fault : {"bcc_error_rate = 0.5", "drop_rate = 0.5"}) {
        SCOPED_TRACE(fault);
        // The two scenarios differ only in the seed.
        const std::string a = std::string("[network]\nseed = 42\n[SDS1]\n") + fault + "\n";
        const std::string b = std::string("[network]\nseed = 43\n[SDS1]\n") + fault + "\n";
        auto first = outcomes(a, 40);
        EXPECT_EQ(outcomes(a, 40), first) << "same seed, same faults";
        EXPECT_NE(outcomes(b, 40), first) << "another seed, other faults";
        // The BCC fault shows as outcome 2, the drop fault as outcome 0.
        const int bad = fault[0] == 'b' ? 2 : 0;
        const auto hits = std::count(first.begin(), first.end(), bad);
        // At rate 0.5 over 40 requests, the count must lie between 6 and 34.
        EXPECT_GT(hits, 5);
        EXPECT_LT(hits, 35);
        // Every outcome is either the fault's own kind or good: corruption never drops a frame,
        // and a drop never corrupts one.
        EXPECT_EQ(hits + std::count(first.begin(), first.end(), 1), 40);
    }
}

TEST(Faults, CorruptedFrameIsSentAgainOnNakUntilTheFaultIsOff) {
    // At rate 1, every answer is corrupted.
    SimNet sim("[SDS1]\nbcc_error_rate = 1\n");
    sim.client->Send(Request(3, 0x05));
    auto bad = sim.client->Next();
    ASSERT_TRUE(bad);
    EXPECT_FALSE(FrameValid(FrameOf(*bad)));
    // A NAK asks for the answer again, and it comes back corrupted while the rate is 1.
    sim.client->Send(Control(3, 0x15));
    bad = sim.client->Next();
    ASSERT_TRUE(bad);
    EXPECT_FALSE(FrameValid(FrameOf(*bad)));

    sim.net->UpdateFaults(3, [](signsim::Faults& f) { f.bccErrorRate = 0; });
    // After the rate is set to 0, the same NAK brings a valid copy of the 0x05 answer.
    sim.client->Send(Control(3, 0x15));
    ExpectAnswer(sim.client->Next(), 3, 6, 0x23, 0x8001, 0x06, {1, 6, 2, 4, 3, 0});
}

TEST(Faults, LostAckIsRepairedByTheRepeatedAck) {
    SimNet sim("[EDS]\nhistory_count = 20\nlose_acks = 1\n");
    sim.client->Send(Request(7, 0x19));
    auto first = sim.client->Next();
    ASSERT_TRUE(first);
    // Byte 5 is the low byte of the block number, block 1 here.
    EXPECT_EQ(FrameOf(*first)[5], 0x01);
    sim.client->Send(Control(7, 0x06));  // lost on the way
    EXPECT_TRUE(sim.Quiet());
    sim.client->Send(Control(7, 0x06));  // the ZOZ's resend repeats its ACK
    auto second = sim.client->Next();
    ASSERT_TRUE(second);
    Bytes f = FrameOf(*second);
    // Block 2, carrying the last-block flag 0x8000.
    EXPECT_EQ(f[4] << 8 | f[5], 0x8002);
    // LEN (bytes 1 and 2) is 13 plus 14 per record, so this block holds 6 records.
    EXPECT_EQ(f[1] << 8 | f[2], 13 + 6 * 14);
}

TEST(Faults, OversizeFrameAndStrayByteComeBeforeTheRealAnswer) {
    struct Row {
        const char* scenario;
        uint8_t byte17;
        int len;  // LEN field of the junk frame, -1 for a lone control byte
    } rows[] = {
        {"oversize_len = 501\noversize_count = 1", 0x02, 501},
        {"oversize_len = 600", 0x02, 600},
        {"stray_byte = 0x07\nstray_count = 1", 0x07, -1},
    };
    // Each row gets a fresh network, so counts used up in one row do not carry over.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scenario);
        SimNet sim(std::string("[IIS2]\n") + r.scenario + "\n");
        sim.client->Send(Request(2, 0x01));
        auto junk = sim.client->Next();
        ASSERT_TRUE(junk);
        // Byte 0 of the junk message is 0x18. Byte 17 is 0x02 for a junk frame and the stray value
        // for a lone byte.
        EXPECT_EQ((*junk)[0], 0x18);
        EXPECT_EQ((*junk)[17], r.byte17);
        if (r.len > 0) {
            // Bytes 18 and 19 carry the junk frame's LEN, 501 or 600, both above the 500 the
            // scenario parser refuses.
            EXPECT_EQ((*junk)[18] << 8 | (*junk)[19], r.len);
        }
        ExpectAnswer(sim.client->Next(), 2, 2, 0x32, 0x8001, 0x02, {0});
        // Once more: a count of 1 is used up, no count means every answer.
        sim.client->Send(Request(2, 0x01));
        auto next = sim.client->Next();
        ASSERT_TRUE(next);
        // With a count of 1, the second answer is the real one, valid with LEN low byte 4. With no
        // count (LEN 600), junk comes first again and the check expects false.
        EXPECT_EQ(FrameValid(FrameOf(*next)) && (*next)[19] == 4, r.len != 600);
    }
}

TEST(Faults, ForeignEmNamesAnotherUnit) {
    // Under foreign_em = 2 with a count of 1, node 1's first answer shows node 2's EM 0x32, and
    // its next shows its own 0x31.
    SimNet sim("[IIS1]\nforeign_em = 2\nforeign_em_count = 1\n");
    sim.client->Send(Request(1, 0x01));
    ExpectAnswer(sim.client->Next(), 1, 1, 0x32, 0x8001, 0x02, {0});
    sim.client->Send(Request(1, 0x01));
    ExpectAnswer(sim.client->Next(), 1, 1, 0x31, 0x8001, 0x02, {0});
    // A count of -1 keeps the fault on for every answer: the 0x03 answer's EM becomes node 7's
    // 0x27 instead of 0x21.
    sim.net->UpdateFaults(1, [](signsim::Faults& f) {
        f.foreignNode = 7;
        f.foreignCount = -1;
    });
    sim.client->Send(Request(1, 0x03));
    ExpectAnswer(sim.client->Next(), 1, 6, 0x27, 0x8001, 0x04, {1, 1, 2, 3});
}

// The faults of a network that delivers late, twice or from elsewhere, each
// as its scenario key names it: the frames arrive as a ZOZ would see them.
TEST(Faults, LateDoubledAndStrangersFrames) {
    {
        // Held back: the answer comes only after the hold, once.
        SimNet sim("[IIS2]\nhold_ms = 400\nhold_count = 1\n");
        const auto start = std::chrono::steady_clock::now();
        sim.client->Send(Request(2, 0x01));
        auto got = sim.client->Next();
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
        ExpectAnswer(got, 2, 2, 0x32, 0x8001, 0x02, {0});
        sim.client->Send(Request(2, 0x01));
        ExpectAnswer(sim.client->Next(), 2, 2, 0x32, 0x8001, 0x02, {0});
        // Quiet shows the held answer was sent only once.
        EXPECT_TRUE(sim.Quiet());
    }
    {
        // Doubled: two identical frames for one request, then one again.
        SimNet sim("[SDS1]\nduplicate_count = 1\n");
        sim.client->Send(Request(3, 0x17));
        ExpectAnswer(sim.client->Next(), 3, 3, 0x33, 0x8001, 0x18, {4, 0, 0, 0});
        // A second identical frame for the same request; the count of 1 is then used up.
        ExpectAnswer(sim.client->Next(), 3, 3, 0x33, 0x8001, 0x18, {4, 0, 0, 0});
        sim.client->Send(Request(3, 0x17));
        ExpectAnswer(sim.client->Next(), 3, 3, 0x33, 0x8001, 0x18, {4, 0, 0, 0});
        EXPECT_TRUE(sim.Quiet());
    }
    {
        // A stranger: the same frame as EDS's (message code, NODE, EM) first.
        SimNet sim("[IIS1]\nstranger = 7\nstranger_count = 1\n");
        sim.client->Send(Request(1, 0x01));
        // EDS's frame (node 7, EM 0x37) arrives before IIS1's own answer.
        ExpectAnswer(sim.client->Next(), 7, 7, 0x37, 0x8001, 0x02, {0});
        ExpectAnswer(sim.client->Next(), 1, 1, 0x31, 0x8001, 0x02, {0});
        EXPECT_TRUE(sim.Quiet());
    }
}

TEST(Faults, CrcAnswerForAnotherSelectorGoesFirst) {
    SimNet sim("[EDS]\ncrc_other_selector = 0x20\ncrc_other_count = 1\n");
    // Builds the expected 0x08 answer data: the selector, two zero bytes, then the simulated
    // unit's CRC for that selector as four hex digits.
    auto text = [&](uint8_t sel) {
        char t[8];
        std::snprintf(t, sizeof t, "%04X", static_cast<unsigned>(*sim.net->AreaCrc(7, sel)));
        return Bytes{sel, 0, 0, uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2]), uint8_t(t[3])};
    };
    sim.client->Send(Request(7, 0x07, {0x40}));
    // Asked for selector 0x40, the unit first sends the answer for 0x20.
    ExpectAnswer(sim.client->Next(), 7, 7, 0x27, 0x8001, 0x08, text(0x20));
    ExpectAnswer(sim.client->Next(), 7, 7, 0x27, 0x8001, 0x08, text(0x40));
    // With the count used up, only the 0x40 answer comes.
    sim.client->Send(Request(7, 0x07, {0x40}));
    ExpectAnswer(sim.client->Next(), 7, 7, 0x27, 0x8001, 0x08, text(0x40));
    EXPECT_TRUE(sim.Quiet());
}

TEST(Faults, LogBlockOneSentTwice) {
    // 30 log entries; repeat_first_block = 1 makes block 1 go out twice.
    SimNet sim("[IIS1]\nhistory_count = 30\nrepeat_first_block = 1\n");
    sim.client->Send(Request(1, 0x19));
    std::vector<uint16_t> blocks;
    for (int i = 0; i < 2; ++i) {
        auto m = sim.client->Next();
        ASSERT_TRUE(m);
        const Bytes f = FrameOf(*m);
        blocks.push_back(static_cast<uint16_t>(f[4] << 8 | f[5]));
    }
    EXPECT_EQ(blocks, (std::vector<uint16_t>{0x0001, 0x0001}));
    // historyFramesSent counts every frame sent, the repeat included.
    EXPECT_EQ(sim.net->Unit(1).historyFramesSent, 2);
    EXPECT_TRUE(sim.Quiet());
    // The unit missed the first ACK: only the second brings block 2.
    sim.client->Send(Control(1, 0x06));
    EXPECT_TRUE(sim.Quiet());
    sim.client->Send(Control(1, 0x06));
    auto b2 = sim.client->Next();
    ASSERT_TRUE(b2);
    EXPECT_EQ(FrameOf(*b2)[5], 0x02);
    EXPECT_EQ(sim.net->Unit(1).historyFramesSent, 3);
    // Used up: the next log starts with one block 1.
    sim.client->Send(Request(1, 0x19));
    ASSERT_TRUE(sim.client->Next());
    EXPECT_TRUE(sim.Quiet());
    // Three frames before, plus the new log's first frame.
    EXPECT_EQ(sim.net->Unit(1).historyFramesSent, 4);
}

TEST(Faults, SelfTestAbortStopsTheTestWithoutAnswer) {
    // The self test would run 60 s, longer than any wait in this test.
    SimNet sim("[SDS2]\nself_test_ms = 60000\n");
    sim.client->Send(Request(4, 0x11, {0x80}));
    // Up to 2000 polls of 5 ms (10 s) for the test to start.
    for (int i = 0; i < 2000 && !sim.net->Unit(4).selfTestRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // poll interval
    ASSERT_TRUE(sim.net->Unit(4).selfTestRunning);
    // 0x40 aborts the running test; neither the abort nor the test is answered.
    sim.client->Send(Request(4, 0x11, {0x40}));
    EXPECT_TRUE(sim.net->WaitIdle(kAnswerBoundMs)) << "the test's own timer is cancelled";
    EXPECT_TRUE(sim.client->Empty());
    EXPECT_FALSE(sim.net->Unit(4).selfTestRunning);
    EXPECT_EQ(sim.net->Unit(4).selfTestsAborted, 1);
}

TEST(Faults, MalformedInputIsIgnoredAndTheUnitsKeepAnswering) {
    SimNet sim("");
    uint64_t state = 7;
    auto next = [&] {
        // A fixed-seed 64-bit linear congruential step; each call returns the top byte of the new
        // state, so the junk is the same on every run.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint8_t(state >> 56);
    };
    for (int i = 0; i < 500; ++i) {
        // Lengths of 0 to 39 bytes, with 200 added on every third message (i % 3 == 0), which
        // gives 200 to 239.
        Bytes junk(next() % 40 + (i % 3 ? 0 : 200));
        for (auto& b : junk)
            b = next();
        // Odd messages longer than 18 bytes get 0x14 at byte 0, one of the five node numbers at
        // byte 6 (cycled by i % 5) and 1 at byte 9.
        if (i % 2 && junk.size() > 18) {
            junk[0] = 0x14;  // looks like an application message to a real unit
            junk[6] = static_cast<uint8_t>(std::array<int, 5>{1, 2, 3, 4, 7}[size_t(i % 5)]);
            junk[9] = 1;
        }
        // ldv_write puts the raw bytes on the channel without the framing Request adds.
        ASSERT_EQ(ldv_write(sim.client->handle, junk.data(), uint16_t(junk.size())), LDV_OK);
    }
    ASSERT_TRUE(sim.net->WaitIdle(kAnswerBoundMs));
    // Drains whatever answers the junk produced.
    while (sim.client->Next(0)) {
    }
    sim.net->Reset();  // junk may have switched modes (visual test, downloads)
    // Every unit answers a connect, each with EM 0x30 + node.
    for (int node : {1, 2, 3, 4, 7}) {
        sim.client->Send(Request(node, 0x01));
        ExpectAnswer(sim.client->Next(), node, uint8_t(node), uint8_t(0x30 + node), 0x8001, 0x02,
                     {0});
    }
}

}  // namespace
