// The image and CRC compared with what the srecord tools make of the same
// files: sets are written by srec_cat from random binaries, and srec_cat
// fills, crops and checksums the same regions independently of our parsers.

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "SoftTestUtil.h"
#include "software/SoftKind.h"
#include "software/zSoftImage.h"

using namespace ZOZ;
using namespace softtest;

namespace {

// Splits PATH on ':' and returns the first entry holding an executable of that name, treating an
// empty entry as the current folder; returns an empty string when none matches, including when
// PATH is unset.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::string Hex(int64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// srec_cat's CRC-16 filter with these options is CRC-16/ARC.
const char* const kArcOptions = " -POLY ibm -Least_To_Most -XMODEM";

class SrecOracle : public SoftFixture {
protected:
    void SetUp() override {
        SoftFixture::SetUp();
        srecCat_ = FindOnPath("srec_cat");
        // A fatal failure in SetUp stops gtest from running the test body, so no case runs without
        // the tool.
        if (srecCat_.empty())
            GTEST_FAIL() << "srec_cat not found on PATH: install the Debian package srecord "
                            "(scripts/setup does)";
    }

    void Run(const std::string& args) {
        // The command goes through the shell, which is why OracleCrc quotes its parentheses;
        // stderr goes to a file so a failing run's message appears in the assertion text.
        std::string cmd = srecCat_ + " " + args + " 2>" + (dir_ / "srec_cat.err").string();
        int rc = std::system(cmd.c_str());
        std::ifstream err(dir_ / "srec_cat.err");
        std::string text((std::istreambuf_iterator<char>(err)), {});
        // As a fatal assertion inside a void helper, this returns only from Run; the calling test
        // continues with whatever files exist.
        ASSERT_EQ(rc, 0) << cmd << "\n" << text;
    }
    std::vector<uint8_t> ReadBin(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string WriteBin(const std::string& name, const std::vector<uint8_t>& data) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return (dir_ / name).string();
    }
    // Fills holes in [0, length) with 0xFF, puts a big-endian CRC at address length, crops to
    // those two bytes and shifts them to 0; e.g. for length 0x20000 the CRC sits at 0x20000 to
    // 0x20001 and lands at offsets 0 and 1 of crc.bin.
    uint16_t OracleCrc(const std::string& inputs, int64_t length) {
        // A filter acts on the input before it: the brackets make fill and CRC act on all.
        Run("'(' " + inputs + " ')' -fill 0xFF 0 " + Hex(length) + " -CRC16_Big_Endian " +
            Hex(length) + kArcOptions + " -crop " + Hex(length) + " " + Hex(length + 2) +
            " -offset -" + Hex(length) + " -o " + (dir_ / "crc.bin").string() + " -binary");
        auto crc = ReadBin("crc.bin");
        // Big-endian output puts the high byte first; a file of any other size yields 0.
        return crc.size() == 2 ? static_cast<uint16_t>(crc[0] << 8 | crc[1]) : 0;
    }

    std::string srecCat_;
};

}  // namespace

TEST_F(SrecOracle, CrcOptionsGiveTheCheckValue) {
    Write("check.bin", "123456789");
    // 0xBB3D is the standard CRC-16/ARC check value over the nine ASCII digits, confirming that
    // kArcOptions select that algorithm.
    EXPECT_EQ(OracleCrc((dir_ / "check.bin").string() + " -binary", 9), 0xBB3D);
}

