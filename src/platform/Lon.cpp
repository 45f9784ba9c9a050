/*
 * Opens Linux LON network interfaces for the LDV driver and resolves device names to interfaces.
 * LonOpenSocket tries a packet socket directly and, only on a permission refusal, spawns the
 * helper, which hands the descriptor back over a socket pair; describe turns each refusal into a
 * one-line reason. LonDevice owns one socket: attach puts the interface into host mode and starts
 * a reader thread that fills an inbox and sets the registered event, Read takes messages from that
 * inbox, and Write reopens a failed or closed socket before sending. RegisterLonBackend joins
 * LonResolveDevice and LonDevice::Open into the driver once.
 */
#include "Lon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/Event.h"
#include "platform/LonSocket.h"
#include "platform/Trace.h"
#include "platform/ldv.h"

namespace platform {
namespace {

constexpr const char* kHelperName = "zoz-lonopen";
// The helper answers at once; a bound so that a stuck one cannot hang a request.
constexpr int kHelperBoundMs = 5000;

using Bytes = std::vector<uint8_t>;

// Guards gHelperPath, because SetLonHelperPath may change it while another thread reads it through
// LonHelperPath.
std::mutex gHelperMutex;
std::string gHelperPath;

// Gives the folder of the running executable from /proc/self/exe, or "." when that link cannot be
// read. readlink does not terminate its output, so the length n builds the string. Example:
// /opt/zoz/bin/app gives /opt/zoz/bin, and /app gives /.
std::string programFolder() {
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    std::string path(exe, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Gives the login name of the real user for messages, or the literal text $USER when the password
// entry cannot be read.
std::string userName() {
    char buf[1024];
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && pw.pw_name)
        return pw.pw_name;
    return "$USER";
}

// Lists every interface whose index, type and up flag can be queried, sorted by index. An
// interface that vanishes between the listing and the query is skipped. The order matters, because
// LonResolveDevice maps LON<n> to element n-1.
std::vector<NetInterface> allInterfaces() {
    std::vector<NetInterface> out;
    struct if_nameindex* list = if_nameindex();
    if (!list) return out;
    for (struct if_nameindex* i = list; i->if_index != 0 && i->if_name; ++i) {
        NetInterface ni;
        int err = 0;
        if (LonQueryInterface(i->if_name, &ni.index, &ni.type, &ni.up, &err) != kLonOk) continue;
        ni.name = i->if_name;
        out.push_back(std::move(ni));
    }
    if_freenameindex(list);
    std::sort(out.begin(), out.end(),
              [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
    return out;
}

// The one-line reason for a refusal of `ifname`.
std::string describe(int status, const std::string& ifname, int err, unsigned type) {
    // A kLonPermission status arrives here only from the helper's answer, so that message names
    // the helper. An err of 0 falls back to EPERM, or to EIO in the default case, so strerror gets
    // a real code.
    switch (status) {
        case kLonBadName:
            return "\"" + ifname + "\" is not a possible interface name";
        case kLonNoInterface:
            return "no network interface named " + ifname +
                   "; LON interfaces here: " + LonInterfacesText();
        case kLonDown:
            return "the interface " + ifname +
                   " is down; plug the LON interface in and wait until its driver brings it up";
        case kLonNotLon:
            return ifname + " is not a LON interface (hardware type " + std::to_string(type) +
                   "); LON interfaces here: " + LonInterfacesText();
        case kLonPermission:
            return "permission refused: the helper " + LonHelperPath() +
                   " may not open packet sockets (" + std::strerror(err ? err : EPERM) +
                   "): it needs cap_net_raw, which its package sets (or: sudo setcap "
                   "cap_net_raw=ep " +
                   LonHelperPath() + ")";
        default:
            return "cannot open " + ifname + ": " + std::strerror(err ? err : EIO);
    }
}

// Runs the helper for `ifname`: the descriptor it hands over, or -1 with `why`.
int openThroughHelper(const std::string& ifname, std::string& why) {
    // A missing helper is told apart here; a helper that exists but may not be run shows up later
    // as a spawn error.
    const std::string helper = LonHelperPath();
    if (access(helper.c_str(), F_OK) != 0) {
        why = "permission refused: opening a LON interface needs root or the helper " + helper +
              ", which is missing";
        return -1;
    }
    // SEQPACKET keeps the helper's answer as one message, so a single recvmsg gets both status
    // words and the descriptor together.
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
        why = std::string("cannot start the helper: ") + std::strerror(errno);
        return -1;
    }
    // Above the standard descriptors, so that the dup2 to 3 below is a real
    // copy (which drops close-on-exec) in the helper only.
    const int childEnd = fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
    // Only the duplicate is needed, so childEnd is left as the parent's only copy of the helper's
    // end.
    close(sv[1]);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The helper gets /dev/null on stdin, the socket end as descriptor 3 (named by fdText), an
    // empty signal mask and an empty environment. It therefore inherits neither the program's
    // blocked signals nor its variables.
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, childEnd, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    const std::string fdText = "3";
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(ifname.c_str()),
                    const_cast<char*>(fdText.c_str()), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    // When the duplication failed, fcntl's errno becomes the spawn error and no helper is started.
    const int spawnErr =
        childEnd < 0 ? errno : posix_spawn(&pid, helper.c_str(), &fa, &attr, argv, envp);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The parent closes its copy of the child's end so that a helper which exits without answering
    // wakes the poll with a hang-up instead of running into the bound.
    if (childEnd >= 0) close(childEnd);
    if (spawnErr != 0) {
        close(sv[0]);
        // EACCES or EPERM from the spawn is reported as the user not being in group zoz.
        if (spawnErr == EACCES || spawnErr == EPERM)
            why = "permission refused: the user " + userName() +
                  " is not in group zoz (sudo adduser " + userName() + " zoz, then log in again)";
        else
            why = "cannot start the helper " + helper + ": " + std::strerror(spawnErr);
        return -1;
    }

    int fd = -1;
    // Preset to kLonFailed so that a short or absent answer never reads as success.
    int32_t body[2] = {kLonFailed, 0};
    pollfd p{sv[0], POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, kHelperBoundMs);
    } while (ready < 0 && errno == EINTR);
    bool answered = false;
    if (ready > 0) {
        iovec iov{body, sizeof body};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // MSG_DONTWAIT is used because poll may have woken on a hang-up with nothing queued.
        // MSG_CMSG_CLOEXEC marks the received descriptor close-on-exec.
        const ssize_t n = recvmsg(sv[0], &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        // An answer counts only when it has exactly two 32-bit words: the status, then the errno
        // that describe reports.
        answered = n == static_cast<ssize_t>(sizeof body);
        // Only the first descriptor passed is kept; any further ones are closed so that none of
        // them leaks.
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n > 0 && c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                c->cmsg_len == CMSG_LEN(sizeof(int))) {
                int got;
                std::memcpy(&got, CMSG_DATA(c), sizeof got);
                if (fd < 0)
                    fd = got;
                else
                    close(got);
            }
        }
    } else {
        // On a time-out or a poll error the helper is killed, so the waitpid below cannot hang on
        // it.
        kill(pid, SIGKILL);
    }
    close(sv[0]);
    int st = 0;
    // The helper is reaped on every path after a successful spawn, whether it answered or not.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (answered && body[0] == kLonOk && fd >= 0) return fd;
    // A descriptor that comes with a failure status is closed and not used.
    if (fd >= 0) close(fd);
    if (!answered) {
        why = "the helper " + helper + " gave no answer";
        return -1;
    }
    int index = 0;
    unsigned type = 0;
    bool up = false;
    int err = 0;
    // The interface is queried again only for its hardware type, which the kLonNotLon message
    // shows; the status of this query is ignored.
    LonQueryInterface(ifname.c_str(), &index, &type, &up, &err);
    why = describe(body[0], ifname, body[1], type);
    return -1;
}

// One open LON interface. A reader thread collects incoming messages so that
// Read never blocks. When the interface fails (down, unplugged) the socket is
// dropped, and the next write opens the interface of that name again.
class LonDevice final : public LdvDevice {
public:
    // Open calls attach under mIoMutex, as attach requires. On failure the half-made device is
    // destroyed, and its destructor's detach returns at once because mFd is -1 after any failed
    // attach.
    static std::unique_ptr<LonDevice> Open(const std::string& ifname, std::string& why) {
        std::unique_ptr<LonDevice> dev(new LonDevice(ifname));
        std::lock_guard lk(dev->mIoMutex);
        if (!dev->attach(why)) return nullptr;
        return dev;
    }

