/*
 * Checks LON interface names and opens the packet socket itself. LonQueryInterface reads an
 * interface's index, hardware type and up flag through ioctls on an unprivileged socket, and maps
 * failures to kLon status codes. LonOpenPacketSocket queries the interface, makes a packet socket,
 * locks a filter to that interface, binds, and queries again. It returns the descriptor only when
 * the second query still shows the same index and an accepted type.
 */
#include "LonSocket.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

// Rejects names that cannot fit ifr_name with its terminator (IFNAMSIZ), and allows only letters,
// digits, '_', '-' and '.'. The names "." and ".." are refused. Because this check runs first, the
// memcpy in LonQueryInterface stays in bounds.
bool LonNameValid(const char* name) {
    if (!name) return false;
    const size_t n = std::strlen(name);
    if (n == 0 || n >= IFNAMSIZ) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool LonTypeAccepted(unsigned type) {
    // kArphrdNone admits header-less interfaces, such as tun devices, alongside real LON ones.
    return type == kArphrdLon || type == kArphrdNone;
}

int LonQueryInterface(const char* name, int* index, unsigned* type, bool* up, int* err) {
    *err = 0;
    if (!LonNameValid(name)) return kLonBadName;
    // Any socket answers the interface ioctls; a local one needs no privilege.
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *err = errno;
        return kLonFailed;
    }
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, name, std::strlen(name) + 1);
    int status = kLonOk;
    // ENODEV at any of the three ioctls means the name has vanished; any other error gives
    // kLonFailed, with errno kept in err. The outputs are written only up to the step that
    // succeeded.
    if (ioctl(s, SIOCGIFINDEX, &ifr) != 0) {
        *err = errno;
        status = errno == ENODEV ? kLonNoInterface : kLonFailed;
    } else {
        *index = ifr.ifr_ifindex;
        if (ioctl(s, SIOCGIFHWADDR, &ifr) != 0) {
            *err = errno;
            status = errno == ENODEV ? kLonNoInterface : kLonFailed;
        } else {
            *type = ifr.ifr_hwaddr.sa_family;
            if (ioctl(s, SIOCGIFFLAGS, &ifr) != 0) {
                *err = errno;
                status = errno == ENODEV ? kLonNoInterface : kLonFailed;
            } else {
                *up = (ifr.ifr_flags & IFF_UP) != 0;
            }
        }
    }
    close(s);
    return status;
}

namespace {

// A packet socket may be bound again, to any interface and protocol, without
// the capability it was made with. The locked filter keeps what it receives to
// this interface's messages whatever it is bound to later.
bool lockToInterface(int s, int index) {
    // Keeps a packet only when its interface index equals index and its protocol is kLonProtocol.
    // A nonzero return accepts up to that many bytes, and zero drops the packet; each jump's false
    // offset leads to the final drop.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_IFINDEX)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(index), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PROTOCOL)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kLonProtocol, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0x40000),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog prog{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    const int one = 1;
    // SO_LOCK_FILTER stops the filter from being removed or replaced later.
    return setsockopt(s, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) == 0 &&
           setsockopt(s, SOL_SOCKET, SO_LOCK_FILTER, &one, sizeof one) == 0;
}

}  // namespace

int LonOpenPacketSocket(const char* name, int* fd, int* err) {
    *fd = -1;
    int index = 0;
    unsigned type = 0;
    bool up = false;
    int status = LonQueryInterface(name, &index, &type, &up, err);
    if (status != kLonOk) return status;
    // The type is checked before the up flag, so a non-LON interface that is down reports
    // kLonNotLon.
    if (!LonTypeAccepted(type)) return kLonNotLon;
    if (!up) return kLonDown;

    const int s = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(kLonProtocol));
    if (s < 0) {
        *err = errno;
        // Only EPERM or EACCES becomes kLonPermission, the one status that sends LonOpenSocket to
        // the helper.
        return errno == EPERM || errno == EACCES ? kLonPermission : kLonFailed;
    }
    // The filter is attached before bind, because until bind the socket takes matching packets
    // from every interface.
    if (!lockToInterface(s, index)) {
        *err = errno;
        close(s);
        return kLonFailed;
    }
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(kLonProtocol);
    addr.sll_ifindex = index;
    if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        *err = errno;
        close(s);
        return *err == ENODEV || *err == ENXIO ? kLonNoInterface : kLonFailed;
    }
    // The name may have moved to another interface between the check and the
    // bind: the bound one must still be that name's and of an accepted type.
    int index2 = 0;
    unsigned type2 = 0;
    bool up2 = false;
    status = LonQueryInterface(name, &index2, &type2, &up2, err);
    // A changed index, or a type that is no longer accepted, is reported as kLonNotLon, and the
    // socket is closed.
    if (status == kLonOk && (index2 != index || !LonTypeAccepted(type2))) status = kLonNotLon;
    if (status != kLonOk) {
        close(s);
        return status;
    }
    *fd = s;
    return kLonOk;
}

}  // namespace platform
