/*
 * Checks how SetDownloadData splits the image in info_->byBin into 217-byte blocks of a
 * tSOFT_DOWN_STORE for each download kind, and what it writes back. Kinds 1 and 2 always send
 * fixed regions and rewrite the start and length in info_, while kinds 3 to 5 send the parsed
 * start and extent. Kind 0 and sets larger than the store are refused. The fixture fills the image
 * with a pattern so that BlockIs can tell which image offset a block came from, and BlockRuns and
 * Info condense the block lengths and the 8 info bytes for comparison.
 */
#include <cstring>
#include <numeric>

#include "SoftTestUtil.h"
#include "software/SetDownloadData.h"

using namespace ZOZ;
using namespace softtest;
using Communication::kDownBlockSize;
using Communication::kDownBlockSlots;
using Communication::tSOFT_DOWN_STORE;

namespace {

using Runs = std::vector<std::pair<int, int>>;

class DownloadData : public SoftFixture {
protected:
    void SetUp() override {
        SoftFixture::SetUp();
        store_ = std::make_unique<tSOFT_DOWN_STORE>();
        // A recognisable image: every byte differs from its neighbours.
        for (int i = 0; i < kImageSize; ++i)
            info_->byBin[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    // The block lengths as runs: {length, count} in order.
    std::vector<std::pair<int, int>> BlockRuns() const {
        // Lengths 217, 217, 4 become {{217, 2}, {4, 1}}.
        std::vector<std::pair<int, int>> runs;
        for (int i = 0; i < store_->iDownBlockCnt; ++i) {
            int len = store_->iDownBlockLen[i];
            if (!runs.empty() && runs.back().first == len)
                ++runs.back().second;
            else
                runs.push_back({len, 1});
        }
        return runs;
    }
    std::vector<uint8_t> Info() const { return {store_->byDownInfo, store_->byDownInfo + 8}; }
    // Block n (from 1) holds the image bytes from `offset` on.
    bool BlockIs(int n, int offset) const {
        // n counts from 1 here, while byDownBlock below is indexed from 0.
        return std::memcmp(store_->Block(n), info_->byBin + offset,
                           static_cast<size_t>(store_->BlockLen(n))) == 0;
    }
    std::unique_ptr<tSOFT_DOWN_STORE> store_;
};

}  // namespace

TEST_F(DownloadData, ApplicationAndBootUseTheirFixedRegions) {
    // Whatever the parse found, these kinds send their whole regions.
    info_->iStartIdx[0] = 0x123;
    info_->iBinLen[0] = 5;
    info_->iBinLen[1] = 7;
    auto prep = SetDownloadData(*info_, *store_, 1);
    ASSERT_TRUE(prep.ok);
    // 0x20000 = 131072 = 604 × 217 + 4 and 0x8000 = 32768 = 151 × 217 + 1, so 605 + 152 = 757
    // blocks and 163840 bytes. 98% of 163840 is 160563.2, kept as 160563.
    EXPECT_EQ(store_->iDownBlockCnt, 757);
    EXPECT_EQ(BlockRuns(), (Runs{{217, 604}, {4, 1}, {217, 151}, {1, 1}}));
    EXPECT_EQ(store_->dwDownTotal, 163840u);
    EXPECT_EQ(prep.bytesMax, 163840u);
    EXPECT_EQ(prep.abortPoint, 160563u);
    // The first four info bytes are the total length, big-endian: 0x00028000 = 163840; kind 2
    // below gives 0x00020000.
    EXPECT_EQ(Info(), (std::vector<uint8_t>{0x00, 0x02, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00}));
    EXPECT_EQ(info_->iStartIdx[0], 0);
    EXPECT_EQ(info_->iStartIdx[1], 0x20000);
    EXPECT_EQ(info_->iBinLen[0], 0x20000);
    EXPECT_EQ(info_->iBinLen[1], 0x8000);
    // Blocks never span the two regions: the NRI region starts a fresh block.
    EXPECT_TRUE(BlockIs(1, 0));
    EXPECT_TRUE(BlockIs(605, 604 * 217));
    EXPECT_TRUE(BlockIs(606, 0x20000));
    EXPECT_TRUE(BlockIs(757, 0x20000 + 151 * 217));
    // byDownBlock[604] is block 605, and [604][4] is the first byte past its 4 used bytes.
    EXPECT_EQ(store_->byDownBlock[604][4], 0);  // the short block's tail is cleared

    prep = SetDownloadData(*info_, *store_, 2);
    ASSERT_TRUE(prep.ok);
    EXPECT_EQ(store_->iDownBlockCnt, 605);
    EXPECT_EQ(BlockRuns(), (Runs{{217, 604}, {4, 1}}));
    EXPECT_EQ(Info(), (std::vector<uint8_t>{0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00}));
    EXPECT_EQ(prep.bytesMax, 0x20000u);
    EXPECT_EQ(info_->iBinLen[0], 0x20000);
    // The blocks left from the longer application download are gone.
    EXPECT_EQ(store_->BlockLen(606), 0);
    // byDownBlock[605] is block 606, the first one beyond the 605 this download uses.
    EXPECT_EQ(store_->byDownBlock[605][0], 0);
}

TEST_F(DownloadData, DataKindsSendTheParsedExtent) {
    struct Case {
        int kind;
        int32_t start;
        int32_t extent;
        Runs runs;
        std::vector<uint8_t> info;
    };
    // 0x1234 = 4660 = 21 × 217 + 103; 218 = 217 + 1; an extent of 0 still yields one block of
    // length 0. The last case fills every slot: 5000 × 217 = 1085000 = 0x108E48, the length in its
    // info bytes. Byte 5 differs by kind: 0x48 for 4, 0x4C for 3, 0x44 for 5.
    const Case cases[] = {
        {4,
         0x80000,
         0x1234,
         {{217, 21}, {103, 1}},
         {0x00, 0x00, 0x12, 0x34, 0x00, 0x48, 0x00, 0x00}},
        {3, 0xC0000, 217, {{217, 1}}, {0x00, 0x00, 0x00, 0xD9, 0x00, 0x4C, 0x00, 0x00}},
        {5, 0x40000, 434, {{217, 2}}, {0x00, 0x00, 0x01, 0xB2, 0x00, 0x44, 0x00, 0x00}},
        {5, 0x40000, 218, {{217, 1}, {1, 1}}, {0x00, 0x00, 0x00, 0xDA, 0x00, 0x44, 0x00, 0x00}},
        {4, 0x80000, 0, {{0, 1}}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00}},
        // the largest set the store can hold
        {5,
         0x40000,
         kDownBlockSlots * kDownBlockSize,
         {{217, 5000}},
         {0x00, 0x10, 0x8E, 0x48, 0x00, 0x44, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " extent " << c.extent);
        info_->iStartIdx[0] = c.start;
        info_->iBinLen[0] = c.extent;
        auto prep = SetDownloadData(*info_, *store_, c.kind);
        ASSERT_TRUE(prep.ok);
        EXPECT_EQ(BlockRuns(), c.runs);
        EXPECT_EQ(Info(), c.info);
        EXPECT_EQ(store_->dwDownTotal, static_cast<uint32_t>(c.extent));
        // Integer arithmetic rounds down: 4660 × 98 / 100 = 4566.
        EXPECT_EQ(prep.abortPoint, static_cast<uint32_t>(c.extent) * 98 / 100);
        for (int n = 1; n <= store_->iDownBlockCnt; ++n)
            ASSERT_TRUE(BlockIs(n, c.start + (n - 1) * 217)) << n;
        EXPECT_EQ(info_->iBinLen[0], c.extent);
    }
}

TEST_F(DownloadData, ASetTooLargeForTheStoreIsRefusedUntouched) {
    // Something prepared before must survive the refusal.
    info_->iStartIdx[0] = 0x80000;
    info_->iBinLen[0] = 1000;
    ASSERT_TRUE(SetDownloadData(*info_, *store_, 4).ok);
    const uint8_t firstByte = store_->byDownBlock[0][0];

    // One byte over the store's capacity, and the largest int32.
    const int32_t kTooLong[] = {kDownBlockSlots * kDownBlockSize + 1, 0x7FFFFFFF};
    for (int32_t extent : kTooLong) {
        shown_.clear();
        info_->iStartIdx[0] = 0x40000;
        info_->iBinLen[0] = extent;
        auto prep = SetDownloadData(*info_, *store_, 5);
        EXPECT_FALSE(prep.ok);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].kind, platform::MsgKind::Error);
        EXPECT_NE(shown_[0].text.find("too large"), std::string::npos) << shown_[0].text;
        // The 5 blocks and 1000 bytes come from the kind-4 preparation above: 1000 = 4 × 217 +
        // 132.
        EXPECT_EQ(store_->iDownBlockCnt, 5);
        EXPECT_EQ(store_->dwDownTotal, 1000u);
        EXPECT_EQ(store_->byDownBlock[0][0], firstByte);
    }
    EXPECT_FALSE(SetDownloadData(*info_, *store_, 0).ok);
}
