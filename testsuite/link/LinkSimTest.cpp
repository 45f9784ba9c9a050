// The link against the simulated sign network: the units' real side of each
// command, with their faults switched on where a case needs one.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <memory>
#include <random>

#include "LinkTestUtil.h"
#include "link/CZComManage.h"
#include "link/ComDefs.h"
#include "link/DownloadStore.h"
#include "link/Frame.h"
#include "signsim/Network.h"
#include "signsim/SimBackends.h"

using namespace linktest;
using namespace ZOZ::Communication;

namespace {

constexpr const char* kDevice = "SIM-LINKTEST";
constexpr tLINK_TIMEOUTS kFast{4000, 3000, 300};

struct SimLink : testing::Test {
    std::shared_ptr<signsim::Network> net;
    std::unique_ptr<CZComManage> mgr;
    Recorder rec;

    void SetUp() override {
        signsim::Scenario sc = signsim::Scenario::Default();
        sc.bitRate = 0;  // the channel is instant; the units keep their own times
        net = std::make_shared<signsim::Network>(sc);
        signsim::RegisterNetwork(kDevice, net);
        Make(kFast);
    }
    void Make(tLINK_TIMEOUTS t) {
        mgr.reset();
        mgr = std::make_unique<CZComManage>(kDevice, t);
    }
    void TearDown() override {
        mgr.reset();
        net->SetTrace(nullptr);
        signsim::UnregisterNetwork(kDevice);
    }
    void Faults(int node, const std::function<void(signsim::Faults&)>& f) {
        net->UpdateFaults(node, f);
    }
    bool Req(int32_t cnct, int32_t ptn, int32_t prio, const Bytes& data = {},
             Recorder* r = nullptr) {
        _tCOM_REQUEST_PARAM p = linktest::MakeRequest(cnct, ptn, prio, data);
        return mgr->Request(&p, (r ? r : &rec)->Delegate());
    }
    bool ReqRaw(int32_t cnct, int32_t ptn, int32_t prio, const void* data, uint32_t len,
                Recorder* r) {
        _tCOM_REQUEST_PARAM p;
        p.CNCT = cnct;
        p.command_ptn = ptn;
        p.iPriority = prio;
        p.dwDataLen = len;
        p.pbyData = static_cast<const uint8_t*>(data);
        return mgr->Request(&p, r->Delegate());
    }
    bool WaitState(int32_t s) {
        return Eventually([&] { return mgr->LinkState() == s; });
    }
};

uint16_t BlockOf(const Bytes& frame) {
    return zGetBE16(frame.data() + FRM_BLOCK);
}

// An image cut the way the download screens cut it: runs of 217-byte blocks,
// each region ending in a shorter (possibly empty) one.
struct Image {
    Bytes bytes;
    std::unique_ptr<tSOFT_DOWN_STORE> store = std::make_unique<tSOFT_DOWN_STORE>();

    Image(const std::vector<std::size_t>& regions, uint32_t seed) {
        std::mt19937 rng(seed);
        int n = 0;
        for (std::size_t len : regions) {
            Bytes region(len);
            for (auto& b : region)
                b = static_cast<uint8_t>(rng());
            std::size_t at = 0;
            for (;;) {
                const std::size_t take = std::min<std::size_t>(kDownBlockSize, len - at);
                std::memcpy(store->byDownBlock[n], region.data() + at, take);
                store->iDownBlockLen[n++] = static_cast<int32_t>(take);
                at += take;
                if (take < kDownBlockSize) break;
            }
            bytes.insert(bytes.end(), region.begin(), region.end());
        }
        store->iDownBlockCnt = n;
        store->dwDownTotal = static_cast<uint32_t>(bytes.size());
    }
    Bytes Info(uint32_t address) const {
        Bytes info(8);
        const uint32_t total = static_cast<uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) {
            info[i] = static_cast<uint8_t>(total >> (24 - 8 * i));
            info[4 + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
        }
        return info;
    }
};

}  // namespace

