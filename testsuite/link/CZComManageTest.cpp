#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LinkFixture.h"
#include "link/CZComMain.h"
#include "platform/Pump.h"

using namespace linktest;
using testsupport::ControlOf;
using testsupport::FrameOf;
using testsupport::Hex;
using testsupport::IncomingFrameMsg;
using testsupport::UnitControlMsg;
using testsupport::UnitFrame;
using testsupport::UnitFrameMsg;

namespace {

const Bytes kConnectToIIS1 = Hex("02 00 03 80 80 01 01 21 01 03 22");

// A message whose frame claims LEN `len` but carries only what fits the
// 257-byte interface buffer.
Bytes OversizedMsg(uint16_t len) {
    Bytes frame = {0x02,
                   static_cast<uint8_t>(len >> 8),
                   static_cast<uint8_t>(len),
                   0x00,
                   0x80,
                   0x01,
                   0x01,
                   0x21,
                   0x02};
    frame.resize(240, 0x55);
    return IncomingFrameMsg(1, frame);
}

}  // namespace

using LinkManager = LinkFixture;

// A silent unit with the real 500 ms answer time-out: written twice, the
// resend no sooner than two waits later, RSP_NO_RESPONSE after four waits,
// then the receive thread has ended; the next request restarts the link.
TEST_F(LinkManager, SilentUnitIsAskedTwiceThenReportedAndTheLinkRestarts) {
    Make(tLINK_TIMEOUTS{});
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3));
    ASSERT_TRUE(rec.WaitCount(1));
    auto writes = AppWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(FrameOf(writes[0]), kConnectToIIS1);
    EXPECT_EQ(writes[1], writes[0]);
    std::chrono::steady_clock::time_point first, second;
    {
        std::lock_guard lk(S().mutex);
        std::vector<std::chrono::steady_clock::time_point> t;
        for (std::size_t i = 0; i < S().writes.size(); ++i)
            if (testsupport::IsAppMsg(S().writes[i])) t.push_back(S().writeTimes[i]);
        first = t[0];
        second = t[1];
    }
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(second - first).count(), 995);

    auto a = rec.Answers()[0];
    EXPECT_EQ(a.iResult, RSP_NO_RESPONSE);
    EXPECT_EQ(a.CNCT, CNCT_IIS1);
    EXPECT_EQ(a.command_ptn, PTN_CONNECT);
    EXPECT_EQ(a.iPriority, 3);
    EXPECT_TRUE(Eventually([&] { return mgr->Param()->iRcvRunning == 0; }));
    EXPECT_EQ(mgr->LinkState(), LINK_ERROR);
    EXPECT_EQ(mgr->RunningPriority(), 255);

    // The unit is back: the same low priority starts after a restart, which
    // closed and reopened the interface.
    S().SetResponder(
        Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02)}; }));
    Recorder next;
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3, {}, &next));
    ASSERT_TRUE(next.WaitCount(1));
    EXPECT_EQ(next.Results(), std::vector<int32_t>{RSP_COMPLETE});
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(Opens(), 2);
    EXPECT_TRUE(WaitState(LINK_IDLE));
}

// After a failure any priority may start next, the threads restarted first.
TEST_F(LinkManager, AnyPriorityStartsAfterAFailure) {
    for (int32_t prio : {1, 2, 3}) {
        SCOPED_TRACE(prio);
        S().SetResponder(nullptr);
        Recorder silent;
        ASSERT_TRUE(Req(CNCT_SDS2, PTN_CONNECT, 2, {}, &silent));
        ASSERT_TRUE(silent.WaitCount(1));
        ASSERT_TRUE(WaitState(LINK_ERROR));
        const int closesBefore = Closes();
        S().SetResponder(
            Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(4, 0x8001, 0x1A)}; }));
        Recorder log;
        ASSERT_TRUE(Req(CNCT_SDS2, PTN_HIST_DATA, prio, {}, &log));
        ASSERT_TRUE(log.WaitCount(1));
        EXPECT_EQ(log.Results(), std::vector<int32_t>{RSP_COMPLETE});
        EXPECT_EQ(Closes(), closesBefore + 1);
        ASSERT_TRUE(WaitState(LINK_IDLE));
    }
}

