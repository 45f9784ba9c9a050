#pragma once

// One program per user: a lock file held with flock for the life of the
// process, released by the system however the process ends.
//
// The file lies in the user's runtime folder ($XDG_RUNTIME_DIR) when that is
// the user's own, otherwise in a folder of the user's own below the
// temporary folder ($TMPDIR, else /tmp): zoz-<uid>, made 0700. Neither the
// folder nor the file is used when it is a link or belongs to someone else,
// so another user can neither keep this user out nor plant the file.

#include <string>

namespace ZOZ {

class InstanceLock {
public:
    enum class Outcome {
        Acquired,       // this process holds the lock
        HeldElsewhere,  // another process of this user holds it
        Unavailable,    // no lock could be made; Problem() says why
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome TryAcquire();
    void Release();
    bool Held() const { return mFd >= 0; }

    // The lock file tried last (empty before the first try).
    const std::string& Path() const { return mPath; }
    // One line on why no lock could be made (empty unless Unavailable).
    const std::string& Problem() const { return mProblem; }

    static constexpr const char* kFileName = "RX-9 Sign ZOZ";

private:
    int OpenFolder();
    Outcome Fail(const std::string& why);

    int mFd = -1;
    std::string mPath;
    std::string mProblem;
};

// What comes before the main window: the single-instance lock, then the
// support files of `programFolder`. False (after the message) when the
// program must end. A lock that cannot be made at all is reported on
// standard error and the program starts without it.
bool zStartUp(InstanceLock& lock, const std::string& programFolder);

inline constexpr const char* kAlreadyStarted = "Application is already started !!";

}  // namespace ZOZ