// Each case has srec_cat write random chunks as a Motorola file named as the first file of the
// kind, loads and checks it with our code, then compares the image, the data length and the CRC
// over the first 0x20000 bytes with srec_cat's own results.
TEST_F(SrecOracle, DataKindsMatchTheToolsImageAndCrc) {
    struct Chunk {
        int64_t address;
        size_t size;
    };
    struct Case {
        int kind;
        int addressLength;  // 2: S1, 3: S2, 4: S3
        int recordBytes;
        std::vector<Chunk> chunks;
    };
    const Case cases[] = {
        {2, 2, 32, {{0x0100, 0x2F00}, {0x8000, 0x7F00}}},
        {3, 3, 32, {{0x0000, 0x12345}, {0x1C000, 0x8000}}},  // runs past the CRC region
        {4, 4, 64, {{0x0010, 0x1FFF0}, {0x30000, 0x100}}},
        {5, 3, 16, {{0x5000, 0x801}}},
    };
    // The seed is incremented for every chunk, so each chunk of each case gets different but
    // reproducible data.
    uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
        std::string inputs;
        int64_t extent = 0;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            std::string bin = WriteBin("chunk" + std::to_string(i) + ".bin",
                                       RandomBytes(c.chunks[i].size, ++seed));
            inputs += " " + bin + " -binary -offset " + Hex(c.chunks[i].address);
            // The extent is one past the highest byte written, e.g. kind 2 gives max(0x100 +
            // 0x2F00, 0x8000 + 0x7F00) = 0xFF00.
            extent = std::max<int64_t>(
                extent, c.chunks[i].address + static_cast<int64_t>(c.chunks[i].size));
        }
        fs::create_directories(dir_ / "set");
        std::string mot = (dir_ / "set" / zSoftKind(c.kind)->files[0]).string();
        Run(inputs + " -o " + mot + " -Motorola -address-length=" +
            std::to_string(c.addressLength) + " -obs=" + std::to_string(c.recordBytes));

        ASSERT_EQ(zDownloadFileCheck(*info_, Folder("set"), 0, c.kind), 1);
        ASSERT_EQ(zCheckCRC(*info_, busy_, c.kind), 1);

        // The span is at least 0x20000 so the comparison covers the whole CRC region even when
        // data end earlier; kind 3 ends at 0x1C000 + 0x8000 = 0x24000, so it is compared up to
        // there.
        const int64_t span = std::max<int64_t>(extent, 0x20000);
        Run(mot + " -Motorola -fill 0xFF 0 " + Hex(span) + " -o " + (dir_ / "image.bin").string() +
            " -binary");
        auto image = ReadBin("image.bin");
        ASSERT_EQ(image.size(), static_cast<size_t>(span));
        const int32_t start = zSoftKind(c.kind)->regionStart;
        // Holes in srec_cat's image are 0xFF, so this also checks that our image fills gaps with
        // 0xFF.
        EXPECT_EQ(0, std::memcmp(info_->byBin + start, image.data(), image.size()));
        EXPECT_EQ(info_->iBinLen[0], extent);
        // Cropping at 0x20000 keeps bytes beyond the CRC region, present in kind 3, out of the
        // oracle's sum.
        EXPECT_EQ(info_->wCRC, OracleCrc(mot + " -Motorola -crop 0 0x20000", 0x20000));
        // Removing the set keeps the next case's loader from seeing this case's file.
        fs::remove_all(dir_ / "set");
    }
    EXPECT_TRUE(shown_.empty());
}

// app1 covers 0x200000 to 0x210000 and app2 covers 0x210100 to 0x221100, leaving a 0x100-byte
// hole; the expected length 0x21100 is 0x221100 minus 0x200000.
TEST_F(SrecOracle, ApplicationMatchesTheToolsImageAndCrc) {
    // Application bytes up to 0x221000 (the last 0x1000 fall where the NRI data go),
    // with a hole; NRI data longer than the 0x8000 bytes the CRC covers.
    std::string app1 = WriteBin("app1.bin", RandomBytes(0x10000, 1));
    std::string app2 = WriteBin("app2.bin", RandomBytes(0x11000, 2));
    auto nri = RandomBytes(0x9000, 3);
    std::string nriBin = WriteBin("nri.bin", nri);
    fs::create_directories(dir_ / "set");
    std::string mot = (dir_ / "set" / "qm37app.mot").string();
    std::string hex = (dir_ / "set" / "ORVA_SN.NRI").string();
    Run(app1 + " -binary -offset 0x200000 " + app2 + " -binary -offset 0x210100 -o " + mot +
        " -Motorola -address-length=3 -obs=32");
    // The NRI data start at address 0 in the Intel file.
    Run(nriBin + " -binary -o " + hex + " -Intel -obs=16");

    ASSERT_EQ(zDownloadFileCheck(*info_, Folder("set"), 0, 1), 1);
    ASSERT_EQ(zCheckCRC(*info_, busy_, 1), 1);

    // The application is cropped to [0x200000, 0x220000) and shifted to 0, so its bytes from
    // 0x220000 on are absent from the expected image, where our image holds the NRI data instead.
    Run(mot + " -Motorola -crop 0x200000 0x220000 -offset -0x200000 -fill 0xFF 0 0x20000 -o " +
        (dir_ / "app.img").string() + " -binary");
    auto appImage = ReadBin("app.img");
    ASSERT_EQ(appImage.size(), 0x20000u);
    EXPECT_EQ(0, std::memcmp(info_->byBin, appImage.data(), appImage.size()));
    EXPECT_EQ(0, std::memcmp(info_->byBin + 0x20000, nri.data(), nri.size()));
    EXPECT_EQ(info_->iBinLen[0], 0x21100);
    EXPECT_EQ(info_->iBinLen[1], 0x9000);

    // The CRC input is the 0x20000-byte application region at 0 followed by the first 0x8000 NRI
    // bytes at 0x20000, which gives the length 0x28000.
    std::string inputs = mot + " -Motorola -crop 0x200000 0x220000 -offset -0x200000 " + hex +
                         " -Intel -crop 0 0x8000 -offset 0x20000";
    EXPECT_EQ(info_->wCRC, OracleCrc(inputs, 0x28000));
    EXPECT_TRUE(shown_.empty());
}