// A bad BCC is answered with NAK and the repetition with ACK; the screen
// sees only the good frame.
TEST_F(LinkManager, BadBccIsRejectedAndTheRepetitionAccepted) {
    int frames = 0;
    S().SetResponder(Peer(
        [&](const Bytes&) {
            return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02, {0x11}, /*corruptBcc=*/true)};
        },
        [&](uint8_t c) {
            if (c == NAK && frames++ == 0)
                return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02, {0x11})};
            return std::vector<Bytes>{};
        }));
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3));
    ASSERT_TRUE(rec.WaitCount(1));
    ASSERT_TRUE(WaitAppWrites(3));
    auto w = AppWrites();
    EXPECT_EQ(ControlOf(w[1]), NAK);
    EXPECT_EQ(ControlOf(w[2]), ACK);
    auto a = rec.Answers();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].iResult, RSP_COMPLETE);
    EXPECT_EQ(a[0].data, UnitFrame(1, 0x8001, 0x02, {0x11}));
    EXPECT_TRUE(WaitState(LINK_IDLE));
}

// Two NAKs in a row end the exchange at once: with an answer time-out far
// beyond the wait, only the NAKs can have ended it.
TEST_F(LinkManager, TwoNaksFromTheUnitEndTheExchangeAtOnce) {
    Make(tLINK_TIMEOUTS{600000, 600000, 600000});
    S().SetResponder(Peer([](const Bytes&) { return std::vector<Bytes>{UnitControlMsg(1, NAK)}; }));
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3));
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_NO_RESPONSE});
    auto w = AppWrites();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1], w[0]);  // one resend after the first NAK
    EXPECT_TRUE(WaitState(LINK_ERROR));
}

// A two-frame answer: RSP_PARTIAL then RSP_COMPLETE, each acknowledged; when
// the unit misses the first ACK, the resend repeats the ACK, not the request.
TEST_F(LinkManager, TwoFrameAnswerWithAndWithoutALostAck) {
    for (bool loseFirstAck : {false, true}) {
        SCOPED_TRACE(loseFirstAck);
        const std::size_t before = AppWriteCount();
        int acks = 0;
        S().SetResponder(Peer(
            [](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(3, 0x0001, 0x1A, {0xA1})}; },
            [&, loseFirstAck](uint8_t c) {
                ++acks;
                if (c != ACK || (loseFirstAck && acks == 1)) return std::vector<Bytes>{};
                if (acks == (loseFirstAck ? 2 : 1))
                    return std::vector<Bytes>{UnitFrameMsg(3, 0x8002, 0x1A, {0xA2})};
                return std::vector<Bytes>{};
            }));
        Recorder r;
        ASSERT_TRUE(Req(CNCT_SDS1, PTN_HIST_DATA, 1, {}, &r));
        ASSERT_TRUE(r.WaitCount(2));
        EXPECT_EQ(r.Results(), (std::vector<int32_t>{RSP_PARTIAL, RSP_COMPLETE}));
        auto a = r.Answers();
        EXPECT_EQ(a[0].data, UnitFrame(3, 0x0001, 0x1A, {0xA1}));
        EXPECT_EQ(a[1].data, UnitFrame(3, 0x8002, 0x1A, {0xA2}));
        const std::size_t acksExpected = loseFirstAck ? 3 : 2;
        ASSERT_TRUE(WaitAppWrites(before + 1 + acksExpected));
        auto w = AppWrites();
        ASSERT_EQ(w.size(), before + 1 + acksExpected);
        for (std::size_t i = before + 1; i < w.size(); ++i)
            EXPECT_EQ(ControlOf(w[i]), ACK) << i;
        EXPECT_TRUE(WaitState(LINK_IDLE));
        EXPECT_EQ(mgr->Param()->iSeqEnd, 1);
    }
}