// An absent unit ends in RSP_NO_RESPONSE with the receive thread ended; once
// it is back, the next request restarts the threads and runs.
TEST_F(SimLink, AbsentUnitThenBack) {
    Faults(CNCT_SDS1, [](auto& f) { f.absent = true; });
    ASSERT_TRUE(Req(CNCT_SDS1, PTN_CONNECT, 3));
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_NO_RESPONSE});
    EXPECT_TRUE(Eventually([&] { return mgr->Param()->iRcvRunning == 0; }));
    EXPECT_EQ(net->Unit(CNCT_SDS1).requests, 0);

    Faults(CNCT_SDS1, [](auto& f) { f.absent = false; });
    Recorder next;
    ASSERT_TRUE(Req(CNCT_SDS1, PTN_CONNECT, 3, {}, &next));
    ASSERT_TRUE(next.WaitCount(1));
    EXPECT_EQ(next.Results(), std::vector<int32_t>{RSP_COMPLETE});
    EXPECT_EQ(next.Answers()[0].data[FRM_COM], 0x02);
}

// A wrong BCC is answered with NAK and the unit's repetition with ACK.
TEST_F(SimLink, CorruptedFrameIsRepeatedOnNak) {
    Faults(CNCT_IIS2, [](auto& f) { f.bccErrorRate = 1.0; });
    // Only the first answer is corrupted: the fault is switched off as soon
    // as the unit reports using it.
    net->SetTrace([this](const std::string& line) {
        if (line.find("wrong BCC") != std::string::npos)
            net->UpdateFaults(CNCT_IIS2, [](auto& f) { f.bccErrorRate = 0.0; });
    });
    ASSERT_TRUE(Req(CNCT_IIS2, PTN_IO_STATUS, 3));
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_COMPLETE});
    EXPECT_TRUE(zCheckFrame(rec.Answers()[0].data.data(),
                            static_cast<int32_t>(rec.Answers()[0].data.size())));
    ASSERT_TRUE(Eventually([&] { return net->Unit(CNCT_IIS2).acks == 1; }));
    EXPECT_EQ(net->Unit(CNCT_IIS2).naks, 1);
}

// Two NAKs from the unit end the exchange at once, without a time-out.
TEST_F(SimLink, TwoNaksEndTheExchange) {
    Make(tLINK_TIMEOUTS{600000, 600000, 600000});
    Faults(CNCT_EDS, [](auto& f) { f.nakRequests = 2; });
    ASSERT_TRUE(Req(CNCT_EDS, PTN_SOFT_VER, 2));
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_NO_RESPONSE});
    EXPECT_EQ(net->Unit(CNCT_EDS).requests, 2);
    EXPECT_TRUE(WaitState(LINK_ERROR));
}

// The historical log of IIS1 comes in two frames, 0x0001 and 0x8002, each
// acknowledged; with the first ACK lost, the resend repeats the ACK.
TEST_F(SimLink, TwoFrameLogWithAndWithoutALostAck) {
    for (int lose : {0, 1}) {
        SCOPED_TRACE(lose);
        Faults(CNCT_IIS1, [lose](auto& f) { f.loseAcks = lose; });
        const int acksBefore = net->Unit(CNCT_IIS1).acks;
        const int requestsBefore = net->Unit(CNCT_IIS1).requests;
        Recorder r;
        ASSERT_TRUE(Req(CNCT_IIS1, PTN_HIST_DATA, 1, {}, &r));
        ASSERT_TRUE(r.WaitCount(2));
        EXPECT_EQ(r.Results(), (std::vector<int32_t>{RSP_PARTIAL, RSP_COMPLETE}));
        auto a = r.Answers();
        EXPECT_EQ(BlockOf(a[0].data), 0x0001);
        EXPECT_EQ(BlockOf(a[1].data), 0x8002);
        ASSERT_TRUE(WaitState(LINK_IDLE));
        // The final ACK goes out after the answer has been handed over.
        EXPECT_TRUE(Eventually([&] { return net->Unit(CNCT_IIS1).acks - acksBefore == 2 + lose; }));
        EXPECT_EQ(net->Unit(CNCT_IIS1).requests, requestsBefore + 1);
    }
}

