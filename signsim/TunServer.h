#pragma once

// The simulated network behind a tun interface: it plays a USB LON network
// interface, so that the program reaches it through the real path (packet
// socket, kernel, interface). The tun device carries packet information:
// each packet on its descriptor is a 4-byte header (flags 0, protocol 0x8950
// big-endian) and then one network-interface message. Packets of any other
// protocol (the kernel's own) are skipped. The interface-mode command
// (E5 01 mode) is the interface's own business: it is recorded, not passed
// to the network. Needs CAP_NET_ADMIN.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "signsim/Network.h"

namespace signsim {

class TunServer {
public:
    struct Options {
        // Hardware type 0x950, as a LON interface; otherwise the tun's own
        // type NONE (header-less all the same).
        bool lonType = true;
        // Brought up at once; a down interface otherwise.
        bool up = true;
    };

    // Creates the interface `name` and serves `network` on it, or returns
    // nullptr with the reason in `error`.
    static std::unique_ptr<TunServer> Start(const std::string& name,
                                            std::shared_ptr<Network> network,
                                            const Options& options, std::string& error);
    static std::unique_ptr<TunServer> Start(const std::string& name,
                                            std::shared_ptr<Network> network, std::string& error) {
        return Start(name, std::move(network), Options{}, error);
    }
    // Stops serving; the interface goes with the descriptor, as a USB
    // interface does when it is pulled.
    ~TunServer();
    TunServer(const TunServer&) = delete;
    TunServer& operator=(const TunServer&) = delete;

    const std::string& Name() const { return mName; }
    // The interface-mode commands received, in order (0 host, 1 layer 2).
    std::vector<uint8_t> ModeCommands() const;
    // Messages of protocol 0x8950 received (mode commands included).
    uint64_t MessagesIn() const { return mIn.load(); }

private:
    TunServer(std::string name, int fd, std::shared_ptr<Network> network);
    void serve();

    struct Sink {
        std::mutex mutex;
        int fd = -1;
    };

    const std::string mName;
    const int mFd;
    int mWake = -1;
    std::shared_ptr<Network> mNet;
    std::shared_ptr<Sink> mSink;
    mutable std::mutex mMutex;
    std::vector<uint8_t> mModes;
    std::atomic<uint64_t> mIn{0};
    std::thread mThread;
};

// Whether this process may create tun interfaces; the reason when not.
bool TunAvailable(std::string* why = nullptr);

}  // namespace signsim