// Messages that are not the answer leave the wait running: an oversized
// frame, an unknown control byte; a LEN of 500 is looked at (and rejected by
// its check). The message code of an answer is not examined.
TEST_F(LinkManager, OddMessagesWhileWaiting) {
    struct Case {
        const char* name;
        Bytes odd;
        bool nakExpected;
    };
    const Bytes answer = UnitFrame(1, 0x8001, 0x02);
    const Case cases[] = {
        {"LEN 501", OversizedMsg(501), false},
        {"LEN 600", OversizedMsg(600), false},
        {"control 0x55", UnitControlMsg(1, 0x55), false},
        {"LEN 500", OversizedMsg(500), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = AppWriteCount();
        S().SetResponder(Peer(
            [&](const Bytes&) {
                std::vector<Bytes> out{c.odd};
                if (!c.nakExpected) out.push_back(UnitFrameMsg(1, 0x8001, 0x02));
                return out;
            },
            [&](uint8_t ctl) {
                if (ctl == NAK) return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02)};
                return std::vector<Bytes>{};
            }));
        Recorder r;
        ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3, {}, &r));
        ASSERT_TRUE(r.WaitCount(1));
        EXPECT_EQ(r.Results(), std::vector<int32_t>{RSP_COMPLETE});
        const Bytes expected = c.nakExpected ? Bytes{NAK, ACK} : Bytes{ACK};
        ASSERT_TRUE(WaitAppWrites(before + 1 + expected.size()));
        auto w = AppWrites();
        std::vector<uint8_t> controls;
        for (std::size_t i = before + 1; i < w.size(); ++i)
            controls.push_back(ControlOf(w[i]).value_or(0));
        EXPECT_EQ(controls, expected);
    }
    // The message code of an answer is not examined (its EM is: see the
    // answer rule's tests).
    S().SetResponder(
        Peer([&](const Bytes&) { return std::vector<Bytes>{IncomingFrameMsg(7, answer)}; }));
    Recorder r;
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3, {}, &r));
    ASSERT_TRUE(r.WaitCount(1));
    EXPECT_EQ(r.Answers()[0].iResult, RSP_COMPLETE);
    EXPECT_EQ(r.Answers()[0].data, answer);
}

