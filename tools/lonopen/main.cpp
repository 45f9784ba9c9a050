// zoz-lonopen: the one privileged piece of the ZOZ. It holds cap_net_raw (set
// on the installed file; only group zoz may run it) and does one thing: opens
// the packet socket of one LON network interface and hands the descriptor to
// its caller over the socket the caller gave it, then ends.
//
//   zoz-lonopen INTERFACE FD
//
// INTERFACE is checked (a possible name; a LON or header-less interface; up),
// FD must be an open local socket (normally 3). The answer on FD is one
// datagram of two 32-bit numbers, the status (LonSocketStatus) and an errno,
// carrying the descriptor when the status is 0. Exit status 0 when handed
// over, 1 when refused, 2 for wrong usage. No shell, no environment, no
// files, nothing else.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/LonSocket.h"

namespace {

// A descriptor number of at most four digits, not 0-2.
int parseFd(const char* text) {
    const size_t n = std::strlen(text);
    if (n == 0 || n > 4) return -1;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v > 2 ? v : -1;
}

bool isLocalSocket(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    int domain = 0;
    socklen_t len = sizeof domain;
    return getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 && domain == AF_UNIX;
}

bool answer(int to, int32_t status, int32_t err, int fd) {
    const int32_t body[2] = {status, err};
    iovec iov{const_cast<int32_t*>(body), sizeof body};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    do {
        n = sendmsg(to, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof body);
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing of the caller's environment is used, and nothing started from
    // here could inherit it.
    clearenv();
    if (argc != 3) return 2;
    const int to = parseFd(argv[2]);
    if (to < 0 || !isLocalSocket(to)) return 2;
    if (!platform::LonNameValid(argv[1])) {
        answer(to, platform::kLonBadName, 0, -1);
        return 2;
    }
    int fd = -1;
    int err = 0;
    const int status = platform::LonOpenPacketSocket(argv[1], &fd, &err);
    const bool sent = answer(to, status, err, fd);
    if (fd >= 0) close(fd);
    return status == platform::kLonOk && sent ? 0 : 1;
}
