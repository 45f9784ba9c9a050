#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Message.h"
#include "app/ConfigFiles.h"

namespace ZOZ {

InstanceLock::~InstanceLock() {
    Release();
}

std::string InstanceLock::Path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = (runtime && *runtime) ? runtime : "/tmp";
    return folder + "/RX-9 Sign ZOZ";
}

bool InstanceLock::TryAcquire() {
    if (mFd >= 0) return true;
    int fd = ::open(Path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no place for a lock: do not keep the operator out
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

void InstanceLock::Release() {
    if (mFd < 0) return;
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
}

bool zStartUp(InstanceLock& lock, const std::string& programFolder) {
    if (!lock.TryAcquire()) {
        platform::ShowMessage(platform::MsgKind::Information, kAlreadyStarted);
        return false;
    }
    if (!Common::zCheckIniFileExistence(programFolder)) {
        lock.Release();
        return false;
    }
    return true;
}

}  // namespace ZOZ