// A poll (3) stopped by a log request (1) is told so before the log request
// returns, outside the lock (its owner may ask again from the callback); an
// equal priority is refused while the running exchange goes on to its answer.
TEST_F(LinkManager, PriorityDecidesWhetherARequestReplacesTheRunningOne) {
    Make(tLINK_TIMEOUTS{600000, 600000, 600000});
    std::vector<Answer> poll;
    bool askedAgain = true;
    auto pollCb = [&](_tCOM_RESPONSE_PARAM* r) {
        poll.push_back({r->CNCT, r->command_ptn, r->iResult, r->iPriority, {}});
        EXPECT_EQ(r->pbyData, nullptr);
        EXPECT_EQ(r->dwDataLen, 0);
        // The link is the log request's now: a poll is refused, not blocked.
        _tCOM_REQUEST_PARAM again;
        again.CNCT = CNCT_EDS;
        again.command_ptn = PTN_CONNECT;
        again.iPriority = 3;
        askedAgain = mgr->Request(&again, nullptr);
    };
    _tCOM_REQUEST_PARAM pollReq;
    pollReq.CNCT = CNCT_EDS;
    pollReq.command_ptn = PTN_CONNECT;
    pollReq.iPriority = 3;
    ASSERT_TRUE(mgr->Request(&pollReq, pollCb));
    ASSERT_TRUE(WaitAppWrites(1));
    EXPECT_FALSE(Req(CNCT_EDS, PTN_IO_STATUS, 3));
    EXPECT_TRUE(poll.empty()) << "a refused request replaces nothing";

    S().SetResponder(Peer([](const Bytes& f) {
        if (f[8] == 0x19) return std::vector<Bytes>{UnitFrameMsg(7, 0x8001, 0x1A, {1, 2})};
        return std::vector<Bytes>{};
    }));
    Recorder log;
    ASSERT_TRUE(Req(CNCT_EDS, PTN_HIST_DATA, 1, {}, &log));
    ASSERT_EQ(poll.size(), 1u) << "told before Request returned";
    EXPECT_EQ(poll[0].iResult, RSP_REPLACED);
    EXPECT_EQ(poll[0].CNCT, CNCT_EDS);
    EXPECT_EQ(poll[0].command_ptn, PTN_CONNECT);
    EXPECT_EQ(poll[0].iPriority, 3);
    EXPECT_FALSE(askedAgain);
    EXPECT_EQ(mgr->RunningPriority(), 1);
    ASSERT_TRUE(log.WaitCount(1));
    EXPECT_EQ(log.Results(), std::vector<int32_t>{RSP_COMPLETE});
    EXPECT_EQ(poll.size(), 1u);
    // Only the request that was running hears of it, once.
    ASSERT_TRUE(WaitState(LINK_IDLE));
    Recorder next;
    ASSERT_TRUE(Req(CNCT_EDS, PTN_HIST_DATA, 1, {}, &next));
    ASSERT_TRUE(next.WaitCount(1));
    EXPECT_EQ(log.Results(), std::vector<int32_t>{RSP_COMPLETE});

    // Equal priorities: the second version query is refused, no callback.
    S().SetResponder(nullptr);
    ASSERT_TRUE(WaitState(LINK_IDLE));
    Recorder first, second;
    ASSERT_TRUE(Req(CNCT_IIS2, PTN_SOFT_VER, 2, {}, &first));
    EXPECT_FALSE(Req(CNCT_IIS1, PTN_DATA_VER, 2, {}, &second));
    EXPECT_EQ(mgr->Param()->CNCT, CNCT_IIS2);
    // Answered only once the request itself is out (not merely the log
    // answer's ACK, which may still be on its way): the writer drains the
    // interface before each write. The node byte 6 completes a version answer.
    ASSERT_TRUE(S().WaitUntil([&] {
        for (auto& w : S().writes) {
            if (!testsupport::IsAppMsg(w)) continue;
            const Bytes frame = testsupport::FrameOf(w);
            if (frame.size() > 8 && frame[8] == 0x03) return true;
        }
        return false;
    }));
    S().Push(UnitFrameMsg(6, 0x8001, 0x04, {1, 2, 3, 4}));
    EXPECT_TRUE(first.WaitCount(1));
    EXPECT_TRUE(second.Answers().empty());
}

// Without an interface the callback gets RSP_COMM_ERROR (CNCT 0, pattern 0)
// before Request returns false; the next request tries to open again.
TEST(LinkManagerNoInterface, OpenFailureIsReportedAndRetried) {
    CZComManage mgr("NOSUCH", kFast);
    std::atomic<bool> returned{false};
    std::vector<Answer> seen;
    bool calledBeforeReturn = false;
    auto cb = [&](_tCOM_RESPONSE_PARAM* r) {
        calledBeforeReturn = !returned;
        seen.push_back({r->CNCT, r->command_ptn, r->iResult, r->iPriority, {}});
        EXPECT_EQ(r->pbyData, nullptr);
        EXPECT_EQ(r->dwDataLen, 0);
    };
    _tCOM_REQUEST_PARAM p;
    p.CNCT = CNCT_IIS1;
    p.command_ptn = PTN_CONNECT;
    p.iPriority = 3;
    EXPECT_FALSE(mgr.Request(&p, cb));
    returned = true;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(calledBeforeReturn);
    EXPECT_EQ(seen[0].iResult, RSP_COMM_ERROR);
    EXPECT_EQ(seen[0].CNCT, 0);
    EXPECT_EQ(seen[0].command_ptn, 0);
    EXPECT_EQ(seen[0].iPriority, 255);
    EXPECT_EQ(mgr.LinkState(), LINK_CLOSED);

    // The interface appears: the next request opens it and runs.
    FakeLdv fake("NOSUCH");
    fake.State().SetResponder(
        Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02)}; }));
    Recorder rec;
    EXPECT_TRUE(mgr.Request(&p, rec.Delegate()));
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_COMPLETE});
    EXPECT_EQ(fake.State().opens, 1);
}

