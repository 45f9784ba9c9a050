/*
 * Sets up a request manager on a scripted fake interface named "PEER". Tests can rebuild the
 * manager with other time-outs, read the fake's counters and writes under its mutex, and send
 * requests whose answers go to a Recorder. Peer turns an answer function into a responder: it
 * ignores interface commands and passes the ZOZ's control bytes and frames to separate handlers.
 */
#pragma once

// A request manager on a scripted fake interface, with short answer time-outs.

#include <gtest/gtest.h>

#include <memory>

#include "FakeLdv.h"
#include "LinkTestUtil.h"
#include "UnitMessages.h"
#include "link/CZComManage.h"
#include "link/ComDefs.h"

namespace linktest {

using namespace ZOZ::Communication;
using testsupport::FakeLdv;
using testsupport::FakeLdvState;

inline constexpr tLINK_TIMEOUTS kFast{400, 300, 100};

struct LinkFixture : testing::Test {
    FakeLdv fake{"PEER"};
    std::unique_ptr<CZComManage> mgr;
    Recorder rec;

    void SetUp() override { Make(kFast); }
    void Make(tLINK_TIMEOUTS t) {
        // Resetting first destroys the old manager before the new one is built. Assigning directly
        // would keep both alive on the same fake until the assignment.
        mgr.reset();
        mgr = std::make_unique<CZComManage>("PEER", t);
    }
    FakeLdvState& S() { return fake.State(); }
    int Opens() {
        // The fake's own threads update these counters, so they are read under its mutex.
        std::lock_guard lk(S().mutex);
        return S().opens;
    }
    int Closes() {
        std::lock_guard lk(S().mutex);
        return S().closes;
    }

    // Application messages written so far (commands to the interface left out).
    std::vector<Bytes> AppWrites() {
        // Only application messages are copied, under the lock, so the result can be indexed
        // safely while the fake goes on writing.
        std::lock_guard lk(S().mutex);
        std::vector<Bytes> out;
        for (auto& w : S().writes)
            if (testsupport::IsAppMsg(w)) out.push_back(w);
        return out;
    }
    std::size_t AppWriteCount() { return AppWrites().size(); }
    bool WaitAppWrites(std::size_t n) {
        return S().WaitUntil([&] {
            std::size_t c = 0;
            for (auto& w : S().writes)
                c += testsupport::IsAppMsg(w) ? 1 : 0;
            return c >= n;
        });
    }

    bool Req(int32_t cnct, int32_t ptn, int32_t prio, const Bytes& data = {},
             Recorder* r = nullptr) {
        _tCOM_REQUEST_PARAM p = linktest::MakeRequest(cnct, ptn, prio, data);
        // Without a Recorder of its own, the answers go to the fixture's shared rec.
        return mgr->Request(&p, (r ? r : &rec)->Delegate());
    }
    bool WaitState(int32_t state) {
        return Eventually([&] { return mgr->LinkState() == state; });
    }
};

// Answers every application frame the ZOZ writes with `answer(frame)`; ACKs
// and NAKs from the ZOZ go to `onControl`.
inline std::function<std::vector<Bytes>(const Bytes&)> Peer(
    std::function<std::vector<Bytes>(const Bytes& frame)> answer,
    std::function<std::vector<Bytes>(uint8_t control)> onControl = nullptr) {
    // Non-application messages get no reply. A control byte goes to onControl, and a frame to
    // answer. A handler left empty means no reply.
    return [answer, onControl](const Bytes& w) -> std::vector<Bytes> {
        if (!testsupport::IsAppMsg(w)) return {};
        if (auto c = testsupport::ControlOf(w))
            return onControl ? onControl(*c) : std::vector<Bytes>{};
        return answer ? answer(testsupport::FrameOf(w)) : std::vector<Bytes>{};
    };
}

}  // namespace linktest
