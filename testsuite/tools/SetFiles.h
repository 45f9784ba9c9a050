#pragma once

// Software sets for the zozctl tests: S-record and Intel HEX files written
// from seeded random data, and the CRC the set must have, computed here from
// the data rather than parsed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "software/zSoftImage.h"

namespace ctltest {

namespace fs = std::filesystem;

// Five healthy units, an instant channel and short pauses of the units, so
// that a whole download takes moments; SDS2 is absent.
inline constexpr const char* kScenario = R"([network]
bit_rate = 0
[all]
response_ms = 0
erase_ms = 20
write_ms = 20
complete_ms = 20
crc_ms = 10
self_test_ms = 50
[sds2]
absent = yes
)";

// A case's own folder below the temporary one, named after the case: home/,
// and prog/ holding the three configuration files, all zozctl needs.
struct CaseFolders {
    fs::path root, home, folder;
};
inline CaseFolders MakeCaseFolders(const std::string& prefix, const fs::path& dist) {
    CaseFolders f;
    f.root = fs::temp_directory_path() /
             (prefix + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(f.root);
    f.home = f.root / "home";
    f.folder = f.root / "prog";
    fs::create_directories(f.home);
    fs::create_directories(f.folder);
    for (const char* ini : {"ZOZ.ini", "PTEHIST.ini", "PTESELF.ini"})
        fs::copy_file(dist / ini, f.folder / ini);
    return f;
}

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string Hex2(unsigned v) {
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}

// An S2 record (24-bit address).
inline std::string S2(uint32_t addr, const uint8_t* data, size_t n) {
    unsigned sum = static_cast<unsigned>(n + 4);
    std::string line = "S2" + Hex2(sum);
    for (int i = 2; i >= 0; --i) {
        sum += (addr >> (8 * i)) & 0xFF;
        line += Hex2(addr >> (8 * i));
    }
    for (size_t i = 0; i < n; ++i) {
        sum += data[i];
        line += Hex2(data[i]);
    }
    return line + Hex2(~sum & 0xFF);
}

// An Intel HEX data record.
inline std::string Ihex(uint16_t addr, const uint8_t* data, size_t n) {
    unsigned sum = static_cast<unsigned>(n) + (addr >> 8) + (addr & 0xFF);
    std::string line = ":" + Hex2(static_cast<unsigned>(n)) + Hex2(addr >> 8) + Hex2(addr) + "00";
    for (size_t i = 0; i < n; ++i) {
        sum += data[i];
        line += Hex2(data[i]);
    }
    return line + Hex2((0x100 - (sum & 0xFF)) & 0xFF);
}

inline std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

// Software that names its version, as the simulated units read it.
inline void Stamp(std::vector<uint8_t>& data, const std::string& version) {
    if (version.empty()) return;
    const std::string tag = "SWVER:" + version;
    std::copy(tag.begin(), tag.end(), data.begin() + 16);
}

// A whole application set (both files, every CRC byte written); returns the
// CRC-16 of its 0x28000 CRC bytes. With a version, the software names it.
inline uint16_t MakeAppSet(const fs::path& folder, uint32_t seed, const std::string& version = {}) {
    fs::create_directories(folder);
    std::vector<uint8_t> app = Random(0x20000, seed);
    Stamp(app, version);
    const std::vector<uint8_t> nri = Random(0x8000, seed + 1);
    std::ofstream mot(folder / "qm37app.mot", std::ios::binary);
    mot << "S0030000FC\r\n";
    for (size_t at = 0; at < app.size(); at += 32)
        mot << S2(0x200000 + static_cast<uint32_t>(at), app.data() + at, 32) << "\r\n";
    mot << "S804200000DB\r\n";
    std::ofstream hex(folder / "ORVA_SN.NRI", std::ios::binary);
    for (size_t at = 0; at < nri.size(); at += 16)
        hex << Ihex(static_cast<uint16_t>(at), nri.data() + at, 16) << "\r\n";
    hex << ":00000001FF\r\n";
    std::vector<uint8_t> all = app;
    all.insert(all.end(), nri.begin(), nri.end());
    return ZOZ::zCalcCRC16(all.data(), static_cast<uint32_t>(all.size()), 0);
}

// An SDS data set of 0x1234 bytes; returns the CRC of its 0x20000 CRC bytes
// (the data, then erased flash). The IIS and EDS sets are alike but for the
// file name.
inline uint16_t MakeSdsSet(const fs::path& folder, uint32_t seed, const std::string& version = {},
                           const char* file = "SDS.mot") {
    fs::create_directories(folder);
    std::vector<uint8_t> data = Random(0x1234, seed);
    Stamp(data, version);
    std::ofstream mot(folder / file, std::ios::binary);
    for (size_t at = 0; at < data.size(); at += 32) {
        const size_t n = std::min<size_t>(32, data.size() - at);
        mot << S2(static_cast<uint32_t>(at), data.data() + at, n) << "\n";
    }
    mot << "S9030000FC\n";
    std::vector<uint8_t> region(0x20000, 0xFF);
    std::copy(data.begin(), data.end(), region.begin());
    return ZOZ::zCalcCRC16(region.data(), static_cast<uint32_t>(region.size()), 0);
}

inline std::string CrcText(uint16_t crc) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", crc);
    return buf;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace ctltest
