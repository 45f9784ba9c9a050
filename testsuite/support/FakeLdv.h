#pragma once

// A recording driver backend for tests: logs every call in order and hands
// out queued incoming messages.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ldv.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

struct FakeLdvState {
    std::mutex mutex;
    std::vector<std::string> calls;  // "read:empty", "read:msg", "write", "event:set", "event:null"
    std::vector<Bytes> writes;
    std::deque<Bytes> incoming;
    short writeStatus = 0;
    bool opened = false;

    void Push(Bytes msg) {
        std::lock_guard lk(mutex);
        incoming.push_back(std::move(msg));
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
