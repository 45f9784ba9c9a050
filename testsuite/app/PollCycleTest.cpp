// The 500 ms poll without a window: which unit each tick asks, the quiet
// tick, the Unit-ID alternation, and the flags that stop and resume it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PollCycle.h"
#include "link/ComDefs.h"

using namespace ZOZ;
using namespace ZOZ::Communication;

namespace {

// Records what the poll sends; answers as the request manager would.
struct Bench {
    std::vector<std::string> sent;  // "C1" connect to unit 1, "I3" I/O status to unit 3
    bool monitoring = false;
    bool accept = true;
    PollCycle poll;

    Bench() {
        poll.SetSenders({
            [this](int32_t cnct) { return Send("C", cnct); },
            [this](int32_t cnct) { return Send("I", cnct); },
            [this] { return monitoring; },
        });
    }
    bool Send(const char* kind, int32_t cnct) {
        sent.push_back(kind + std::to_string(cnct));
        return accept;
    }
    // One tick, then the answer to whatever it sent.
    void TickAndAnswer() {
        const size_t before = sent.size();
        poll.Tick();
        if (sent.size() > before) poll.OnAnswer(sent.back()[0] == 'C' ? PTN_CONNECT : PTN_IO_STATUS);
    }
};

std::vector<std::string> Seq(std::initializer_list<const char*> items) {
    return {items.begin(), items.end()};
}

}  // namespace

TEST(PollCycle, TicksAskTheUnitsInTurnAfterAQuietTick) {
    struct Case {
        const char* name;
        bool monitoring;
        int ticks;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one cycle", false, 6, Seq({"C1", "C2", "C3", "C4", "C7"})},
        {"two cycles", false, 12, Seq({"C1", "C2", "C3", "C4", "C7", "C1", "C2", "C3", "C4", "C7"})},
        // The first quiet tick turns the I/O-status pass on, the next one off.
        {"Unit-ID screen shown", true, 12,
         Seq({"I1", "I2", "I3", "I4", "I7", "C1", "C2", "C3", "C4", "C7"})},
    };
    for (const Case& c : cases) {
        Bench b;
        b.monitoring = c.monitoring;
        for (int i = 0; i < c.ticks; ++i)
            b.TickAndAnswer();
        EXPECT_EQ(b.sent, c.expected) << c.name;
        EXPECT_FALSE(b.poll.mCnctSendingFlag) << c.name;
    }
}

TEST(PollCycle, NothingIsSentWhileAnAnswerIsOutstanding) {
    Bench b;
    b.poll.Tick();  // quiet
    b.poll.Tick();  // IIS1, no answer yet
    ASSERT_EQ(b.sent, Seq({"C1"}));
    EXPECT_TRUE(b.poll.mCnctSendingFlag);
    for (int i = 0; i < 5; ++i)
        b.poll.Tick();
    EXPECT_EQ(b.sent, Seq({"C1"}));
    // A download answer does not end the wait; any other answer does.
    b.poll.OnAnswer(PTN_DOWN_DATA);
    b.poll.Tick();
    EXPECT_EQ(b.sent, Seq({"C1"}));
    b.poll.OnAnswer(PTN_SOFT_VER);
    b.poll.Tick();
    EXPECT_EQ(b.sent, Seq({"C1", "C2"}));
}

TEST(PollCycle, ARefusedRequestDoesNotStopThePoll) {
    for (bool monitoring : {false, true}) {
        Bench b;
        b.monitoring = monitoring;
        b.accept = false;  // another request is running
        for (int i = 0; i < 6; ++i)
            b.poll.Tick();
        EXPECT_FALSE(b.poll.mCnctSendingFlag) << monitoring;
        EXPECT_EQ(b.sent.size(), 5u) << monitoring;
        EXPECT_EQ(b.sent.back()[1], '7') << monitoring;
    }
}

TEST(PollCycle, AnInterfaceThatCannotBeOpenedSuspendsPollingUntilLoad) {
    Bench b;
    // The open failure is reported inside the send, before it returns false.
    b.poll.SetSenders({
        [&](int32_t cnct) {
            b.sent.push_back("C" + std::to_string(cnct));
            b.poll.OnCommError();
            b.poll.OnAnswer(0);
            return false;
        },
        nullptr,
        nullptr,
    });
    for (int i = 0; i < 8; ++i)
        b.poll.Tick();
    EXPECT_EQ(b.sent, Seq({"C1"}));
    EXPECT_TRUE(b.poll.mCnctSendingFlag);
    // Answers no longer end the wait; cancelling a log transfer does.
    b.poll.OnAnswer(PTN_HIST_DATA);
    EXPECT_TRUE(b.poll.mCnctSendingFlag);
    b.poll.mCnctSendingFlag = false;
    b.poll.Tick();
    EXPECT_EQ(b.sent, Seq({"C1", "C2"}));
    b.poll.Load();
    EXPECT_FALSE(b.poll.mCommErrFlag);
}

TEST(PollCycle, StepsOutsideTheCycleStartOverAtTheQuietTick) {
    const struct {
        int32_t step;
        int32_t unit;
    } steps[] = {{0, 0}, {1, CNCT_IIS1}, {2, CNCT_IIS2}, {3, CNCT_SDS1},
                 {4, CNCT_SDS2}, {5, CNCT_EDS}, {6, 0}, {-1, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(PollCycle::UnitOfStep(s.step), s.unit) << s.step;
    Bench b;
    b.poll.mConnectCnt = 42;
    b.TickAndAnswer();
    EXPECT_TRUE(b.sent.empty());
    EXPECT_EQ(b.poll.mConnectCnt, 1);
}
