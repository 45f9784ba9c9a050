// Reading a saved log costs memory in proportion to the file, not to the
// largest file the reader accepts. This binary's allocations are watched
// through its own operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "LogTestSupport.h"
#include "logs/HistoricalLogData.h"

namespace {

// While true, every allocation through the replaced operator new is measured; the test sets it
// only around the call under test, so setup and gtest allocations are not counted.
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};

void* Allocate(std::size_t n) {
    if (gWatching.load(std::memory_order_relaxed)) {
        std::size_t seen = gLargest.load(std::memory_order_relaxed);
        // compare_exchange_weak reloads seen when it fails, so the loop repeats until gLargest
        // already holds n or more or this call stored n; allocations from several threads can only
        // raise the maximum.
        while (n > seen && !gLargest.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, so a zero-size request asks for one byte; a null result from
    // malloc becomes bad_alloc.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
// Every delete form releases with free to match the malloc in Allocate; the sized forms ignore the
// size.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

TEST(LogFileSize, ASmallFileIsReadWithASmallBuffer) {
    logtest::TempDir dir;
    auto tables = logtest::MakeTables();
    ZOZ::Logs::HistoricalLogData log(*tables);
    const std::string file = dir.Write(
        "small.txt", "HST,1,03-15-2024,10:05:09,IIS-1\r\n"
                     "IIS-1,00001,03-14-2024,22:41:07,IIS1 ID 1, Failure \r\n");
    // Reset before watching so the maximum covers only GetLogs.
    gLargest = 0;
    gWatching = true;
    const ZOZ::Logs::LogReadResult r = log.GetLogs(file, 0);
    gWatching = false;
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.lines.size(), 1u);
    // 256 KiB is far below the 4 MiB the reader accepts, so a read buffer sized to that limit
    // would fail this check.
    EXPECT_LT(gLargest.load(), std::size_t{256 * 1024});
}

// The limit stays: one byte over 4 MiB is refused.
TEST(LogFileSize, AFileOverFourMebibytesIsRefused) {
    logtest::TempDir dir;
    auto tables = logtest::MakeTables();
    ZOZ::Logs::HistoricalLogData log(*tables);
    const std::string header = "HST,1,03-15-2024,10:05:09,IIS-1\r\n";
    // The header plus the filler is exactly 4*1024*1024 + 1 bytes; after pop_back the second file
    // is exactly 4 MiB.
    std::string big = header + std::string(4 * 1024 * 1024 + 1 - header.size(), 'x');
    const ZOZ::Logs::LogReadResult over = log.GetLogs(dir.Write("big.txt", big), 0);
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "file too large");
    big.pop_back();
    const ZOZ::Logs::LogReadResult at = log.GetLogs(dir.Write("limit.txt", big), 0);
    // The 4 MiB file may still fail for its filler, so the test only checks that size is not the
    // reason.
    EXPECT_NE(at.error, "file too large");
}
