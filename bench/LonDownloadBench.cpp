// A kind-1 sized download (757 blocks) to the simulated units through the
// kernel, over the two transports a real run uses: udp: (a UDP peer, as
// zoz-signsim serves) and lon: (a packet socket on a tun interface that plays
// the USB LON interface). Both peers run in this process on the same network
// model, so the difference is the transport's.
//   channel 0      instant channel, no status gaps: the link's own time per block
//   channel 78125  the network's default speed with the units' status gaps,
//                  compared with the download's floor (see FloorMs)
// The lon: cases need CAP_NET_ADMIN for the tun interface (run as root).
//   bench_lon --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>

#include "DownloadBenchUtil.h"
#include "platform/Lon.h"
#include "signsim/Network.h"
#include "signsim/SimBackends.h"
#include "signsim/TunServer.h"

namespace {

using namespace benchdl;

// The network behind a UDP socket on 127.0.0.1, answering whoever wrote last.
class UdpPeer {
public:
    explicit UdpPeer(std::shared_ptr<signsim::Network> net) : mNet(std::move(net)) {
        mFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(mFd, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        if (pipe2(mWake, O_CLOEXEC) != 0) mWake[0] = mWake[1] = -1;
        mNet->SetOutput([this](const signsim::Bytes& msg) {
            std::lock_guard lk(mPeerMutex);
            if (mPeerLen)
                sendto(mFd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&mPeer),
                       mPeerLen);
        });
        mThread = std::thread([this] { serve(); });
    }
    ~UdpPeer() {
        mNet->SetOutput(nullptr);
        const char c = 1;
        (void)!write(mWake[1], &c, 1);
        mThread.join();
        close(mWake[0]);
        close(mWake[1]);
        close(mFd);
    }
    std::string Device() const { return "udp:127.0.0.1:" + std::to_string(mPort); }

private:
    void serve() {
        std::vector<uint8_t> buf(65536);
        for (;;) {
            pollfd fds[2] = {{mFd, POLLIN, 0}, {mWake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
            if (!fds[0].revents) continue;
            sockaddr_storage from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(mFd, buf.data(), buf.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) continue;
            {
                std::lock_guard lk(mPeerMutex);
                mPeer = from;
                mPeerLen = fromLen;
            }
            mNet->Write(buf.data(), static_cast<size_t>(n));
        }
    }

    std::shared_ptr<signsim::Network> mNet;
    int mFd = -1;
    int mWake[2] = {-1, -1};
    uint16_t mPort = 0;
    std::mutex mPeerMutex;
    sockaddr_storage mPeer{};
    socklen_t mPeerLen = 0;
    std::thread mThread;
};

enum Transport { kUdp = 0, kLon = 1 };

void BM_Download757BlocksOver(benchmark::State& state) {
    const auto transport = static_cast<Transport>(state.range(0));
    const auto bitRate = static_cast<uint32_t>(state.range(1));
    auto store = KindOneImage();
    if (transport == kLon) {
        std::string why;
        if (!signsim::TunAvailable(&why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        platform::RegisterLonBackend();
    } else {
        signsim::RegisterLdvBackends();
    }
    std::vector<double> perBlock;
    double wholeMs = 0, floorMs = 0;
    for (auto _ : state) {
        signsim::Scenario sc = signsim::Scenario::Default();
        sc.bitRate = bitRate;
        for (auto& u : sc.units) {
            u.responseMs = 0;
            if (bitRate == 0) u.eraseMs = u.writeMs = u.completeMs = 0;
        }
        const auto& iis1 = sc.Unit(CNCT_IIS1);
        if (bitRate)
            floorMs = FloorMs(*store, bitRate, iis1.eraseMs + iis1.writeMs + iis1.completeMs);
        auto net = std::make_shared<signsim::Network>(sc);
        std::unique_ptr<UdpPeer> udp;
        std::unique_ptr<signsim::TunServer> tun;
        std::string device;
        if (transport == kUdp) {
            udp = std::make_unique<UdpPeer>(net);
            device = udp->Device();
        } else {
            std::string error;
            const std::string name = "zb" + std::to_string(getpid() % 1000000);
            tun = signsim::TunServer::Start(name, net, error);
            if (!tun) {
                state.SkipWithError(error.c_str());
                break;
            }
            device = "lon:" + name;
        }
        CZComManage mgr(device);
        Answers ans;
        const auto start = Clock::now();
        const char* error = nullptr;
        if (!Download(mgr, store.get(), ans, error)) {
            state.SkipWithError(error);
            break;
        }
        wholeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(wholeMs / 1000.0);
        std::lock_guard lk(ans.m);
        for (size_t i = 1; i < ans.progressAt.size(); ++i)
            perBlock.push_back(
                std::chrono::duration<double, std::milli>(ans.progressAt[i] - ans.progressAt[i - 1])
                    .count());
    }
    if (perBlock.empty()) return;
    std::sort(perBlock.begin(), perBlock.end());
    state.counters["median_ms_per_block"] = perBlock[perBlock.size() / 2];
    state.counters["whole_download_ms"] = wholeMs;
    if (floorMs > 0) {
        state.counters["floor_ms"] = floorMs;
        state.counters["ratio_to_floor"] = wholeMs / floorMs;
    }
}

}  // namespace

BENCHMARK(BM_Download757BlocksOver)
    ->ArgNames({"lon", "channel"})
    ->Args({kUdp, 0})
    ->Args({kLon, 0})
    ->Args({kUdp, 78125})
    ->Args({kLon, 78125})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
