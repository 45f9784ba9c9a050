/*
 * Plugs two kinds of device into the platform driver: the in-process simulated network and a UDP
 * peer. RegisterLdvBackends adds one factory for each. The "signsim" factory asks openSim, which
 * looks the name up in a process-wide, mutex-guarded registry and on a miss builds a Network from
 * the default scenario or a scenario file and keeps it; the result is wrapped in a SimDevice, so
 * later opens of that name share one network. The "udp" factory parses host and port and opens a
 * connected datagram socket that has its own reader thread.
 */
#include "SimBackends.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Event.h"
#include "platform/Trace.h"
#include "platform/ldv.h"

namespace signsim {
namespace {

// Shared by every opener; the mutex guards all fields. last is set to the network of each
// successful openSim.
struct Registry {
    std::mutex mutex;
    bool registered = false;
    std::map<std::string, std::shared_ptr<Network>> networks;  // by device name
    std::shared_ptr<Network> last;
};

Registry& registry() {
    static Registry r;
    return r;
}

class SimDevice : public platform::LdvDevice {
public:
    explicit SimDevice(std::shared_ptr<Network> net) : mNet(std::move(net)) {}
    // Unhooks the event this device gave the network, so the network no longer signals it once the
    // device is gone.
    ~SimDevice() override { mNet->SetArrivalEvent(this, nullptr); }

    short Read(void* buffer, unsigned short capacity, unsigned short& length) override {
        Bytes msg;
        // No waiting message in the network maps to LDV_NO_MSG.
        if (!mNet->Read(msg)) return LDV_NO_MSG;
        return platform::LdvCopyMessage(msg, buffer, capacity, length);
    }
    short Write(const void* message, unsigned short length) override {
        // Writes to the simulated network are always reported as LDV_OK.
        mNet->Write(static_cast<const uint8_t*>(message), length);
        return LDV_OK;
    }
    void RegisterEvent(platform::Event* event) override { mNet->SetArrivalEvent(this, event); }

private:
    std::shared_ptr<Network> mNet;
};

// One datagram per message, with one peer. A reader thread collects what the
// peer sends so that Read never blocks.
class UdpDevice : public platform::LdvDevice {
public:
    // AF_UNSPEC lets the host resolve to IPv4 or IPv6, and each address is tried until connect
    // succeeds. A connected socket fixes the peer, so send needs no address and only that peer's
    // datagrams are received.
    static std::unique_ptr<UdpDevice> Open(const std::string& host, uint16_t port) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* res = nullptr;
        const std::string service = std::to_string(port);
        if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res) {
            zDebugOutput("udp: cannot resolve %s\n", host.c_str());
            return nullptr;
        }
        int fd = -1;
        for (addrinfo* ai = res; ai && fd < 0; ai = ai->ai_next) {
            fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
            if (fd >= 0 && connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
                close(fd);
                fd = -1;
            }
        }
        freeaddrinfo(res);
        if (fd < 0) {
            zDebugOutput("udp: cannot reach %s:%u\n", host.c_str(), port);
            return nullptr;
        }
        // The pipe wakes the reader's poll when the device is destroyed.
        int wake[2];
        if (pipe2(wake, O_CLOEXEC) != 0) {
            close(fd);
            return nullptr;
        }
        return std::unique_ptr<UdpDevice>(new UdpDevice(fd, wake));
    }

    // Order matters: wake the reader and join it before closing the descriptors it polls.
    ~UdpDevice() override {
        const char stop = 1;
        while (write(mWake[1], &stop, 1) < 0 && errno == EINTR) {
        }
        mReader.join();
        close(mWake[0]);
        close(mWake[1]);
        close(mFd);
    }

    short Read(void* buffer, unsigned short capacity, unsigned short& length) override {
        std::lock_guard lk(mMutex);
        if (mInbox.empty()) return LDV_NO_MSG;
        Bytes msg = std::move(mInbox.front());
        mInbox.pop_front();
        return platform::LdvCopyMessage(msg, buffer, capacity, length);
    }

    short Write(const void* message, unsigned short length) override {
        ssize_t n;
        // Retries a send that a signal interrupted.
        do {
            n = send(mFd, message, length, 0);
        } while (n < 0 && errno == EINTR);
        // A refusal reported for an earlier datagram is no reason to lose this one.
        if (n < 0 && errno == ECONNREFUSED) n = send(mFd, message, length, 0);
        // A partial send counts as a device error.
        return n == static_cast<ssize_t>(length) ? LDV_OK : LDV_DEVICE_ERROR;
    }