    // Returns the interface to layer 2 unless it has failed, then stops the reader and closes both
    // descriptors.
    ~LonDevice() override {
        std::lock_guard lk(mIoMutex);
        detach(true);
    }

    // Read never blocks, because it only takes from the inbox the reader fills. A failure is
    // reported as LDV_DEVICE_ERROR once, and only after every queued message has been read; after
    // that an empty inbox gives LDV_NO_MSG until a write reopens the interface.
    short Read(void* buffer, unsigned short capacity, unsigned short& length) override {
        std::lock_guard lk(mMutex);
        if (mInbox.empty()) {
            if (mFailed && mReportFailure) return takeFailure();
            return LDV_NO_MSG;
        }
        Bytes msg = std::move(mInbox.front());
        mInbox.pop_front();
        return platform::LdvCopyMessage(msg, buffer, capacity, length);
    }

    // A closed or failed socket is reopened first, under mIoMutex, so no other write and no
    // destructor can interleave. Here detach(false) does not send the layer-2 command.
    short Write(const void* message, unsigned short length) override {
        std::lock_guard lk(mIoMutex);
        if (mFd < 0 || mFailed) {
            detach(false);
            std::string why;
            if (!attach(why)) {
                zDebugOutput("lon: %s: %s\n", mIfname.c_str(), why.c_str());
                return LDV_DEVICE_ERROR;
            }
            zDebugOutput("lon: %s opened again\n", mIfname.c_str());
        }
        return sendLocked(message, length) ? LDV_OK : LDV_DEVICE_ERROR;
    }

