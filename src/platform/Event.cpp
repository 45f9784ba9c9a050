#include "Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

// One lock and one condition for all events: the program has a handful of
// them and waits on one or two at a time, so a shared wake-up is simple and
// makes waiting for the first of several events free of races.
std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::condition_variable& cond() {
    static std::condition_variable c;
    return c;
}

template <typename Pred>
bool waitFor(std::unique_lock<std::mutex>& lk, int64_t timeoutMs, Pred pred) {
    if (timeoutMs < 0) {
        cond().wait(lk, pred);
        return true;
    }
    return cond().wait_for(lk, std::chrono::milliseconds(timeoutMs), pred);
}

}  // namespace

Event::Event(bool initiallySet) : mSet(initiallySet) {}

void Event::Set() {
    {
        std::lock_guard lk(lock());
        mSet = true;
    }
    cond().notify_all();
}

void Event::Reset() {
    std::lock_guard lk(lock());
    mSet = false;
}

bool Event::IsSet() const {
    std::lock_guard lk(lock());
    return mSet;
}

bool Event::Wait(int64_t timeoutMs) const {
    std::unique_lock lk(lock());
    return waitFor(lk, timeoutMs, [this] { return mSet; });
}

int Event::WaitAny(const Event& first, const Event& second, int64_t timeoutMs) {
    std::unique_lock lk(lock());
    if (!waitFor(lk, timeoutMs, [&] { return first.mSet || second.mSet; })) return -1;
    return first.mSet ? 0 : 1;
}

}  // namespace platform