// Requests that name no unit or command, or do not fit a frame, are refused
// before anything is sent; a unit's oversized block length is cut to a slot.
TEST_F(LinkManager, RequestsThatDoNotFitAreRefused) {
    const Bytes big(228, 0x41);
    const Bytes fits(227, 0x41);
    struct Case {
        const char* name;
        int32_t cnct, ptn;
        uint32_t len;
        const uint8_t* data;
    };
    const Case cases[] = {
        {"unknown unit", 5, PTN_CONNECT, 0, nullptr},
        {"pattern never issued", CNCT_IIS1, 3, 0, nullptr},
        {"pattern out of range", CNCT_IIS1, 40, 0, nullptr},
        {"length without data", CNCT_IIS1, PTN_PATTERN_TEST, 4, nullptr},
        {"text longer than a frame", CNCT_IIS1, PTN_PATTERN_TEST, 228, big.data()},
        {"download data without an image", CNCT_IIS1, PTN_DOWN_DATA, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _tCOM_REQUEST_PARAM p;
        p.CNCT = c.cnct;
        p.command_ptn = c.ptn;
        p.iPriority = 2;
        p.dwDataLen = c.len;
        p.pbyData = c.data;
        EXPECT_FALSE(mgr->Request(&p, rec.Delegate()));
    }
    EXPECT_EQ(AppWriteCount(), 0u);
    EXPECT_TRUE(rec.Answers().empty());

    // The longest text that fits goes out whole.
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_PATTERN_TEST, 2, fits));
    ASSERT_TRUE(WaitAppWrites(1));
    Bytes frame = FrameOf(AppWrites()[0]);
    ASSERT_EQ(frame.size(), 227u + 9 + 2);
    EXPECT_EQ(Bytes(frame.begin() + 9, frame.end() - 2), fits);
}

// A request or abort from inside the callback would wait on the receive
// thread for itself: it is refused (and stops debug builds loudly).
TEST_F(LinkManager, RequestFromInsideTheCallbackIsRefused) {
#ifdef NDEBUG
    std::atomic<int> nested{-1};
    S().SetResponder(
        Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02)}; }));
    auto cb = [&](_tCOM_RESPONSE_PARAM*) {
        _tCOM_REQUEST_PARAM p;
        p.CNCT = CNCT_IIS1;
        p.command_ptn = PTN_HIST_DATA;
        p.iPriority = 1;  // would preempt the running poll
        nested = mgr->Request(&p, nullptr) ? 1 : 0;
        mgr->AbortRequest();
        EXPECT_FALSE(mgr->Protocol()->Abort());
    };
    _tCOM_REQUEST_PARAM p;
    p.CNCT = CNCT_IIS1;
    p.command_ptn = PTN_CONNECT;
    p.iPriority = 3;
    ASSERT_TRUE(mgr->Request(&p, cb));
    ASSERT_TRUE(Eventually([&] { return nested != -1; }));
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(WaitState(LINK_IDLE));
    // The link is unharmed.
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3));
    EXPECT_TRUE(rec.WaitCount(1));
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            S().SetResponder(Peer(
                [](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02)}; }));
            std::atomic<bool> done{false};
            auto cb = [&](_tCOM_RESPONSE_PARAM*) {
                mgr->AbortRequest();
                done = true;
            };
            _tCOM_REQUEST_PARAM p;
            p.CNCT = CNCT_IIS1;
            p.command_ptn = PTN_CONNECT;
            p.iPriority = 3;
            mgr->Request(&p, cb);
            Eventually([&] { return done.load(); });
        },
        "called on a link thread");
#endif
}

// A failed exchange's callback still running while the user interface
// issues a preempting request: the restart waits for it, no deadlock.
TEST_F(LinkManager, RestartWhileTheFailureCallbackRuns) {
    std::atomic<bool> inCallback{false}, release{false};
    auto slow = [&](_tCOM_RESPONSE_PARAM* r) {
        if (r->iResult != RSP_NO_RESPONSE) return;
        inCallback = true;
        Eventually([&] { return release.load(); });
    };
    _tCOM_REQUEST_PARAM p;
    p.CNCT = CNCT_SDS1;
    p.command_ptn = PTN_CONNECT;
    p.iPriority = 3;
    ASSERT_TRUE(mgr->Request(&p, slow));
    ASSERT_TRUE(Eventually([&] { return inCallback.load(); }));
    S().SetResponder(
        Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(3, 0x8001, 0x1A)}; }));
    std::atomic<bool> requesting{false};
    std::thread releaser([&] {
        // Lets the callback finish only once the request below is underway.
        Eventually([&] { return requesting.load(); });
        release = true;
    });
    requesting = true;
    EXPECT_TRUE(Req(CNCT_SDS1, PTN_HIST_DATA, 1));
    releaser.join();
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_COMPLETE});
}

