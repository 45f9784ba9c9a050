// A whole-car update of a two-part release (SDS1's data set and EDS's
// application) against the in-process simulated network at its default
// speed and unit timings, EDS restarting for 5 s after its download, compared
// with what an operator does by hand for the same parts: one
// `download --verify` for the data set, and for the application `download`,
// the restart waited out exactly, then `verify`.
//   BM_Update          zozctl update RELEASE --yes
//   BM_SingleCommands  the commands above, one after the other
// Each iteration runs against fresh units, behind the release.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "SetFiles.h"
#include "signsim/SimBackends.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRestartMs = 5000;

class Quiet final : public zozctl::Output {
public:
    void Out(const std::string&) override {}
    void Err(const std::string&) override {}
    bool OutIsTerminal() const override { return false; }
};

class NoOne final : public zozctl::Prompt {
public:
    std::optional<bool> Ask(const std::string&, zozctl::Output&) override { return std::nullopt; }
};

struct Bench {
    fs::path root;
    std::string release;
    int networks = 0;

    Bench() {
        signsim::RegisterLdvBackends();
        root = fs::temp_directory_path() / ("zoz-update-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "prog");
        for (const char* ini : {"ZOZ.ini", "PTEHIST.ini", "PTESELF.ini"})
            fs::copy_file(fs::path(ZOZ_DIST_DIR) / ini, root / "prog" / ini);
        ::setenv("HOME", (root / "home").c_str(), 1);
        const fs::path store = root / "home/RX9ZOZ/Software";
        ctltest::MakeSdsSet(store / "SIGNSDS/2.5", 81, "2.5");
        ctltest::MakeAppSet(store / "SIGNAPP/2.4", 82, "2.4");
        release = (root / "release.ini").string();
        std::ofstream(release)
            << "[Release]\nName = B1\n[SDS1]\nData = 2.5\n[EDS]\nApplication = 2.4\n";
    }
    ~Bench() { fs::remove_all(root); }

    // Fresh units, at the default channel speed and timings.
    std::string FreshCar() {
        const fs::path p = root / ("car" + std::to_string(++networks) + ".ini");
        std::ofstream(p) << "[EDS]\nrestart_ms = " << kRestartMs << "\n";
        return "SIM:" + p.string();
    }

    int Ctl(const std::string& device, std::vector<std::string> args) {
        std::vector<std::string> argv = {"--folder", (root / "prog").string(), "--device", device,
                                         "--yes"};
        argv.insert(argv.end(), args.begin(), args.end());
        Quiet out;
        NoOne prompt;
        return zozctl::Main(argv, zozctl::Io{out, prompt});
    }
};

Bench& Shared() {
    static Bench b;
    return b;
}

void BM_Update(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string car = b.FreshCar();
        state.ResumeTiming();
        if (b.Ctl(car, {"update", b.release}) != 0)
            state.SkipWithError("update did not reach the release");
    }
}

void BM_SingleCommands(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string car = b.FreshCar();
        state.ResumeTiming();
        int rc = b.Ctl(car, {"download", "SDS1", "--kind", "4", "--version", "2.5", "--verify"});
        rc |= b.Ctl(car, {"download", "EDS", "--kind", "1", "--version", "2.4"});
        std::this_thread::sleep_for(std::chrono::milliseconds(kRestartMs));
        rc |= b.Ctl(car, {"verify", "EDS", "--kind", "1", "--version", "2.4"});
        if (rc != 0) state.SkipWithError("a command failed");
    }
}

BENCHMARK(BM_Update)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SingleCommands)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