    void RegisterEvent(Event* event) override {
        std::lock_guard lk(mMutex);
        mEvent = event;
    }

private:
    explicit LonDevice(std::string ifname) : mIfname(std::move(ifname)) {}

    // Clears the once-only flag; mFailed stays set until attach succeeds. Callers hold mMutex.
    short takeFailure() {
        mReportFailure = false;
        return LDV_DEVICE_ERROR;
    }

    // With mIoMutex held.
    bool sendLocked(const void* message, size_t length) {
        // The send is non-blocking, so a full send queue fails this write instead of stalling the
        // caller, and MSG_NOSIGNAL stops a dead socket from raising SIGPIPE. A short send counts
        // as EIO.
        ssize_t n;
        do {
            n = send(mFd, message, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(length)) return true;
        const int err = n < 0 ? errno : EIO;
        zDebugOutput("lon: %s: send: %s\n", mIfname.c_str(), std::strerror(err));
        // Only ENETDOWN, ENODEV and ENXIO mark the device failed; other errors, such as EAGAIN,
        // fail just this message.
        if (err == ENETDOWN || err == ENODEV || err == ENXIO) markFailed();
        return false;
    }

    // Takes mMutex, so it must not be called while mMutex is held. The first failure arms the
    // single report that Read gives.
    void markFailed() {
        std::lock_guard lk(mMutex);
        if (!mFailed) mReportFailure = true;
        mFailed = true;
    }

    // Opens the socket, puts the interface into host mode and starts the
    // reader. With mIoMutex held.
    bool attach(std::string& why) {
        LonAccess how = LonAccess::Refused;
        const int fd = LonOpenSocket(mIfname, &how, why);
        if (fd < 0) return false;
        // The eventfd lets detach wake the reader out of its poll, which has no time limit.
        const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            why = std::string("eventfd: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        // The descriptors are stored before the host-mode command because sendLocked writes to
        // mFd.
        mFd = fd;
        mWake = wake;
        {
            std::lock_guard lk(mMutex);
            // Clears an earlier failure so that Read and Write treat the new socket as working.
            mFailed = false;
            mReportFailure = false;
        }
        static const uint8_t kHostMode[] = {0xE5, 0x01, 0x00};
        // The host-mode command is sent before the reader starts. If it fails, detach runs while
        // mReader is not joinable, so it only closes the descriptors.
        if (!sendLocked(kHostMode, sizeof kHostMode)) {
            why = "cannot write to " + mIfname + ": the interface failed";
            detach(false);
            return false;
        }
        // The reader gets its own copies of fd and wake, so it never reads mFd or mWake, which
        // detach changes later.
        mReader = std::thread([this, fd, wake] { readLoop(fd, wake); });
        return true;
    }

    // Stops the reader and closes the socket; `giveBack` first returns the
    // interface to layer 2 when it is still there. With mIoMutex held.
    void detach(bool giveBack) {
        // Returns at once when nothing is open, so a repeated call, or a call after a failed
        // attach, does nothing.
        if (mFd < 0) return;
        if (giveBack && !mFailed) {
            static const uint8_t kLayer2Mode[] = {0xE5, 0x01, 0x01};
            sendLocked(kLayer2Mode, sizeof kLayer2Mode);
        }
        // Writing 1 to the eventfd makes it readable, which ends readLoop. The join then waits for
        // the reader, so the descriptors are closed only after it has stopped using them.
        const uint64_t one = 1;
        while (write(mWake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        if (mReader.joinable()) mReader.join();
        close(mWake);
        close(mFd);
        mWake = -1;
        mFd = -1;
    }

    // Runs until the eventfd is signalled or the socket fails. Each packet is read into the 64 KiB
    // buffer, and its n bytes become one inbox message.
    void readLoop(int fd, int wake) {
        Bytes buf(65536);
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                markFailed();
                return;
            }
            // The wake-up is checked first, so a stop request wins over pending data.
            if (fds[1].revents) return;
            if (!fds[0].revents) continue;
            sockaddr_ll from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                zDebugOutput("lon: %s: receive: %s\n", mIfname.c_str(), std::strerror(errno));
                // Gone or down: this socket brings nothing more; the next
                // write opens the interface again.
                markFailed();
                std::lock_guard lk(mMutex);
                // Setting the event wakes a waiter so that its next Read sees the failure.
                if (mEvent) mEvent->Set();
                return;
            }
            // What this host sends (another program on the interface, a
            // capture) is no answer of the network.
            if (from.sll_pkttype == PACKET_OUTGOING) continue;
            std::lock_guard lk(mMutex);
            mInbox.emplace_back(buf.begin(), buf.begin() + n);
            if (mEvent) mEvent->Set();
        }
    }

    const std::string mIfname;
    std::mutex mIoMutex;  // the socket's life and the writes
    int mFd = -1;
    int mWake = -1;
    std::thread mReader;

    std::mutex mMutex;  // what the reader shares
    std::deque<Bytes> mInbox;
    Event* mEvent = nullptr;
    // Atomic because Write and detach read it under mIoMutex only, while markFailed sets it under
    // mMutex.
    std::atomic<bool> mFailed{false};
    bool mReportFailure = false;  // Read tells of the failure once
};

// Accepts LON followed by one to five digits, with the letters in any case. For example, "Lon12"
// gives n = 12. The length limit keeps n small.
bool lonNumber(const std::string& device, long& n) {
    if (device.size() < 4 || device.size() > 8) return false;
    for (size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(device[i])) != "LON"[i]) return false;
    n = 0;
    for (size_t i = 3; i < device.size(); ++i) {
        if (device[i] < '0' || device[i] > '9') return false;
        n = n * 10 + (device[i] - '0');
    }
    return true;
}

}  // namespace

std::vector<NetInterface> LonInterfaces() {
    std::vector<NetInterface> all = allInterfaces();
    // Keeps only interfaces of type kArphrdLon. Header-less interfaces, which the lon: prefix
    // accepts, are not listed here.
    std::erase_if(all, [](const NetInterface& i) { return i.type != kArphrdLon; });
    return all;
}

std::string LonInterfacesText() {
    std::string text;
    for (const NetInterface& i : LonInterfaces())
        text += (text.empty() ? "" : ", ") + i.name + (i.up ? " (up)" : " (down)");
    return text.empty() ? "none" : text;
}

std::string LonHelperPath() {
    std::lock_guard lk(gHelperMutex);
    // An empty path, whether never set or reset with "", means the helper in the program's folder.
    return gHelperPath.empty() ? programFolder() + "/" + kHelperName : gHelperPath;
}

void SetLonHelperPath(const std::string& path) {
    std::lock_guard lk(gHelperMutex);
    gHelperPath = path;
}

// Any refusal other than a permission refusal is final and described here. Only kLonPermission
// falls back to the helper, which then fills why itself.
int LonOpenSocket(const std::string& ifname, LonAccess* how, std::string& why) {
    if (how) *how = LonAccess::Refused;
    int fd = -1;
    int err = 0;
    const int status = LonOpenPacketSocket(ifname.c_str(), &fd, &err);
    if (status == kLonOk) {
        if (how) *how = LonAccess::Direct;
        return fd;
    }
    if (status != kLonPermission) {
        int index = 0;
        unsigned type = 0;
        bool up = false;
        int qerr = 0;
        LonQueryInterface(ifname.c_str(), &index, &type, &up, &qerr);
        why = describe(status, ifname, err, type);
        return -1;
    }
    fd = openThroughHelper(ifname, why);
    if (fd >= 0 && how) *how = LonAccess::Helper;
    return fd;
}

LonAccess LonProbeAccess(const NetInterface& ifc, std::string& why) {
    why.clear();
    // For an interface that is up, a real open decides, including a helper run; the descriptor is
    // closed at once.
    if (ifc.up) {
        LonAccess how = LonAccess::Refused;
        const int fd = LonOpenSocket(ifc.name, &how, why);
        if (fd >= 0) close(fd);
        return how;
    }
    // Down: whether a packet socket may be made at all, else the helper run.
    const int s = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(kLonProtocol));
    if (s >= 0) {
        close(s);
        return LonAccess::Direct;
    }
    const std::string helper = LonHelperPath();
    if (access(helper.c_str(), F_OK) != 0) {
        why = "permission refused: opening a LON interface needs root or the helper " + helper +
              ", which is missing";
        return LonAccess::Refused;
    }
    // A helper that exists but is not executable gets the same group message as a spawn refusal.
    if (access(helper.c_str(), X_OK) != 0) {
        why = "permission refused: the user " + userName() + " is not in group zoz (sudo adduser " +
              userName() + " zoz, then log in again)";
        return LonAccess::Refused;
    }
    return LonAccess::Helper;
}

