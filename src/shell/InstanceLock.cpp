#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Message.h"
#include "app/ConfigFiles.h"

namespace ZOZ {

namespace {

int OpenDirectory(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A folder only this user can write to: a real folder, ours, no access for others.
bool PrivateFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLock::Outcome InstanceLock::Fail(const std::string& why) {
    mProblem = "No single-instance lock (" + mPath + ": " + why + "); starting without it.";
    return Outcome::Unavailable;
}

// The folder for the lock file, opened; -1 with mPath and errno set when none.
int InstanceLock::OpenFolder() {
    // $XDG_RUNTIME_DIR is the session's and must be ours: after su without
    // a login it may still name the previous user's.
    std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/') {
        int fd = OpenDirectory(runtime);
        if (fd >= 0 && PrivateFolder(fd)) {
            mPath = runtime + "/" + kFileName;
            return fd;
        }
        if (fd >= 0) ::close(fd);
    }
    std::string base = Env("TMPDIR");
    if (base.empty() || base[0] != '/') base = "/tmp";
    std::string folder = base + "/zoz-" + std::to_string(::geteuid());
    mPath = folder + "/" + kFileName;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int fd = OpenDirectory(folder);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) errno = ENOTDIR;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    // Ours but opened up (an old umask, a chmod): close it again.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

InstanceLock::Outcome InstanceLock::TryAcquire() {
    if (mFd >= 0) return Outcome::Acquired;
    mProblem.clear();
    int folder = OpenFolder();
    if (folder < 0) {
        const int error = errno;
        if (error == EPERM) return Fail("the folder belongs to another user");
        if (error == ENOTDIR) return Fail("the folder is a link or not a folder");
        return Fail(std::strerror(error));
    }
    int fd = ::openat(folder, kFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    ::close(folder);
    if (fd < 0) return Fail(openError == ELOOP ? "the file is a link" : std::strerror(openError));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Fail("not a file of this user");
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Outcome::HeldElsewhere;
        return Fail(std::strerror(error));
    }
    mFd = fd;
    return Outcome::Acquired;
}

void InstanceLock::Release() {
    if (mFd < 0) return;
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
}

bool zStartUp(InstanceLock& lock, const std::string& programFolder) {
    switch (lock.TryAcquire()) {
    case InstanceLock::Outcome::HeldElsewhere:
        platform::ShowMessage(platform::MsgKind::Information, kAlreadyStarted);
        return false;
    case InstanceLock::Outcome::Unavailable:
        // The operator is not kept out, but not silently either; the main
        // window puts the same line in the trace log once it has one.
        std::fprintf(stderr, "zoz: %s\n", lock.Problem().c_str());
        break;
    case InstanceLock::Outcome::Acquired:
        break;
    }
    if (!Common::zCheckIniFileExistence(programFolder)) {
        lock.Release();
        return false;
    }
    return true;
}

}  // namespace ZOZ
