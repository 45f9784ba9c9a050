#pragma once

// A recording driver backend for tests: logs every call in order and hands
// out queued incoming messages.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ldv.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

struct FakeLdvState {
    std::mutex mutex;
    std::condition_variable changed;  // notified after every write
    std::vector<std::string> calls;  // "read:empty", "read:msg", "write", "event:set", "event:null"
    std::vector<Bytes> writes;
    std::vector<std::chrono::steady_clock::time_point> writeTimes;
    std::deque<Bytes> incoming;
    short writeStatus = 0;
    bool opened = false;
    int opens = 0;
    int closes = 0;
    std::vector<std::size_t> closedAfterWrites;  // writes.size() at each close
    // The scripted peer: called (under the lock) with every message written;
    // whatever it returns is queued as incoming, so a test can answer each
    // request the way a unit would, or not at all.
    std::function<std::vector<Bytes>(const Bytes& written)> responder;

    void Push(Bytes msg) {
        std::lock_guard lk(mutex);
        incoming.push_back(std::move(msg));
    }
    void SetResponder(std::function<std::vector<Bytes>(const Bytes& written)> r) {
        std::lock_guard lk(mutex);
        responder = std::move(r);
    }
    // Waits (bounded) until `pred` holds; `pred` runs under the lock.
    template <typename Pred>
    bool WaitUntil(Pred pred, int timeoutMs = 10000) {
        std::unique_lock lk(mutex);
        return changed.wait_for(lk, std::chrono::milliseconds(timeoutMs), pred);
    }
};

// Registers the backend for device names equal to `name` for the lifetime of
// the object; every open shares the one state.
class FakeLdv {
public:
    explicit FakeLdv(std::string name = "FAKE");
    ~FakeLdv();
    FakeLdvState& State() { return *mState; }

private:
    std::string mName;
    std::shared_ptr<FakeLdvState> mState;
};

Bytes Hex(const std::string& text);  // "14 1A 40" -> bytes

}  // namespace testsupport
