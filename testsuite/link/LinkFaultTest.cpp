// Faults a unit or the network shows again and again, against a scripted
// interface: the exchange must still end within its limits and leave the
// link usable.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LinkFixture.h"
#include "signsim/SimBackends.h"

using namespace linktest;
using testsupport::ControlOf;
using testsupport::FrameOf;
using testsupport::IncomingFrameMsg;
using testsupport::UnitControlMsg;
using testsupport::UnitFrame;
using testsupport::UnitFrameMsg;

namespace {

// Messages that are nobody's answer, pushed without pause until stopped.
class IgnoredStream {
public:
    explicit IgnoredStream(testsupport::FakeLdvState& s) : mS(s) {
        mThread = std::thread([this] {
            Bytes oversized = UnitFrame(1, 0x8001, 0x02);
            oversized[1] = 0x02;  // LEN 600: dropped by the receiver
            oversized[2] = 0x58;
            for (int i = 0; !mStop; ++i) {
                mS.Push(i % 2 ? UnitControlMsg(1, 0x55) : IncomingFrameMsg(1, oversized));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~IgnoredStream() {
        mStop = true;
        mThread.join();
    }

private:
    testsupport::FakeLdvState& mS;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace

using LinkFaults = LinkFixture;

// Unrelated messages every 20 ms while the unit is silent, with a 200 ms
// answer time-out: the waits still run out, so the request is written again
// and, where the limits are small, the exchange ends, all while the stream
// goes on.
TEST_F(LinkFaults, IgnoredMessagesDoNotLengthenTheAnswerWait) {
    Make(tLINK_TIMEOUTS{400, 300, 200});
    struct Case {
        int32_t ptn;
        bool endsWhileStreaming;  // download limits are far longer
    } cases[] = {{PTN_CONNECT, true}, {PTN_HIST_DATA, true}, {PTN_DOWN_START, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ptn);
        mgr->AbortRequest();
        const std::size_t before = AppWriteCount();
        IgnoredStream stream(S());
        Recorder r;
        ASSERT_TRUE(Req(CNCT_IIS1, c.ptn, 1, {}, &r));
        // The resend proves the wait ran out despite the stream.
        ASSERT_TRUE(WaitAppWrites(before + 2));
        auto w = AppWrites();
        EXPECT_EQ(w[before + 1], w[before]);
        if (c.endsWhileStreaming) {
            ASSERT_TRUE(r.WaitCount(1));
            EXPECT_EQ(r.Results(), std::vector<int32_t>{RSP_NO_RESPONSE});
        }
    }
}

// A version answer is one frame whatever its NODE byte says; the result
// follows the byte, and in every case the link is free afterwards for the
// next request of any priority, here a poll.
TEST_F(LinkFaults, EveryVersionAnswerFreesTheLink) {
    auto VersionFrame = [](uint8_t node) {
        return testsupport::WithFrameByte(UnitFrame(1, 0x8001, 0x04, {1, 2}), 6, node);
    };
    struct Case {
        uint8_t node;
        int32_t result;
    } cases[] = {{6, RSP_COMPLETE}, {4, RSP_PARTIAL}, {9, RSP_UNEXPECTED}, {0, RSP_UNEXPECTED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.node));
        S().SetResponder(Peer([&](const Bytes& f) {
            // The unit's own EM; only NODE carries the kind.
            if (f[8] == 0x03) return std::vector<Bytes>{IncomingFrameMsg(1, VersionFrame(c.node))};
            return std::vector<Bytes>{UnitFrameMsg(1, 0x8001, static_cast<uint8_t>(f[8] + 1))};
        }));
        Recorder version;
        ASSERT_TRUE(Req(CNCT_IIS1, PTN_SOFT_VER, 2, {}, &version));
        ASSERT_TRUE(version.WaitCount(1));
        auto a = version.Answers();
        EXPECT_EQ(a[0].iResult, c.result);
        EXPECT_EQ(a[0].data, VersionFrame(c.node));
        ASSERT_TRUE(mgr->WaitIdle(5000));
        EXPECT_EQ(mgr->RunningPriority(), 255);
        Recorder poll;
        ASSERT_TRUE(Req(CNCT_IIS1, PTN_CONNECT, 3, {}, &poll));
        ASSERT_TRUE(poll.WaitCount(1));
        EXPECT_EQ(poll.Results(), std::vector<int32_t>{RSP_COMPLETE});
        ASSERT_TRUE(mgr->WaitIdle(5000));
    }
}

// While an answer's callback still runs, the engine's sequence lock is free:
// another thread looking at the sequence (as an abort or a request does) is
// not held up by the callback.
TEST_F(LinkFaults, CallbacksRunOutsideTheSequenceLock) {
    std::atomic<bool> inCallback{false}, release{false};
    S().SetResponder(
        Peer([](const Bytes&) { return std::vector<Bytes>{UnitFrameMsg(2, 0x0001, 0x1A)}; }));
    auto slow = [&](_tCOM_RESPONSE_PARAM*) {
        inCallback = true;
        Eventually([&] { return release.load(); });
    };
    _tCOM_REQUEST_PARAM p = MakeRequest(CNCT_IIS2, PTN_HIST_DATA, 1, {});
    ASSERT_TRUE(mgr->Request(&p, slow));
    ASSERT_TRUE(Eventually([&] { return inCallback.load(); }));
    std::atomic<bool> looked{false};
    std::thread observer([&] {
        mgr->Protocol()->SequenceState();
        looked = true;
    });
    const bool notHeldUp = Eventually([&] { return looked.load(); }, 5000);
    release = true;
    observer.join();
    EXPECT_TRUE(notHeldUp);
    mgr->AbortRequest();
    EXPECT_TRUE(mgr->WaitIdle(5000));
}

// A peer over UDP that sends an empty datagram before its answer: the empty
// one is passed over and the answer is taken as usual.
TEST(LinkUdp, AnEmptyDatagramIsPassedOver) {
    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(peer, reinterpret_cast<sockaddr*>(&addr), &len);
    timeval tv{10, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    signsim::RegisterLdvBackends();

    std::thread unit([&] {
        uint8_t buf[512];
        for (int i = 0; i < 10; ++i) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t n = recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from),
                                 &fromLen);
            if (n <= 0) return;
            Bytes msg(buf, buf + n);
            if (!testsupport::IsAppMsg(msg) || ControlOf(msg)) continue;
            const Bytes answer = UnitFrameMsg(1, 0x8001, 0x02);
            sendto(peer, buf, 0, 0, reinterpret_cast<sockaddr*>(&from), fromLen);
            sendto(peer, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                   fromLen);
            return;
        }
    });
    {
        CZComManage mgr("udp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), kFast);
        Recorder rec;
        _tCOM_REQUEST_PARAM p = MakeRequest(CNCT_IIS1, PTN_CONNECT, 3, {});
        ASSERT_TRUE(mgr.Request(&p, rec.Delegate()));
        ASSERT_TRUE(rec.WaitCount(1));
        EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_COMPLETE});
    }
    unit.join();
    close(peer);
}
