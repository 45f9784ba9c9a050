/*
 * Gives each software-set test its own scratch folder under the system temp directory, records
 * every message box the code under test raises, and supplies a new image record per test. SetUp
 * installs the recording handler and keeps the previous one, which TearDown puts back, so the two
 * must run as a pair. The free helpers build reproducible random data and single S-record or Intel
 * HEX data lines whose count and checksum are already correct.
 */
#pragma once

// Shared pieces of the software-set tests: a scratch folder, a recorder for
// message boxes, and the image record on the heap (it is 2 MiB).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Message.h"
#include "software/CrcInfo.h"

namespace softtest {

namespace fs = std::filesystem;

struct Shown {
    platform::MsgKind kind;
    std::string text;
};

class SoftFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep parallel runs of the binary, and
        // different tests, out of each other's folders; remove_all first clears anything an
        // earlier process with the same id left behind.
        dir_ = fs::temp_directory_path() /
               ("zoz-sw-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A Confirm box is answered MSG_NO and every other kind MSG_OK, so code that asks for
        // confirmation takes its refusing path; a test can then inspect shown_ to see what was
        // asked.
        oldHandler_ =
            platform::SetMessageHandler([this](platform::MsgKind kind, const std::string& text) {
                shown_.push_back({kind, text});
                return kind == platform::MsgKind::Confirm ? platform::MSG_NO : platform::MSG_OK;
            });
        info_ = std::make_unique<ZOZ::_tCRC_INFO>();
    }
    void TearDown() override {
        platform::SetMessageHandler(std::move(oldHandler_));
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing inside TearDown.
        if (!std::getenv("ZOZ_KEEP_TEST_FILES")) fs::remove_all(dir_, ec);
    }

    // Writes `text` to <dir>/<rel>, creating folders; returns the full name.
    std::string Write(const std::string& rel, const std::string& text) {
        fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when Write returns.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string Folder(const std::string& rel = "") const {
        return rel.empty() ? dir_.string() : (dir_ / rel).string();
    }

    fs::path dir_;
    std::vector<Shown> shown_;
    platform::MessageHandler oldHandler_;
    std::unique_ptr<ZOZ::_tCRC_INFO> info_;
    std::atomic<int32_t> busy_{0};
};

// A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one 32-bit draw.
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

// Only the low byte of v is used; higher bits are dropped.
inline std::string Hex2(unsigned v) {
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}

// One S-record with a correct count and checksum: type '1', '2' or '3'.
inline std::string SRec(char type, uint32_t addr, const std::vector<uint8_t>& data) {
    // S1 has 2 address bytes, S2 has 3 and S3 has 4; the count covers the address, the data and
    // the checksum byte, e.g. S1 with 4 data bytes gives 2 + 4 + 1 = 7.
    int addrBytes = type - '0' + 1;
    unsigned count = static_cast<unsigned>(addrBytes + data.size() + 1);
    unsigned sum = count;
    std::string line = std::string("S") + type + Hex2(count);
    // The address is written most significant byte first.
    for (int i = addrBytes - 1; i >= 0; --i) {
        unsigned b = (addr >> (8 * i)) & 0xFF;
        sum += b;
        line += Hex2(b);
    }
    for (uint8_t b : data) {
        sum += b;
        line += Hex2(b);
    }
    // The checksum is the ones' complement of the low byte of the sum of count, address and data,
    // e.g. a sum of 0x1234 gives 0xCB.
    return line + Hex2(~sum & 0xFF);
}

// One Intel HEX data record (type 00).
inline std::string IhexRec(uint16_t addr, const std::vector<uint8_t>& data) {
    // The record type 00 adds nothing to the sum, so only length, address high and low bytes and
    // data are summed.
    unsigned sum = static_cast<unsigned>(data.size()) + (addr >> 8) + (addr & 0xFF);
    std::string line =
        ":" + Hex2(static_cast<unsigned>(data.size())) + Hex2(addr >> 8) + Hex2(addr & 0xFF) + "00";
    for (uint8_t b : data) {
        sum += b;
        line += Hex2(b);
    }
    // The two's complement of the low byte, e.g. a low byte of 0x30 gives 0xD0, and a low byte of
    // 0 stays 0 because of the final mask.
    return line + Hex2((0x100 - (sum & 0xFF)) & 0xFF);
}

}  // namespace softtest
