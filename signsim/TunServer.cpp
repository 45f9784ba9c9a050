/*
 * Puts a simulated network behind a Linux tun interface. Start checks the name, opens
 * /dev/net/tun, creates the interface and optionally sets its hardware type and brings it up,
 * closing the descriptor on any failure. The constructor hooks the network's output to write
 * packets into the tun descriptor, then starts a thread that runs serve. serve polls the tun
 * descriptor and an eventfd, and the destructor writes to that eventfd to stop it. Three pieces of
 * state are shared across threads: the Sink, shared with the output callback under its own mutex;
 * the mode list, under mMutex; and the atomic message count.
 */
#include "TunServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/LonSocket.h"

namespace signsim {
namespace {

// Length of the tun packet-information header: two flag bytes, then the protocol, big-endian, in
// bytes 2 and 3.
constexpr size_t kPiLen = 4;

// Reads errno at once, so it must be called before any other call can change it.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A throwaway datagram socket serves only as a handle for the interface ioctls. The current flags
// are read and written back with IFF_UP added, so the other flags are kept. The socket is closed
// on every path.
bool setUp(const std::string& name, std::string& error) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = errnoText("socket");
        return false;
    }
    ifreq ifr{};
    // Since ifr is zeroed and at most IFNAMSIZ - 1 bytes are copied, the name always stays
    // terminated; a longer name is cut short.
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    bool ok = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
        ok = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (!ok) error = errnoText("bringing " + name + " up");
    close(s);
    return ok;
}

}  // namespace

// Probes by creating a throwaway interface whose name has a %d template, so the kernel picks a
// free number. Closing the descriptor removes the interface again.
bool TunAvailable(std::string* why) {
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = errnoText("cannot open /dev/net/tun");
        return false;
    }
    // Opening the device needs no privilege; creating an interface needs CAP_NET_ADMIN.
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN;
    std::strncpy(ifr.ifr_name, "zozprobe%d", IFNAMSIZ - 1);
    const bool ok = ioctl(fd, TUNSETIFF, &ifr) == 0;
    if (!ok && why) *why = errnoText("cannot create a tun interface (CAP_NET_ADMIN needed)");
    close(fd);
    return ok;
}

// Steps run in order: name, device, interface, link type, up. Each failure closes the descriptor
// itself until the server object takes it over.
std::unique_ptr<TunServer> TunServer::Start(const std::string& name,
                                            std::shared_ptr<Network> network,
                                            const Options& options, std::string& error) {
    if (!platform::LonNameValid(name.c_str())) {
        error = "\"" + name + "\" is not a possible interface name";
        return nullptr;
    }
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText("/dev/net/tun");
        return nullptr;
    }
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN;  // with packet information: the protocol travels with each packet
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) != 0) {
        error = errnoText("creating tun interface " + name);
        close(fd);
        return nullptr;
    }
    if (options.lonType &&
        ioctl(fd, TUNSETLINK, static_cast<unsigned long>(platform::kArphrdLon)) != 0) {
        error = errnoText("setting the hardware type of " + name);
        close(fd);
        return nullptr;
    }
    if (options.up && !setUp(name, error)) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<TunServer> server(new TunServer(name, fd, std::move(network)));
    // From here the server owns the descriptor. Returning nullptr destroys it, and its destructor
    // closes fd; no thread was started and no output was installed.
    if (server->mWake < 0) {
        error = errnoText("eventfd");
        return nullptr;
    }
    return server;
}

TunServer::TunServer(std::string name, int fd, std::shared_ptr<Network> network)
    : mName(std::move(name)), mFd(fd), mNet(std::move(network)), mSink(std::make_shared<Sink>()) {
    mSink->fd = fd;
    // Non-blocking; serve only polls it, and the destructor is its only writer.
    mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mWake < 0) return;
    // The network may call its output once more after it was replaced: the
    // sink outlives this server and writes nothing once it is closed.
    mNet->SetOutput([sink = mSink](const Bytes& msg) {
        // Flag bytes 0 and 1 stay zero. The protocol goes in bytes 2 and 3, and the network
        // message follows the header.
        std::vector<uint8_t> packet(kPiLen + msg.size());
        packet[2] = static_cast<uint8_t>(platform::kLonProtocol >> 8);
        packet[3] = static_cast<uint8_t>(platform::kLonProtocol & 0xFF);
        std::memcpy(packet.data() + kPiLen, msg.data(), msg.size());
        // Holding the sink mutex keeps the destructor from closing the descriptor during a write.
        // A write that fails other than by EINTR drops the packet.
        std::lock_guard lk(sink->mutex);
        if (sink->fd < 0) return;
        ssize_t n;
        do {
            n = write(sink->fd, packet.data(), packet.size());
        } while (n < 0 && errno == EINTR);
    });
    // Started last, so the eventfd and the output hook already exist when serve runs.
    mThread = std::thread([this] { serve(); });
}

// Order matters here. The output is detached first. Then the thread is woken and joined before any
// descriptor is closed, so serve never polls a closed one. Finally fd is set to -1 under the sink
// mutex, so a late output call either finishes its write first or writes nothing.
TunServer::~TunServer() {
    if (mWake >= 0) mNet->SetOutput(nullptr);
    if (mThread.joinable()) {
        const uint64_t one = 1;
        while (write(mWake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        mThread.join();
    }
    if (mWake >= 0) close(mWake);
    std::lock_guard lk(mSink->mutex);
    mSink->fd = -1;
    close(mFd);
}

std::vector<uint8_t> TunServer::ModeCommands() const {
    std::lock_guard lk(mMutex);
    return mModes;
}

// Runs on its own thread until the eventfd fires or poll or read fails. Each packet read is
// handled whole; the buffer is reused.
void TunServer::serve() {
    std::vector<uint8_t> buf(65536);
    for (;;) {
        pollfd fds[2] = {{mFd, POLLIN, 0}, {mWake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the eventfd, error included, ends serving, even if a packet is also
        // waiting.
        if (fds[1].revents) return;
        if (!fds[0].revents) continue;
        const ssize_t n = read(mFd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        // Packets shorter than the header, or carrying another protocol, are dropped uncounted.
        if (static_cast<size_t>(n) < kPiLen) continue;
        const unsigned proto = (buf[2] << 8) | buf[3];
        if (proto != platform::kLonProtocol) continue;  // the kernel's own traffic
        const uint8_t* msg = buf.data() + kPiLen;
        const size_t len = static_cast<size_t>(n) - kPiLen;
        ++mIn;
        // A mode command is exactly three bytes. For example, E5 01 01 appends 1 to the mode list,
        // is counted, and never reaches the network.
        if (len == 3 && msg[0] == 0xE5 && msg[1] == 0x01) {
            std::lock_guard lk(mMutex);
            mModes.push_back(msg[2]);
            continue;
        }
        // Network::Write runs on this serve thread.
        mNet->Write(msg, len);
    }
}

}  // namespace signsim
