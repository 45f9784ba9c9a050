/*
 * Supplies a fake LDV backend for tests. FakeLdv registers a factory under "fake:" plus its name
 * that opens a FakeDevice only for that exact device name, and every device it opens shares one
 * FakeLdvState, so a test holding the state sees each read, write, event registration and close.
 * Writes pass through the optional responder, whose replies are queued for later reads; the
 * destructor removes the backend again.
 */
#include "FakeLdv.h"

#include <cstring>
#include <sstream>

#include "platform/Event.h"

namespace testsupport {
namespace {

class FakeDevice : public platform::LdvDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakeLdvState> s) : mState(std::move(s)) {}

    // An empty queue gives LDV_NO_MSG; an oversized message is still popped and discarded, so the
    // next read returns the one after it, and length is only set on success.
    short Read(void* buffer, unsigned short capacity, unsigned short& length) override {
        std::lock_guard lk(mState->mutex);
        if (mState->incoming.empty()) {
            mState->calls.push_back("read:empty");
            return LDV_NO_MSG;
        }
        Bytes msg = std::move(mState->incoming.front());
        mState->incoming.pop_front();
        if (msg.size() > capacity) {
            mState->calls.push_back("read:toolong");
            return LDV_BUFFER_TOO_SMALL;
        }
        mState->calls.push_back("read:msg");
        std::memcpy(buffer, msg.data(), msg.size());
        length = static_cast<unsigned short>(msg.size());
        return LDV_OK;
    }

    ~FakeDevice() override {
        {
            std::lock_guard lk(mState->mutex);
            ++mState->closes;
            // Each close records how many writes preceded it; the notify comes after the lock is
            // released.
            mState->closedAfterWrites.push_back(mState->writes.size());
        }
        mState->changed.notify_all();
    }

    short Write(const void* message, unsigned short length) override {
        short status;
        {
            std::lock_guard lk(mState->mutex);
            mState->calls.push_back("write");
            auto* p = static_cast<const uint8_t*>(message);
            mState->writes.emplace_back(p, p + length);
            mState->writeTimes.push_back(std::chrono::steady_clock::now());
            // The responder runs with the lock held, so it must not call Push or SetResponder,
            // which lock the same non-recursive mutex.
            if (mState->responder) {
                for (auto& m : mState->responder(mState->writes.back()))
                    mState->incoming.push_back(std::move(m));
            }
            // The configured status is returned only after the write is recorded, so a failing
            // write still appears in writes and calls.
            status = mState->writeStatus;
        }
        mState->changed.notify_all();
        return status;
    }

    void RegisterEvent(platform::Event* event) override {
        std::lock_guard lk(mState->mutex);
        mState->calls.push_back(event ? "event:set" : "event:null");
    }

private:
    std::shared_ptr<FakeLdvState> mState;
};

}  // namespace

FakeLdv::FakeLdv(std::string name)
    : mName(std::move(name)), mState(std::make_shared<FakeLdvState>()) {
    // The factory captures copies, so it does not refer to this object, and the shared state
    // outlives it in every open device.
    auto state = mState;
    auto wanted = mName;
    platform::LdvAddBackend("fake:" + mName, [state, wanted](const std::string& dev) {
        std::unique_ptr<platform::LdvDevice> d;
        // Any other device name gets a null pointer.
        if (dev == wanted) {
            d = std::make_unique<FakeDevice>(state);
            std::lock_guard lk(state->mutex);
            state->opened = true;
            ++state->opens;
        }
        return d;
    });
}

FakeLdv::~FakeLdv() {
    platform::LdvRemoveBackend("fake:" + mName);
}

// Parses whitespace-separated base-16 tokens, e.g. "14 1A 40" gives 0x14, 0x1A, 0x40; a value
// above 0xFF keeps only its low byte, and stoul throws on a token that is not hex.
Bytes Hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok)
        out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
}

}  // namespace testsupport
