#pragma once

// One program per user: a lock file held with flock for the life of the
// process, released by the system however the process ends.

#include <string>

namespace ZOZ {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock; false when another holds it.
    bool TryAcquire();
    void Release();
    bool Held() const { return mFd >= 0; }

    // "RX-9 Sign ZOZ" in the user's runtime folder ($XDG_RUNTIME_DIR, else /tmp).
    static std::string Path();

private:
    int mFd = -1;
};

// What comes before the main window: the single-instance lock, then the
// support files of `programFolder`. False (after the message) when the
// program must end.
bool zStartUp(InstanceLock& lock, const std::string& programFolder);

inline constexpr const char* kAlreadyStarted = "Application is already started !!";

}  // namespace ZOZ
