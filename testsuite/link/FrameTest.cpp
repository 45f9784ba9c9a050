/*
 * Checks the frame helpers byte by byte: requests built from a unit, a command pattern and data,
 * the block check character, frame validation, the refusal of frames that do not fit, the
 * command-code table with the unit helpers, and reading a frame's first data byte. Each case gives
 * fixed bytes or numbers and compares them with what the helper returns. The string helpers
 * zAsc2Iw and zConvErrCode are checked here too.
 */
#include <gtest/gtest.h>

#include "FakeLdv.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "link/zUtil.h"

using namespace ZOZ::Communication;
using testsupport::Bytes;
using testsupport::Hex;

namespace {
// The frame text is the command code followed by the caller's data. Building into a 64-byte buffer
// and copying only the n bytes written gives a result that compares exactly with the expected hex.
Bytes BuildRequest(int32_t cnct, int32_t ptn, const Bytes& data) {
    Bytes text{zCommandCode(ptn)};
    text.insert(text.end(), data.begin(), data.end());
    uint8_t out[64];
    std::size_t n = zBuildFrame(out, sizeof out, zNodeOf(cnct), zMessageCodeOf(cnct), kSingleBlock,
                                0, text.data(), text.size());
    return Bytes(out, out + n);
}
}  // namespace

TEST(Frame, KnownRequestFramesAreByteExact) {
    Bytes connect = BuildRequest(CNCT_IIS1, PTN_CONNECT, {});
    EXPECT_EQ(connect, Hex("02 00 03 80 80 01 01 21 01 03 22"));
    Bytes abort = BuildRequest(CNCT_SDS1, PTN_SELF_TEST, {0x40});
    EXPECT_EQ(abort, Hex("02 00 04 80 80 01 03 23 11 40 03 75"));
}

// The last byte of a frame is the BCC of everything before it. So the whole frame checks to 0, and
// dropping the last byte gives back that byte, 0x22. An empty or negative length also gives 0.
TEST(Frame, BccOfAWholeFrameIsZeroAndOfNothingIsZero) {
    Bytes f = Hex("02 00 03 80 80 01 01 21 01 03 22");
    EXPECT_EQ(zCalcBCC(f.data(), static_cast<int32_t>(f.size())), 0);
    EXPECT_EQ(zCalcBCC(f.data(), static_cast<int32_t>(f.size()) - 1), 0x22);
    EXPECT_EQ(zCalcBCC(f.data(), 0), 0);
    EXPECT_EQ(zCalcBCC(f.data(), -5), 0);
}

TEST(Frame, CheckFrameNeedsStxAndMatchingBcc) {
    struct Case {
        const char* hex;
        bool valid;
    } cases[] = {
        {"02 00 03 80 80 01 01 21 01 03 22", true},
        {"02 00 03 80 80 01 01 21 01 03 23", false},  // BCC off by one bit
        {"12 00 03 80 80 01 01 21 01 03 32", false},  // BCC right, no STX
        {"02", false},
    };
    for (const auto& c : cases) {
        Bytes f = Hex(c.hex);
        EXPECT_EQ(zCheckFrame(f.data(), static_cast<int32_t>(f.size())), c.valid) << c.hex;
    }
}

TEST(Frame, BuildRefusesWhatDoesNotFit) {
    uint8_t text[4] = {0x01, 1, 2, 3};
    uint8_t out[11];
    // The frame adds 10 bytes around the text, so 1 text byte fills the 11-byte buffer exactly. 2
    // bytes would need 12 and give 0, and empty text is refused with 0 as well.
    EXPECT_EQ(zBuildFrame(out, sizeof out, 1, 0x21, kSingleBlock, 0, text, 1), 11u);
    EXPECT_EQ(zBuildFrame(out, sizeof out, 1, 0x21, kSingleBlock, 0, text, 2), 0u);
    EXPECT_EQ(zBuildFrame(out, sizeof out, 1, 0x21, kSingleBlock, 0, text, 0), 0u);
}

TEST(Frame, CommandTableAndUnits) {
    const int32_t patterns[] = {
        PTN_SELF_TEST, PTN_HIST_DATA,   PTN_IO_STATUS,    PTN_SOFT_VER,      PTN_DATA_VER,
        PTN_CONNECT,   PTN_VISUAL_TEST, PTN_PATTERN_TEST, PTN_CRC_CHECK,     PTN_DOWN_START,
        PTN_DOWN_INFO, PTN_DOWN_DATA,   PTN_DOWN_RESUME,  PTN_DOWN_FINAL_ACK};
    const uint8_t codes[] = {0x11, 0x19, 0x17, 0x03, 0x05, 0x01, 0x13,
                             0x15, 0x07, 0x09, 0x0B, 0x0D, 0x0F, 0x1B};
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        EXPECT_EQ(zCommandCode(patterns[i]), codes[i]) << patterns[i];
    }
    // Any pattern that is not in the table maps to command code 0.
    for (int32_t unused : {0, 1, 3, 5, 6, 19, 20, -1})
        EXPECT_EQ(zCommandCode(unused), 0);
    EXPECT_EQ(zMessageCodeOf(CNCT_EDS), 0x27);
    EXPECT_EQ(zNodeOf(5), 0);
    EXPECT_STREQ(zUnitName(CNCT_SDS2), "SDS2");
}

TEST(Util, Asc2IwParsesHexLikeStrtol) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"1F", 31},
        {"G", 0},
        {"  0x1f", 31},
        {"-10", -16},
        {"00FFZZ", 255},
        {"", 0},
        {"0x", 0},
        {"FFFFFFFFF", 0x7FFFFFFF},
        {"+7fffffff", 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        // The flag starts at 99, so the check after the call proves the parser wrote 0, even for
        // text with no hex digits.
        int32_t flag = 99;
        EXPECT_EQ(ZOZ::Common::zAsc2Iw(c.text, 16, &flag), c.value) << c.text;
        EXPECT_EQ(flag, 0) << c.text;
    }
}

TEST(Util, ConvErrCodeGivesTheSystemText) {
    // Code 2 gives the system's text for ENOENT. An unknown code still gives some non-empty text.
    EXPECT_EQ(ZOZ::Common::zConvErrCode(2), "No such file or directory");
    EXPECT_FALSE(ZOZ::Common::zConvErrCode(123456).empty());
}

// A download status frame's code is its first data byte; a frame without
// data has ETX there and carries no code, and neither does a cut-short one.
TEST(Frame, FirstDataByteOnlyWhenTheFrameCarriesData) {
    struct Case {
        const char* hex;
        // -1 means the frame carries no first data byte. Otherwise it is the byte value itself.
        int expected;
    } cases[] = {
        {"02 00 04 80 80 01 04 24 0E 03 03", -1},     // LEN 4 but one byte missing
        {"02 00 04 80 80 01 04 24 0E 03 03 00", 3},   // status "completed"
        {"02 00 04 80 80 01 04 24 0E 01 03 00", 1},   // status "erasing"
        {"02 00 03 80 80 01 04 24 0E 03 00", -1},     // no data: 0x03 is the ETX
        {"02 00 00 80 80 01 04 24 0E 03", -1},        // LEN 0
        {"02 00 04 80 80 01 04 24 0E", -1},           // header only
    };
    for (const auto& c : cases) {
        Bytes f = Hex(c.hex);
        EXPECT_EQ(zFirstDataByte(f.data(), static_cast<int32_t>(f.size())), c.expected) << c.hex;
    }
    EXPECT_EQ(zFirstDataByte(nullptr, 12), -1);
}
