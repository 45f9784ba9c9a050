// A kind-1 sized download (757 blocks) through the in-process simulated
// network, units that answer at once.
//   channel 0      instant channel, no status gaps: the link's own time per block
//   channel 78125  the network's default speed with the units' status gaps; the
//                  whole download is compared with its floor: the channel's own
//                  time for every message of the exchange, the 10 ms pause before
//                  each write, and the status gaps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DownloadBenchUtil.h"
#include "link/CZComManage.h"
#include "link/ComDefs.h"
#include "link/DownloadStore.h"
#include "signsim/Network.h"
#include "signsim/SimBackends.h"

using namespace ZOZ::Communication;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kDevice = "SIM-BENCH";
using benchdl::Answers;
using benchdl::kBlocks;
using benchdl::KindOneImage;

// Each iteration builds a fresh network, sends the start, information and data requests in order,
// waits for each answer before the next, and times from the first request to the final answer;
// progress timestamps give the per-block intervals.
void BM_Download757Blocks(benchmark::State& state) {
    auto store = KindOneImage();
    // The loops below and the `kBlocks - 1` check assume exactly kBlocks entries, so any other
    // image is skipped rather than measured.
    if (store->iDownBlockCnt != kBlocks) {
        state.SkipWithError("image is not 757 blocks");
        return;
    }
    const uint32_t bitRate = static_cast<uint32_t>(state.range(0));
    std::vector<double> perBlock;
    double wholeMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        signsim::Scenario sc = signsim::Scenario::Default();
        sc.bitRate = bitRate;
        double gapsMs = 0;
        // responseMs is zeroed for every unit; with channel 0 the status gaps are zeroed too, so
        // gapsMs and floorMs stay 0 and no floor counters are reported.
        for (auto& u : sc.units) {
            u.responseMs = 0;
            if (bitRate == 0) u.eraseMs = u.writeMs = u.completeMs = 0;
        }
        // Only IIS1's gaps count, as it is the only unit downloaded to.
        gapsMs =
            sc.Unit(CNCT_IIS1).eraseMs + sc.Unit(CNCT_IIS1).writeMs + sc.Unit(CNCT_IIS1).completeMs;
        if (bitRate) {
            // Bytes on the channel: a message to the unit is its frame
            // (COM and data + 10) + 17; each ACK from the unit is 18 bytes,
            // each status frame 16 + 1 + 13.
            auto toUnit = [](int dataBytes) { return 1 + dataBytes + 10 + 17; };
            // Worked example: start 28 + ACK 18 + information 36 + ACK 18 + three status frames of
            // 30 gives 190 bytes; each block then adds its length + 46.
            double bytes = toUnit(0) + 18 + toUnit(8) + 18 + 3 * (16 + 1 + 13);
            for (int n = 0; n < kBlocks; ++n)
                bytes += toUnit(store->iDownBlockLen[n]) + 18;
            const int writes = kBlocks + 2;
            // Bits over bits per second gives seconds, times 1000 gives ms; writes is 759, adding
            // 7590 ms of pauses.
            floorMs = bytes * 8 * 1000.0 / bitRate + writes * 10.0 + gapsMs;
        }
        // The network is registered under kDevice so that the CZComManage constructed with that
        // name reaches it.
        auto net = std::make_shared<signsim::Network>(sc);
        signsim::RegisterNetwork(kDevice, net);
        {
            CZComManage mgr(kDevice);
            Answers ans;
            _tCOM_REQUEST_PARAM p;
            p.CNCT = CNCT_IIS1;
            p.iPriority = 1;
            const auto start = Clock::now();

            p.command_ptn = PTN_DOWN_START;
            // Answer counts in results are cumulative, so the information step waits for 2;
            // WaitIdle lets the manager settle before the next request.
            if (!mgr.Request(&p, ans.Delegate()) || !ans.WaitFor(1) || !mgr.WaitIdle(10000)) {
                state.SkipWithError("download start failed");
                break;
            }
            const uint8_t info[8] = {0x00, 0x02, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00};
            p.command_ptn = PTN_DOWN_INFO;
            p.dwDataLen = sizeof info;
            p.pbyData = info;
            if (!mgr.Request(&p, ans.Delegate()) || !ans.WaitFor(2) || !mgr.WaitIdle(10000)) {
                state.SkipWithError("download information failed");
                break;
            }
            // The data request carries dl by address, and dl lives until the end of this scope,
            // past WaitFinished.
            tSOFT_DOWN_ZOZ_INFO dl{store->iDownBlockCnt, store.get()};
            p.command_ptn = PTN_DOWN_DATA;
            p.dwDataLen = sizeof dl;
            p.pbyData = reinterpret_cast<const uint8_t*>(&dl);
            // WaitFinished also returns true on a no-response or unexpected answer, so the
            // progress count below is what tells a full download apart.
            if (!mgr.Request(&p, ans.Delegate()) || !ans.WaitFinished()) {
                state.SkipWithError("download data failed");
                break;
            }
            const auto end = Clock::now();
            std::lock_guard lk(ans.m);
            // One progress answer per block but one: 756 for 757 blocks.
            if (ans.progressAt.size() != kBlocks - 1) {
                state.SkipWithError("not every block was acknowledged");
                break;
            }
            // 756 timestamps give 755 intervals.
            for (std::size_t i = 1; i < ans.progressAt.size(); ++i)
                perBlock.push_back(std::chrono::duration<double, std::milli>(ans.progressAt[i] -
                                                                             ans.progressAt[i - 1])
                                       .count());
            wholeMs = std::chrono::duration<double, std::milli>(end - start).count();
            // UseManualTime takes this time in seconds.
            state.SetIterationTime(wholeMs / 1000.0);
        }
        signsim::UnregisterNetwork(kDevice);
    }
    if (perBlock.empty()) return;
    std::sort(perBlock.begin(), perBlock.end());
    // Percentiles by index into the sorted intervals: with 755 values, index 377 for the median
    // and 747 for p99.
    state.counters["median_ms_per_block"] = perBlock[perBlock.size() / 2];
    state.counters["p99_ms_per_block"] = perBlock[perBlock.size() * 99 / 100];
    state.counters["max_ms_per_block"] = perBlock.back();
    // These come from the last iteration; Iterations(1) makes it the only one.
    state.counters["whole_download_ms"] = wholeMs;
    if (floorMs > 0) {
        state.counters["floor_ms"] = floorMs;
        state.counters["ratio_to_floor"] = wholeMs / floorMs;
    }
}

}  // namespace

// The timed span excludes building and registering the network.
BENCHMARK(BM_Download757Blocks)
    ->ArgName("channel")
    ->Arg(0)
    ->Arg(78125)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