// An abort from another thread racing requests from this one leaves a
// working link: every restart is serialised.
TEST_F(LinkManager, AbortFromAnotherThreadRacingRequests) {
    S().SetResponder(Peer([](const Bytes& f) {
        return std::vector<Bytes>{UnitFrameMsg(f[6], 0x8001, static_cast<uint8_t>(f[8] + 1))};
    }));
    std::atomic<bool> stop{false};
    std::thread aborter([&] {
        for (int i = 0; i < 5 && !stop; ++i)
            mgr->AbortRequest();
    });
    Recorder any;
    for (int i = 0; i < 10; ++i)
        Req(CNCT_IIS2, PTN_HIST_DATA, 1, {}, &any);
    stop = true;
    aborter.join();
    mgr->AbortRequest();
    EXPECT_EQ(mgr->LinkState(), LINK_IDLE);
    Recorder last;
    ASSERT_TRUE(Req(CNCT_IIS2, PTN_HIST_DATA, 1, {}, &last));
    ASSERT_TRUE(last.WaitCount(1));
    EXPECT_EQ(last.Results(), std::vector<int32_t>{RSP_COMPLETE});
}

// Stopping the link keeps the window alive: while a callback still runs on
// the receive thread, the aborting thread dispatches pending events, so a
// callback that waits for the window completes.
TEST_F(LinkManager, AbortPumpsTheUserInterfaceWhileACallbackRuns) {
    std::atomic<bool> inCallback{false}, pumped{false};
    platform::SetPumpHooks({nullptr, [&] { pumped = true; }});
    S().SetResponder(
        Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(2, 0x0001, 0x1A)}; }));
    auto waitsForWindow = [&](_tCOM_RESPONSE_PARAM*) {
        inCallback = true;
        Eventually([&] { return pumped.load(); });
    };
    _tCOM_REQUEST_PARAM p;
    p.CNCT = CNCT_IIS2;
    p.command_ptn = PTN_HIST_DATA;
    p.iPriority = 1;
    ASSERT_TRUE(mgr->Request(&p, waitsForWindow));
    ASSERT_TRUE(Eventually([&] { return inCallback.load(); }));
    mgr->AbortRequest();
    platform::SetPumpHooks({});
    EXPECT_TRUE(pumped);
    EXPECT_EQ(mgr->LinkState(), LINK_IDLE);
}

// An abort with no exchange only stops and restarts the threads; an
// interface that was never opened stays closed for the next request.
TEST_F(LinkManager, AbortWithoutAnExchange) {
    mgr->AbortRequest();
    EXPECT_EQ(mgr->LinkState(), LINK_CLOSED);
    EXPECT_EQ(AppWriteCount(), 0u);
    EXPECT_EQ(mgr->Param()->iSndRunning, 1);
    EXPECT_EQ(mgr->Param()->iRcvRunning, 1);
    S().SetResponder(
        Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, 0x02)}; }));
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3));
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_COMPLETE});
}

// Aborting while the link is open closes and reopens the interface before
// the send thread ends; the link is idle and usable afterwards.
TEST_F(LinkManager, AbortReopensTheInterface) {
    Make(tLINK_TIMEOUTS{600000, 600000, 600000});
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3));
    ASSERT_TRUE(WaitAppWrites(1));
    mgr->AbortRequest();
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(Opens(), 2);
    EXPECT_TRUE(mgr->ComMain()->IsOpen());
    EXPECT_EQ(mgr->LinkState(), LINK_IDLE);
    EXPECT_TRUE(rec.Answers().empty());
}
