// zCheckCRC on a data set with 1 MiB of S-record data (32-byte records) and
// on a full application set, beside srec_cat doing the same job: the
// 0xFF-filled binary region (and its CRC-16) from the same file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "software/CrcInfo.h"
#include "software/zSoftImage.h"

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a command found through PATH and waits for it; returns its exit status, or -1 when it could
// not be started or did not exit normally.
int Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // srec_cat warns that the sets have no start address record: keep that out of the report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The redirection applies only in the child; stdout is left alone.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // When the spawn fails there is no child to wait for.
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Random binaries turned by srec_cat into a data set and an application set, in a folder named
// after the process ID.
struct Sets {
    fs::path dir;
    std::string dataSet, appSet;
    Sets() {
        dir = fs::temp_directory_path() / ("zoz-bench-sw-" + std::to_string(::getpid()));
        fs::create_directories(dir / "sds");
        fs::create_directories(dir / "app");
        // A fixed seed gives the same bytes on every run, so results compare across runs.
        std::mt19937 gen(42);
        auto random = [&](const char* name, size_t n) {
            std::vector<char> v(n);
            for (auto& b : v)
                b = static_cast<char>(gen());
            std::ofstream((dir / name).string(), std::ios::binary)
                .write(v.data(), static_cast<std::streamsize>(n));
            return (dir / name).string();
        };
        // 1 MiB of data in S-records with three-byte addresses; a 128 KiB application placed at
        // 0x200000; a 32 KiB file in Intel hex; all at 32 bytes per record.
        std::string data = random("data.bin", 1 << 20);
        std::string app = random("app.bin", 0x20000);
        std::string nri = random("nri.bin", 0x8000);
        dataSet = (dir / "sds").string();
        appSet = (dir / "app").string();
        bool ok =
            Spawn({"srec_cat", data, "-binary", "-o", dataSet + "/SDS.mot", "-Motorola",
                   "-address-length=3", "-obs=32"}) == 0 &&
            Spawn({"srec_cat", app, "-binary", "-offset", "0x200000", "-o", appSet + "/qm37app.mot",
                   "-Motorola", "-address-length=3", "-obs=32"}) == 0 &&
            Spawn({"srec_cat", nri, "-binary", "-o", appSet + "/ORVA_SN.NRI", "-Intel",
                   "-obs=32"}) == 0;
        // Thrown from a function-local static's constructor, the exception leaves TheSets() and a
        // later call tries again.
        if (!ok)
            throw std::runtime_error(
                "srec_cat (Debian package srecord) is needed to build the sets");
    }
    // The error_code form keeps a failed removal from throwing out of the destructor.
    ~Sets() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on first use, so only the benchmarks that run pay for it; removed at exit.
Sets& TheSets() {
    static Sets sets;
    return sets;
}

// The file check runs once before the loop, so only zCheckCRC is timed; throughput counts the size
// of the first file the check recorded, once per iteration.
void CheckCrc(benchmark::State& state, const std::string& folder, int kind) {
    auto info = std::make_unique<ZOZ::_tCRC_INFO>();
    std::atomic<int32_t> busy{0};
    if (!ZOZ::zDownloadFileCheck(*info, folder, 0, kind)) {
        state.SkipWithError("set incomplete");
        return;
    }
    for (auto _ : state) {
        // DoNotOptimize keeps the computed CRC from being discarded.
        if (!ZOZ::zCheckCRC(*info, busy, kind)) state.SkipWithError("zCheckCRC failed");
        benchmark::DoNotOptimize(info->wCRC);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(fs::file_size(info->strFile[0])));
}

void BM_zCheckCRC_Data1MiB(benchmark::State& state) {
    CheckCrc(state, TheSets().dataSet, 4);
}
void BM_zCheckCRC_FullApplication(benchmark::State& state) {
    CheckCrc(state, TheSets().appSet, 1);
}

// srec_cat reads the data set, fills 0 to 0x100000 with 0xFF and writes a binary; with withCrc it
// also places a CRC-16 at 0x100000, just past the filled region.
void SrecCat(benchmark::State& state, bool withCrc) {
    const Sets& sets = TheSets();
    std::vector<std::string> args = {
        "srec_cat", sets.dataSet + "/SDS.mot", "-Motorola", "-fill", "0xFF", "0", "0x100000"};
    if (withCrc) {
        for (const char* a :
             {"-CRC16_Big_Endian", "0x100000", "-POLY", "ibm", "-Least_To_Most", "-XMODEM"})
            args.push_back(a);
    }
    // The output goes after the filters, and image.bin is overwritten by every iteration.
    for (const std::string& a :
         {std::string("-o"), (sets.dir / "image.bin").string(), std::string("-binary")})
        args.push_back(a);
    for (auto _ : state) {
        // Each iteration starts a whole process, so the time includes process start-up.
        if (Spawn(args) != 0) state.SkipWithError("srec_cat failed");
    }
}

void BM_SrecCat_Data1MiB_Image(benchmark::State& state) {
    SrecCat(state, false);
}
void BM_SrecCat_Data1MiB_ImageAndCrc(benchmark::State& state) {
    SrecCat(state, true);
}

}  // namespace

// Real time, since the srec_cat work runs in a child whose CPU this process does not count; nine
// repetitions, reported only as aggregates.
BENCHMARK(BM_zCheckCRC_Data1MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_zCheckCRC_FullApplication)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SrecCat_Data1MiB_Image)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SrecCat_Data1MiB_ImageAndCrc)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