    void RegisterEvent(platform::Event* event) override {
        // Locked because the reader thread reads mEvent.
        std::lock_guard lk(mMutex);
        mEvent = event;
    }

private:
    UdpDevice(int fd, const int wake[2]) : mFd(fd), mWake{wake[0], wake[1]} {
        // The thread starts in the body, so every member is already set up when it runs.
        mReader = std::thread([this] { readLoop(); });
    }

    void readLoop() {
        // Large enough for any UDP datagram.
        std::vector<uint8_t> buf(65536);
        for (;;) {
            pollfd fds[2] = {{mFd, POLLIN, 0}, {mWake[0], POLLIN, 0}};
            // Blocks until a datagram arrives or the wake pipe is written; any poll error other
            // than EINTR ends the thread.
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (!fds[0].revents) continue;
            // MSG_DONTWAIT keeps a readiness that turns out empty from blocking the loop.
            ssize_t n = recv(mFd, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n < 0) continue;  // refused or nothing after all: the peer may come later
            std::lock_guard lk(mMutex);
            // The event is set after the message is queued, under the same lock, so whoever it
            // wakes finds the message.
            mInbox.emplace_back(buf.begin(), buf.begin() + n);
            if (mEvent) mEvent->Set();
        }
    }

    int mFd;
    int mWake[2];
    std::mutex mMutex;
    std::deque<Bytes> mInbox;
    platform::Event* mEvent = nullptr;
    std::thread mReader;
};

// The lock is held across lookup and creation, so two opens of one name get one network. A failed
// file load is not stored, so a later open of that name tries again.
std::shared_ptr<Network> openSim(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lk(r.mutex);
    auto it = r.networks.find(name);
    if (it == r.networks.end()) {
        std::shared_ptr<Network> net;
        if (name == "SIM") {
            net = std::make_shared<Network>(Scenario::Default());
        } else if (name.rfind("SIM:", 0) == 0) {
            std::string error;
            auto sc = LoadScenarioFile(name.substr(4), &error);
            if (!sc) {
                std::fprintf(stderr, "signsim: %s\n", error.c_str());
                return nullptr;
            }
            net = std::make_shared<Network>(std::move(*sc));
        } else {
            return nullptr;
        }
        // Tracing to the debug output is switched on only when ZOZ_DEBUG is set as the network is
        // created.
        if (std::getenv("ZOZ_DEBUG"))
            net->SetTrace(
                [](const std::string& line) { zDebugOutput("signsim: %s\n", line.c_str()); });
        it = r.networks.emplace(name, std::move(net)).first;
    }
    r.last = it->second;
    return it->second;
}

}  // namespace

// Splits at the last colon and drops brackets, so "[::1]:5000" gives host ::1 and port 5000. The
// port must be 1 to 5 digits up to 65535; 0 passes here.
bool SplitHostPort(const std::string& text, std::string& host, uint16_t& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string digits = text.substr(colon + 1);
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long v = std::stoul(digits);
    if (v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

void RegisterLdvBackends() {
    Registry& r = registry();
    {
        std::lock_guard lk(r.mutex);
        // Only the first call adds the backends.
        if (r.registered) return;
        r.registered = true;
    }
    platform::LdvAddBackend("signsim",
                            [](const std::string& name) -> std::unique_ptr<platform::LdvDevice> {
                                auto net = openSim(name);
                                if (!net) return nullptr;
                                return std::make_unique<SimDevice>(std::move(net));
                            });
    platform::LdvAddBackend("udp",
                            [](const std::string& name) -> std::unique_ptr<platform::LdvDevice> {
                                if (name.rfind("udp:", 0) != 0) return nullptr;
                                std::string host;
                                uint16_t port = 0;
                                // The udp backend refuses port 0.
                                if (!SplitHostPort(name.substr(4), host, port) || port == 0)
                                    return nullptr;
                                return UdpDevice::Open(host, port);
                            });
}

std::shared_ptr<Network> LastOpenedNetwork() {
    Registry& r = registry();
    std::lock_guard lk(r.mutex);
    return r.last;
}

void RegisterNetwork(const std::string& deviceName, std::shared_ptr<Network> network) {
    RegisterLdvBackends();
    Registry& r = registry();
    std::lock_guard lk(r.mutex);
    // Replaces any network already under that name. LastOpenedNetwork does not change until an
    // open finds this one.
    r.networks[deviceName] = std::move(network);
}

void UnregisterNetwork(const std::string& deviceName) {
    Registry& r = registry();
    std::lock_guard lk(r.mutex);
    // Devices already open keep their network through their own shared_ptr.
    r.networks.erase(deviceName);
}

}  // namespace signsim
