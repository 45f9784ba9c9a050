#pragma once

#include <cstdint>

namespace platform {

// Manual-reset event: stays set until Reset, wakes every waiter.
class Event {
public:
    static constexpr int64_t kInfinite = -1;

    Event() = default;
    explicit Event(bool initiallySet);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // True when the event is set within `timeoutMs` (kInfinite: no limit).
    bool Wait(int64_t timeoutMs = kInfinite) const;

    // Waits for the first of two events: 0 or 1 for the one that is set
    // (the first when both are), -1 on time-out.
    static int WaitAny(const Event& first, const Event& second, int64_t timeoutMs = kInfinite);

private:
    bool mSet = false;
};

}  // namespace platform