// Tries the forms in order: the explicit lon: prefix, an existing interface of that exact name,
// then LON<n>. An empty name, or one with any other colon, belongs to another backend, so why
// stays empty.
bool LonResolveDevice(const std::string& device, std::string& ifname, std::string& why) {
    why.clear();
    if (device.rfind("lon:", 0) == 0) {
        ifname = device.substr(4);
        if (LonNameValid(ifname.c_str())) return true;
        why = describe(kLonBadName, ifname, 0, 0);
        return false;
    }
    if (device.empty() || device.find(':') != std::string::npos) return false;  // another backend's
    if (LonNameValid(device.c_str())) {
        int index = 0;
        unsigned type = 0;
        bool up = false;
        int err = 0;
        if (LonQueryInterface(device.c_str(), &index, &type, &up, &err) == kLonOk) {
            ifname = device;
            return true;
        }
    }
    long n = 0;
    // "lon1" is how the driver names its second interface: when that one is
    // absent, taking the first LON interface instead could reach another car.
    if (lonNumber(device, n) && device.compare(0, 3, "lon") == 0) {
        why = "no network interface named " + device +
              "; LON interfaces here: " + LonInterfacesText();
        return false;
    }
    // Example: with LON interfaces at indexes 3 and 5, "LON2" resolves to the one at index 5,
    // while "LON0" or "LON3" is refused with the list.
    if (lonNumber(device, n)) {
        const std::vector<NetInterface> lon = LonInterfaces();
        if (n >= 1 && static_cast<size_t>(n) <= lon.size()) {
            ifname = lon[static_cast<size_t>(n) - 1].name;
            return true;
        }
        why = "no LON interface number " + std::to_string(n) +
              "; LON interfaces here: " + LonInterfacesText();
        return false;
    }
    why = "no network interface of that name; LON interfaces here: " + LonInterfacesText();
    return false;
}

void RegisterLonBackend() {
    static std::once_flag once;
    // call_once makes repeated registration add no second backend. A device name this backend does
    // not claim returns null with no problem recorded.
    std::call_once(once, [] {
        LdvAddBackend("lon", [](const std::string& device) -> std::unique_ptr<LdvDevice> {
            std::string ifname, why;
            if (!LonResolveDevice(device, ifname, why)) {
                if (!why.empty()) LdvSetOpenProblem(device + ": " + why);
                return nullptr;
            }
            // why can be reused here because LonResolveDevice leaves it empty on success, and Open
            // fills it only when it fails.
            std::unique_ptr<LonDevice> dev = LonDevice::Open(ifname, why);
            if (!dev) {
                LdvSetOpenProblem(device + ": " + why);
                zDebugOutput("lon: %s: %s\n", device.c_str(), why.c_str());
            }
            return dev;
        });
    });
}

}  // namespace platform