// Junk before an answer (a LEN 501 frame, a stray control byte) is passed
// over, and an answer with another unit's EM is taken like any other.
TEST_F(SimLink, JunkBeforeTheAnswerIsPassedOver) {
    struct Case {
        const char* name;
        std::function<void(signsim::Faults&)> fault;
    };
    const Case cases[] = {
        {"LEN 501",
         [](auto& f) {
             f.oversizeLen = 501;
             f.oversizeCount = 1;
         }},
        {"stray byte",
         [](auto& f) {
             f.strayByte = 0x07;
             f.strayCount = 1;
         }},
        {"foreign EM",
         [](auto& f) {
             f.foreignNode = CNCT_EDS;
             f.foreignCount = 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults(CNCT_SDS2, c.fault);
        const int naksBefore = net->Unit(CNCT_SDS2).naks;
        Recorder r;
        ASSERT_TRUE(Req(CNCT_SDS2, PTN_CONNECT, 3, {}, &r));
        ASSERT_TRUE(r.WaitCount(1));
        EXPECT_EQ(r.Results(), std::vector<int32_t>{RSP_COMPLETE});
        ASSERT_TRUE(WaitState(LINK_IDLE));
        EXPECT_EQ(net->Unit(CNCT_SDS2).naks, naksBefore);
    }
}

// The units' version answers carry NODE 6: complete, and the link idle.
TEST_F(SimLink, VersionAnswerCompletes) {
    ASSERT_TRUE(Req(CNCT_SDS1, PTN_SOFT_VER, 2));
    ASSERT_TRUE(rec.WaitCount(1));
    auto a = rec.Answers()[0];
    EXPECT_EQ(a.iResult, RSP_COMPLETE);
    EXPECT_EQ(a.data[FRM_COM], 0x04);
    EXPECT_EQ(a.data[FRM_NODE], 6);
    EXPECT_TRUE(WaitState(LINK_IDLE));
    // No ACK for a version answer.
    ASSERT_TRUE(net->WaitIdle(5000));
    EXPECT_EQ(net->Unit(CNCT_SDS1).acks, 0);
}

// Aborting a running self test puts the abort frame on the wire before the
// link threads stop: the unit has counted the abort when AbortRequest returns.
TEST_F(SimLink, SelfTestAbortReachesTheUnit) {
    ASSERT_TRUE(Req(CNCT_SDS1, PTN_SELF_TEST, 1, {0x80}));
    ASSERT_TRUE(Eventually([&] { return net->Unit(CNCT_SDS1).selfTestRunning; }));
    mgr->AbortRequest();
    ASSERT_TRUE(net->WaitIdle(5000));
    auto u = net->Unit(CNCT_SDS1);
    EXPECT_EQ(u.selfTestsAborted, 1);
    EXPECT_FALSE(u.selfTestRunning);
    EXPECT_TRUE(rec.Answers().empty());
    EXPECT_EQ(mgr->LinkState(), LINK_IDLE);
}

// A poll (3) waiting on a slow unit is stopped by a log request (1) and told
// so at once; an equal priority is refused.
TEST_F(SimLink, LogRequestReplacesAPoll) {
    Faults(CNCT_IIS2, [](auto& f) { f.delayMs = 60000; });
    Recorder poll, log, other;
    ASSERT_TRUE(Req(CNCT_IIS2, PTN_CONNECT, 3, {}, &poll));
    EXPECT_FALSE(Req(CNCT_IIS1, PTN_IO_STATUS, 3, {}, &other));
    ASSERT_TRUE(Req(CNCT_IIS1, PTN_HIST_DATA, 1, {}, &log));
    EXPECT_EQ(poll.Results(), std::vector<int32_t>{RSP_REPLACED});
    ASSERT_TRUE(log.WaitCount(2));
    EXPECT_EQ(log.Results(), (std::vector<int32_t>{RSP_PARTIAL, RSP_COMPLETE}));
    EXPECT_EQ(poll.Results(), std::vector<int32_t>{RSP_REPLACED});
    EXPECT_TRUE(other.Answers().empty());
}

namespace {

// Runs start, information and data the way the progress window does, each
// next request once the link is idle again.
struct Download {
    SimLink& t;
    Image& img;
    int32_t cnct;
    Recorder rec;

    bool Run(uint32_t address) {
        if (!t.ReqRaw(cnct, PTN_DOWN_START, 1, nullptr, 0, &rec)) return false;
        if (!rec.WaitCount(1) || !t.WaitState(LINK_IDLE)) return false;
        Bytes info = img.Info(address);
        if (!t.ReqRaw(cnct, PTN_DOWN_INFO, 1, info.data(), 8, &rec)) return false;
        if (!rec.WaitCount(2) || !t.WaitState(LINK_IDLE)) return false;
        tSOFT_DOWN_ZOZ_INFO dl{img.store->iDownBlockCnt, img.store.get()};
        return t.ReqRaw(cnct, PTN_DOWN_DATA, 1, &dl, sizeof dl, &rec);
    }
};

}  // namespace

// Three blocks: sent as 0x0001, 0x0002, 0x8003, progress 2/3 and 3/3, the
// unit's status frames as RSP_DL_FINAL up to "completed"; the link then
// stays busy and refuses every request.
TEST_F(SimLink, ThreeBlockDownload) {
    Image img({217 * 2 + 100}, 7);
    ASSERT_EQ(img.store->iDownBlockCnt, 3);
    Download dl{*this, img, CNCT_EDS, {}};
    ASSERT_TRUE(dl.Run(signsim::kLoadBase + 0x40000));
    ASSERT_TRUE(dl.rec.WaitCount(2 + 2 + 3));
    auto a = dl.rec.Answers();
    std::vector<int32_t> results;
    for (auto& x : a)
        results.push_back(x.iResult);
    EXPECT_EQ(results,
              (std::vector<int32_t>{RSP_DL_STARTED, RSP_DL_READY, RSP_DL_PROGRESS, RSP_DL_PROGRESS,
                                    RSP_DL_FINAL, RSP_DL_FINAL, RSP_DL_FINAL}));
    EXPECT_EQ(a[2].data, (Bytes{0, 2, 0, 3}));
    EXPECT_EQ(a[3].data, (Bytes{0, 3, 0, 3}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[4 + i].data[FRM_DATA], i + 1);
    EXPECT_EQ(img.store->iDownBlockNo, 3);
    auto u = net->Unit(CNCT_EDS);
    EXPECT_EQ(u.lastBlock, 3);
    EXPECT_TRUE(u.downloadLog.empty()) << u.downloadLog.front();
    EXPECT_EQ(net->Memory(CNCT_EDS, signsim::Area::Flash, 0x40000, img.bytes.size()), img.bytes);

    EXPECT_EQ(mgr->LinkState(), LINK_BUSY);
    EXPECT_EQ(mgr->RunningPriority(), 1);
    Recorder refused;
    EXPECT_FALSE(Req(CNCT_EDS, PTN_CONNECT, 3, {}, &refused));
    EXPECT_FALSE(Req(CNCT_EDS, PTN_HIST_DATA, 1, {}, &refused));
    mgr->AbortRequest();
    EXPECT_EQ(mgr->LinkState(), LINK_IDLE);
}

// A one-block image goes out as the last block at once and completes.
TEST_F(SimLink, OneBlockDownloadCompletes) {
    Image img({120}, 3);
    ASSERT_EQ(img.store->iDownBlockCnt, 1);
    Download dl{*this, img, CNCT_SDS2, {}};
    ASSERT_TRUE(dl.Run(signsim::kLoadBase + 0x80000));
    ASSERT_TRUE(dl.rec.WaitCount(2 + 3));
    std::vector<int32_t> results;
    for (auto& x : dl.rec.Answers())
        results.push_back(x.iResult);
    EXPECT_EQ(results, (std::vector<int32_t>{RSP_DL_STARTED, RSP_DL_READY, RSP_DL_FINAL,
                                             RSP_DL_FINAL, RSP_DL_FINAL}));
    EXPECT_EQ(dl.rec.Answers().back().data[FRM_DATA], 3);
    auto u = net->Unit(CNCT_SDS2);
    EXPECT_EQ(u.lastBlock, 1);
    EXPECT_EQ(u.lastStatus, 3);
    EXPECT_EQ(net->Memory(CNCT_SDS2, signsim::Area::Flash, 0x80000, img.bytes.size()), img.bytes);
}

// A unit that stops answering in the middle of a download: the block is
// sent again 20 times, then RSP_NO_RESPONSE and the link counts as failed.
TEST_F(SimLink, StalledDownloadEndsInNoResponse) {
    Make(tLINK_TIMEOUTS{4000, 3000, 20});
    Faults(CNCT_IIS1, [](auto& f) { f.stallAfterBlock = 2; });
    Image img({217 * 5}, 11);
    Download dl{*this, img, CNCT_IIS1, {}};
    ASSERT_TRUE(dl.Run(signsim::kLoadBase + 0xC0000));
    ASSERT_TRUE(dl.rec.WaitCount(2 + 2 + 1, 60000));
    auto a = dl.rec.Answers();
    EXPECT_EQ(a[3].data, (Bytes{0, 3, 0, 6}));
    EXPECT_EQ(a[4].iResult, RSP_NO_RESPONSE);
    EXPECT_TRUE(WaitState(LINK_ERROR));
    // Block 3 went out once and then with every resend.
    EXPECT_EQ(net->Unit(CNCT_IIS1).requests, 2 + 3 + 19);
}

// A full application-sized image (757 blocks) arrives whole.
TEST_F(SimLink, FullSizeDownloadArrivesWhole) {
    Image img({0x20000, 0x8000}, 1);
    ASSERT_EQ(img.store->iDownBlockCnt, 757);
    Download dl{*this, img, CNCT_IIS1, {}};
    ASSERT_TRUE(dl.Run(signsim::kLoadBase));
    ASSERT_TRUE(dl.rec.WaitCount(2 + 756 + 3, 120000));
    auto a = dl.rec.Answers();
    EXPECT_EQ(a[2 + 755].data, (Bytes{0x02, 0xF5, 0x02, 0xF5}));
    EXPECT_EQ(a.back().iResult, RSP_DL_FINAL);
    EXPECT_EQ(a.back().data[FRM_DATA], 3);
    auto u = net->Unit(CNCT_IIS1);
    EXPECT_TRUE(u.downloadLog.empty()) << u.downloadLog.front();
    EXPECT_EQ(u.downloadArea, signsim::Area::Application);
    EXPECT_EQ(net->Memory(CNCT_IIS1, signsim::Area::Application, 0, img.bytes.size()), img.bytes);
}

// A poll of the five units, each request made the moment the previous answer
// is in (as zozctl's poll and unit-ID commands do): every unit gets the ACK
// of its answer, and gets it before the next unit's request goes out.
TEST_F(SimLink, EachAnswerIsAcknowledgedBeforeTheNextRequest) {
    std::mutex m;
    std::vector<std::string> written;  // the ZOZ's messages, in write order
    net->SetTrace([&](const std::string& line) {
        if (line.rfind("ZOZ> ", 0) != 0) return;
        std::lock_guard lk(m);
        written.push_back(line);
    });
    Recorder answers[5];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(mgr->WaitIdle(5000)) << i;
        ASSERT_TRUE(Req(kAllUnits[i], PTN_CONNECT, 3, {}, &answers[i])) << i;
        ASSERT_TRUE(answers[i].WaitCount(1)) << i;
        EXPECT_EQ(answers[i].Results(), std::vector<int32_t>{RSP_COMPLETE}) << i;
    }
    for (int32_t unit : kAllUnits)
        EXPECT_TRUE(Eventually([&] { return net->Unit(unit).acks == 1; })) << zUnitName(unit);
    // Nothing writes once the link is gone; the trace may then let go of the list.
    mgr.reset();
    net->SetTrace(nullptr);

    std::lock_guard lk(m);
    auto at = [&](const std::string& what) {
        for (std::size_t i = 0; i < written.size(); ++i)
            if (written[i].find(what) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    for (int i = 0; i + 1 < 5; ++i) {
        const std::string unit = zUnitName(kAllUnits[i]);
        const std::string next = zUnitName(kAllUnits[i + 1]);
        const int ack = at("to " + unit + ": ACK");
        const int request = at("to " + next + ": connect");
        ASSERT_GE(ack, 0) << unit;
        EXPECT_LT(ack, request) << unit << " before " << next;
    }
}

// A unit that corrupts the BCC of every frame it sends: the ZOZ rejects the
// first with NAK and gives up at the second, for every kind of exchange,
// however long the answer time-out. The link is free for the next request.
TEST_F(SimLink, AUnitThatAlwaysCorruptsItsBccEndsInNoResponse) {
    Make(tLINK_TIMEOUTS{600000, 600000, 600000});
    Faults(CNCT_SDS2, [](auto& f) { f.bccErrorRate = 1.0; });
    const int32_t patterns[] = {PTN_CONNECT, PTN_SOFT_VER, PTN_HIST_DATA, PTN_IO_STATUS};
    for (int32_t ptn : patterns) {
        SCOPED_TRACE(ptn);
        const int naksBefore = net->Unit(CNCT_SDS2).naks;
        Recorder r;
        ASSERT_TRUE(Req(CNCT_SDS2, ptn, 2, {}, &r));
        ASSERT_TRUE(r.WaitCount(1));
        EXPECT_EQ(r.Results(), std::vector<int32_t>{RSP_NO_RESPONSE});
        ASSERT_TRUE(mgr->WaitIdle(5000));
        EXPECT_EQ(mgr->LinkState(), LINK_ERROR);
        ASSERT_TRUE(net->WaitIdle(5000));
        EXPECT_EQ(net->Unit(CNCT_SDS2).naks - naksBefore, 1);
    }
    // Healthy again: the next request runs.
    Faults(CNCT_SDS2, [](auto& f) { f.bccErrorRate = 0.0; });
    Recorder ok;
    ASSERT_TRUE(Req(CNCT_SDS2, PTN_CONNECT, 3, {}, &ok));
    ASSERT_TRUE(ok.WaitCount(1));
    EXPECT_EQ(ok.Results(), std::vector<int32_t>{RSP_COMPLETE});
}

// A self test that has delivered its result is over: neither an explicit
// abort, nor a later request, nor the program's exit sends the unit an abort.
TEST_F(SimLink, AFinishedSelfTestIsNotAbortedAtLaterStops) {
    ASSERT_TRUE(Req(CNCT_SDS1, PTN_SELF_TEST, 1, {0x80}));
    ASSERT_TRUE(rec.WaitCount(1));
    EXPECT_EQ(rec.Results(), std::vector<int32_t>{RSP_COMPLETE});
    ASSERT_TRUE(mgr->WaitIdle(5000));
    mgr->AbortRequest();
    mgr->AbortRequest();
    mgr.reset();  // program exit
    ASSERT_TRUE(net->WaitIdle(5000));
    auto u = net->Unit(CNCT_SDS1);
    EXPECT_EQ(u.requests, 1);  // the self-test request only
    EXPECT_EQ(u.selfTestsStarted, 1);
    EXPECT_EQ(u.selfTestsAborted, 0);
}

namespace {

// Records a log frame carries: LEN = NODE, EM, COM, a 10-byte head and 14
// bytes a record.
int RecordsIn(const Bytes& frame) {
    const int len = zGetBE16(frame.data() + FRM_LEN);
    return len >= 13 ? (len - 13) / 14 : 0;
}

std::string CrcText(uint16_t crc) {
    char t[8];
    std::snprintf(t, sizeof t, "%04X", static_cast<unsigned>(crc));
    return t;
}

}  // namespace

// A network that holds answers back past the resend, doubles them, lets
// another unit's frame in first, or delivers the CRC of another area first;
// a unit that sends log block 1 twice. Every request ends with its own
// answer, or with the failure of a silent unit: never with a frame that
// answers something else, and never with a record twice.
TEST_F(SimLink, EachFaultEndsWithTheAnswerOrAFailureNeverAnotherOne) {
    // CRC answers wait 300 ms here, so a hold of 700 ms outlasts the resend.
    Make(tLINK_TIMEOUTS{4000, 300, 300});
    struct Step {
        int32_t cnct, ptn;
        Bytes data;
    };
    struct Case {
        const char* name;
        int32_t node;
        std::function<void(signsim::Faults&)> fault;
        std::vector<Step> steps;
        bool mayFail;  // ending as a silent unit's exchange is right too
    };
    const std::vector<Case> cases = {
        {"CRC answer held past the resend", CNCT_SDS1,
         [](auto& f) {
             f.holdMs = 700;
             f.holdCount = 1;
         },
         {{CNCT_SDS1, PTN_CRC_CHECK, {0x20}}, {CNCT_SDS1, PTN_CRC_CHECK, {0x60}}},
         false},
        {"connect answer held past the resend", CNCT_IIS2,
         [](auto& f) {
             f.holdMs = 700;
             f.holdCount = 1;
         },
         {{CNCT_IIS2, PTN_CONNECT, {}}, {CNCT_IIS1, PTN_CONNECT, {}}, {CNCT_IIS2, PTN_HIST_DATA, {}}},
         false},
        {"every frame doubled", CNCT_IIS2, [](auto& f) { f.duplicateCount = -1; },
         {{CNCT_IIS2, PTN_HIST_DATA, {}}, {CNCT_IIS2, PTN_CRC_CHECK, {0x80}},
          {CNCT_IIS2, PTN_CONNECT, {}}},
         true},
        {"another unit's frame first", CNCT_SDS2,
         [](auto& f) {
             f.strangerNode = CNCT_IIS1;
             f.strangerCount = -1;
         },
         {{CNCT_SDS2, PTN_CONNECT, {}}, {CNCT_SDS2, PTN_HIST_DATA, {}},
          {CNCT_SDS2, PTN_CRC_CHECK, {0x01}}},
         false},
        {"the CRC of another area first", CNCT_EDS,
         [](auto& f) {
             f.crcOtherSelector = 0x20;
             f.crcOtherCount = 1;
         },
         {{CNCT_EDS, PTN_CRC_CHECK, {0x40}}},
         false},
        {"log block 1 sent twice", CNCT_IIS1, [](auto& f) { f.repeatFirstBlock = 1; },
         {{CNCT_IIS1, PTN_HIST_DATA, {}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net->Reset();
        Faults(c.node, c.fault);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.ptn);
            Recorder r;
            ASSERT_TRUE(Eventually([&] { return Req(s.cnct, s.ptn, 1, s.data, &r); }));
            ASSERT_TRUE(Eventually([&] {
                auto rs = r.Results();
                return !rs.empty() && rs.back() != RSP_PARTIAL;
            }));
            const auto answers = r.Answers();
            const int32_t last = answers.back().iResult;
            if (c.mayFail && last == RSP_NO_RESPONSE) continue;
            ASSERT_EQ(last, RSP_COMPLETE);
            int records = 0;
            uint16_t previous = 0;
            for (const Answer& a : answers) {
                ASSERT_GT(a.data.size(), static_cast<size_t>(FRM_DATA));
                const uint8_t em = a.data[FRM_EM];
                EXPECT_TRUE(em == 0x20 + s.cnct || em == 0x30 + s.cnct) << int(em);
                EXPECT_EQ(a.data[FRM_COM], zCommandCode(s.ptn) + 1);
                const uint16_t block = zGetBE16(a.data.data() + FRM_BLOCK) & 0x7FFF;
                EXPECT_EQ(block, previous + 1) << "each block once, in order";
                previous = block;
                records += RecordsIn(a.data);
            }
            if (s.ptn == PTN_HIST_DATA) {
                EXPECT_EQ(records, static_cast<int>(net->GetScenario().Unit(s.cnct).history.size()));
            }
            if (s.ptn == PTN_CRC_CHECK) {
                const Bytes& f = answers.back().data;
                ASSERT_GE(f.size(), 16u);
                EXPECT_EQ(f[FRM_DATA], s.data[0]);
                EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16),
                          CrcText(*net->AreaCrc(s.cnct, s.data[0])));
            }
        }
        ASSERT_TRUE(net->WaitIdle(15000));
        Faults(c.node, [](auto& f) { f = signsim::Faults{}; });
    }
}
