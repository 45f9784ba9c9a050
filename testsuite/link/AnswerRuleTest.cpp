// Only the answer to the running request is taken: another unit's frame, an
// answer to another command or another CRC area, a block of an earlier
// answer or a block sent again never reach the screens as the answer.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "LinkFixture.h"
#include "link/AnswerRule.h"
#include "link/Frame.h"

using namespace linktest;
using testsupport::ControlOf;
using testsupport::IncomingFrameMsg;
using testsupport::UnitFrame;
using testsupport::UnitFrameMsg;
using testsupport::WithFrameByte;

namespace {

// Frame bytes of the unit `node` with EM `em` instead of its own.
Bytes FrameWithEm(uint8_t node, uint16_t block, uint8_t com, const Bytes& data, uint8_t em) {
    return WithFrameByte(UnitFrame(node, block, com, data), FRM_EM, em);
}

TEST(AnswerRule, TellsTheAnswerFromEveryOtherFrame) {
    const Bytes sel20{0x20}, sel80{0x80};
    struct Case {
        const char* name;
        int32_t cnct, ptn;
        Bytes requestData;
        Bytes frame;
        tANSWER_CHECK expected;
    } cases[] = {
        {"connect answer, EM 0x30 + node", 1, PTN_CONNECT, {}, FrameWithEm(1, 0x8001, 0x02, {0}, 0x31),
         tANSWER_CHECK::Answer},
        {"connect answer naming no unit counts for the unit asked", 4, PTN_CONNECT, {},
         FrameWithEm(4, 0x8001, 0x02, {0}, 0x35), tANSWER_CHECK::Answer},
        {"connect answer of another unit", 1, PTN_CONNECT, {}, FrameWithEm(2, 0x8001, 0x02, {0}, 0x32),
         tANSWER_CHECK::OtherUnit},
        {"log answer with another unit's message code as EM", 1, PTN_HIST_DATA, {},
         UnitFrame(7, 0x8001, 0x1A), tANSWER_CHECK::OtherUnit},
        {"answer to another command", 1, PTN_CONNECT, {}, UnitFrame(1, 0x8001, 0x1A),
         tANSWER_CHECK::OtherCommand},
        {"the request's own code echoed", 1, PTN_CONNECT, {}, UnitFrame(1, 0x8001, 0x01),
         tANSWER_CHECK::OtherCommand},
        {"version answer whose NODE is another unit's number", 1, PTN_SOFT_VER, {},
         WithFrameByte(UnitFrame(1, 0x8001, 0x04, {1, 2, 3, 4}), FRM_NODE, 4),
         tANSWER_CHECK::Answer},
        {"CRC answer for the selector asked", 3, PTN_CRC_CHECK, sel20,
         UnitFrame(3, 0x8001, 0x08, {0x20, 0, 0, '1', '2', '3', '4'}), tANSWER_CHECK::Answer},
        {"CRC answer for another selector", 3, PTN_CRC_CHECK, sel80,
         UnitFrame(3, 0x8001, 0x08, {0x20, 0, 0, '1', '2', '3', '4'}),
         tANSWER_CHECK::OtherSelector},
        {"CRC answer without its data", 3, PTN_CRC_CHECK, sel20, UnitFrame(3, 0x8001, 0x08),
         tANSWER_CHECK::OtherSelector},
        {"download status frame", 7, PTN_DOWN_DATA, {}, UnitFrame(7, 0x8001, 0x0E, {1}),
         tANSWER_CHECK::Answer},
        {"frame without a command code", 1, PTN_CONNECT, {},
         [] {
             Bytes f{0x02, 0x00, 0x02, 0x80, 0x80, 0x01, 0x01, 0x21, 0x03, 0x00};
             return WithFrameByte(f, 8, 0x03);
         }(),
         tANSWER_CHECK::NoCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _tCOM_REQUEST_PARAM req = MakeRequest(c.cnct, c.ptn, 2, c.requestData);
        EXPECT_EQ(zCheckAnswer(req, c.frame.data(), static_cast<int32_t>(c.frame.size())),
                  c.expected);
    }
}

using AnswerLink = LinkFixture;

// While the unit asked is still working, other frames come in first: each
// is passed over without ACK or NAK, and the real answer that follows is the
// one delivered. With nothing but such frames the exchange ends as a silent
// unit's does, the request written twice.
TEST_F(AnswerLink, FramesThatAreNotTheAnswerArePassedOver) {
    const Bytes sel20{0x20};
    const Bytes crcAnswer = UnitFrame(3, 0x8001, 0x08, {0x20, 0, 0, 'B', 'E', 'E', 'F'});
    struct Case {
        const char* name;
        int32_t cnct, ptn;
        Bytes data;
        std::vector<Bytes> before;  // frames that come first
        Bytes answer;
    } cases[] = {
        {"another unit's connect answer", 1, PTN_CONNECT, {},
         {IncomingFrameMsg(2, FrameWithEm(2, 0x8001, 0x02, {0}, 0x32))},
         FrameWithEm(1, 0x8001, 0x02, {0}, 0x31)},
        {"a late log block and a late version answer", 1, PTN_CONNECT, {},
         {UnitFrameMsg(1, 0x8002, 0x1A), UnitFrameMsg(1, 0x8001, 0x04, {1, 2, 3, 4})},
         FrameWithEm(1, 0x8001, 0x02, {0}, 0x31)},
        {"the CRC of another area", 3, PTN_CRC_CHECK, sel20,
         {UnitFrameMsg(3, 0x8001, 0x08, {0x80, 0, 0, '1', '2', '3', '4'})}, crcAnswer},
        {"another unit's CRC of the same area", 3, PTN_CRC_CHECK, sel20,
         {UnitFrameMsg(4, 0x8001, 0x08, {0x20, 0, 0, '1', '2', '3', '4'})}, crcAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mgr->AbortRequest();
        const std::size_t before = AppWriteCount();
        S().SetResponder(Peer([&](const Bytes&) {
            std::vector<Bytes> out = c.before;
            out.push_back(IncomingFrameMsg(static_cast<uint8_t>(c.cnct), c.answer));
            return out;
        }));
        Recorder r;
        ASSERT_TRUE(Req(c.cnct, c.ptn, 2, c.data, &r));
        ASSERT_TRUE(r.WaitCount(1));
        ASSERT_TRUE(WaitState(LINK_IDLE));
        auto a = r.Answers();
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].iResult, RSP_COMPLETE);
        EXPECT_EQ(a[0].data, c.answer);
        // The request and one ACK: nothing answered the frames passed over.
        ASSERT_TRUE(WaitAppWrites(before + 2));
        auto w = AppWrites();
        ASSERT_EQ(w.size(), before + 2);
        EXPECT_EQ(ControlOf(w[before + 1]), std::optional<uint8_t>(ACK));

        // Only the frames that are not the answer: the waits run out.
        mgr->AbortRequest();
        const std::size_t start = AppWriteCount();
        S().SetResponder(Peer([&](const Bytes&) { return c.before; }));
        Recorder silent;
        ASSERT_TRUE(Req(c.cnct, c.ptn, 2, c.data, &silent));
        ASSERT_TRUE(silent.WaitCount(1));
        EXPECT_EQ(silent.Results(), std::vector<int32_t>{RSP_NO_RESPONSE});
        w = AppWrites();
        ASSERT_EQ(w.size(), start + 2);
        EXPECT_EQ(w[start + 1], w[start]) << "the request written again, no ACK or NAK";
    }
}

// A unit that answers in blocks, scripted: step 0 answers the request, step
// i the i-th ACK.
struct BlockScript {
    std::vector<std::vector<Bytes>> steps;
    std::mutex mutex;
    std::size_t next = 0;
    std::vector<Bytes> Take() {
        std::lock_guard lk(mutex);
        return next < steps.size() ? steps[next++] : std::vector<Bytes>{};
    }
};

// A block sent again (the unit missed the ACK, or the network doubled it)
// is acknowledged again and taken once; a block out of order ends the
// exchange as failed, and a block before block 1 belongs to no answer.
TEST_F(AnswerLink, BlocksOfAMultiFrameAnswerFollowOn) {
    auto B = [](uint16_t block, uint8_t records) {
        return UnitFrameMsg(1, block, 0x1A, Bytes(10 + 14 * records, records));
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Bytes>> steps;
        std::vector<int32_t> results;
        std::vector<uint16_t> blocks;  // BLOCK of each frame delivered
        int acks;
    } cases[] = {
        {"block 1 sent again",
         {{B(0x0001, 14)}, {B(0x0001, 14)}, {B(0x0002, 14)}, {B(0x8003, 2)}},
         {RSP_PARTIAL, RSP_PARTIAL, RSP_COMPLETE},
         {0x0001, 0x0002, 0x8003},
         4},
        {"middle block sent again",
         {{B(0x0001, 14)}, {B(0x0002, 14)}, {B(0x0002, 14)}, {B(0x8003, 2)}},
         {RSP_PARTIAL, RSP_PARTIAL, RSP_COMPLETE},
         {0x0001, 0x0002, 0x8003},
         4},
        {"a block skipped", {{B(0x0001, 14)}, {B(0x8003, 2)}}, {RSP_PARTIAL, RSP_NO_RESPONSE}, {0x0001}, 1},
        {"a step back",
         {{B(0x0001, 14)}, {B(0x0002, 14)}, {B(0x0001, 14)}},
         {RSP_PARTIAL, RSP_PARTIAL, RSP_NO_RESPONSE},
         {0x0001, 0x0002},
         2},
        {"a block of an earlier answer first", {{B(0x8003, 2), B(0x8001, 2)}}, {RSP_COMPLETE}, {0x8001}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mgr->AbortRequest();
        const std::size_t before = AppWriteCount();
        BlockScript script;
        script.steps = c.steps;
        S().SetResponder(Peer([&](const Bytes&) { return script.Take(); },
                              [&](uint8_t ctl) {
                                  return ctl == ACK ? script.Take() : std::vector<Bytes>{};
                              }));
        Recorder r;
        ASSERT_TRUE(Req(CNCT_IIS1, PTN_HIST_DATA, 1, {}, &r));
        ASSERT_TRUE(r.WaitCount(c.results.size()));
        const int32_t endState = c.results.back() == RSP_COMPLETE ? LINK_IDLE : LINK_ERROR;
        ASSERT_TRUE(WaitState(endState));
        EXPECT_EQ(r.Results(), c.results);
        std::vector<uint16_t> blocks;
        for (const Answer& a : r.Answers())
            if (a.iResult == RSP_PARTIAL || a.iResult == RSP_COMPLETE)
                blocks.push_back(zGetBE16(a.data.data() + FRM_BLOCK));
        EXPECT_EQ(blocks, c.blocks);
        for (const Answer& a : r.Answers())
            if (a.iResult == RSP_NO_RESPONSE) {
                EXPECT_TRUE(a.data.empty()) << "no records";
            }
        ASSERT_TRUE(WaitAppWrites(before + 1 + static_cast<std::size_t>(c.acks)));
        auto w = AppWrites();
        int acks = 0;
        for (std::size_t i = before + 1; i < w.size(); ++i)
            acks += ControlOf(w[i]) == std::optional<uint8_t>(ACK) ? 1 : 0;
        EXPECT_EQ(acks, c.acks);
    }
}

}  // namespace
