#include <cerrno>
#include <cstring>

#include "SoftTestUtil.h"
#include "platform/Pump.h"
#include "software/SoftKind.h"
#include "software/zSoftImage.h"

using namespace ZOZ;
using namespace softtest;

namespace {

uint16_t Crc(const std::string& s) {
    return zCalcCRC16(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size()),
                      0);
}

bool AllFF(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}

}  // namespace

TEST(Crc16, KnownValuesAndContinuation) {
    EXPECT_EQ(Crc("123456789"), 0xBB3D);
    std::vector<uint8_t> ff(0x28000, 0xFF);
    EXPECT_EQ(zCalcCRC16(ff.data(), 0x20000, 0), 0x9401);
    EXPECT_EQ(zCalcCRC16(ff.data(), 0x28000, 0), 0x8015);
    // No final XOR: a CRC carried into the next call covers both buffers.
    auto data = RandomBytes(1000, 7);
    uint16_t whole = zCalcCRC16(data.data(), 1000, 0);
    EXPECT_EQ(zCalcCRC16(data.data() + 333, 667, zCalcCRC16(data.data(), 333, 0)), whole);
    EXPECT_EQ(zCalcCRC16(data.data(), 0, 0x1234), 0x1234);
}

class SoftImage : public SoftFixture {
protected:
    // Writes a one-file set for `kind` in <dir>/set and checks it in.
    void DataSet(int kind, const std::string& text) {
        Write(std::string("set/") + zSoftKind(kind)->files[0], text);
        ASSERT_EQ(zDownloadFileCheck(*info_, Folder("set"), 0, kind), 1);
    }
    void AppSet(const std::string& mot, const std::string& nri) {
        Write("set/qm37app.mot", mot);
        Write("set/ORVA_SN.NRI", nri);
        ASSERT_EQ(zDownloadFileCheck(*info_, Folder("set"), 0, 1), 1);
    }
};

TEST_F(SoftImage, SetsWithoutDataRecordsGiveAnEmptyRegion) {
    const char* kHeaderOnly[] = {
        "S00600004844521B\nS5030000FC\nS9030000FC\n",
        "S00600004844521B\nS70500000000FA\n",
        "S804000000FB\n\n\n",
        "s1130000000102030405060708090A0B0C0D0E0F74\nS9030000FC\n",  // lower case is no record
        "",
    };
    for (int kind = 2; kind <= 5; ++kind) {
        for (const char* text : kHeaderOnly) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " text " << text);
            std::memset(info_->byBin, 0x00, kImageSize);
            DataSet(kind, text);
            ASSERT_EQ(zCheckCRC(*info_, busy_, kind), 1);
            const tSOFT_KIND* k = zSoftKind(kind);
            EXPECT_TRUE(AllFF(info_->byBin, kImageSize));
            EXPECT_EQ(info_->iStartIdx[0], k->regionStart);
            EXPECT_EQ(info_->iBinLen[0], 0);
            EXPECT_EQ(info_->wCRC, 0x9401);
            EXPECT_EQ(info_->iBinCnt, 0);
        }
    }
    AppSet("S00600004844521B\nS9030000FC\n", ":020000040000FA\n:00000001FF\n");
    ASSERT_EQ(zCheckCRC(*info_, busy_, 1), 1);
    EXPECT_EQ(info_->wCRC, 0x8015);
    EXPECT_EQ(info_->iStartIdx[1], kAppNriStart);
    EXPECT_EQ(info_->iBinLen[0], 0);
    EXPECT_EQ(info_->iBinLen[1], 0);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(SoftImage, RecordTypesAddressesAndTheLaterRecordWinning) {
    std::string mot = SRec('1', 0x0010, {0x11, 0x12}) + "\n" +          // 4-digit address
                      SRec('2', 0x012345, {0x21, 0x22, 0x23}) + "\n" +  // 6-digit
                      SRec('3', 0x00001000, {0x31}) + "\n" +            // 8-digit
                      SRec('1', 0x0011, {0xA5}) + "\n" +                // overwrites 0x11
                      SRec('3', 0x00025000, {0x77, 0x78}) + "\n";       // past the CRC region
    DataSet(4, mot);
    ASSERT_EQ(zCheckCRC(*info_, busy_, 4), 1);
    const uint8_t* r = info_->byBin + 0x80000;
    EXPECT_EQ(r[0x10], 0x11);
    EXPECT_EQ(r[0x11], 0xA5);
    EXPECT_EQ(r[0x12345], 0x21);
    EXPECT_EQ(r[0x12347], 0x23);
    EXPECT_EQ(r[0x1000], 0x31);
    EXPECT_EQ(r[0x25001], 0x78);
    EXPECT_TRUE(AllFF(info_->byBin, 0x80000));
    EXPECT_EQ(info_->iBinLen[0], 0x25002);  // the stray bytes still count and are downloaded
    EXPECT_EQ(info_->iBinCnt, 9);           // every stored byte, rewrites too
    // The CRC covers only 0x20000 bytes: the bytes at 0x25000 do not change it.
    EXPECT_EQ(info_->wCRC, zCalcCRC16(r, 0x20000, 0));
    uint8_t saved = r[0x25000];
    info_->byBin[0x80000 + 0x25000] = 0x00;
    EXPECT_EQ(zCalcCRC16(r, 0x20000, 0), info_->wCRC);
    info_->byBin[0x80000 + 0x25000] = saved;
}

TEST_F(SoftImage, HexDigitsConvertUpToTheFirstNonDigit) {
    // "G5" has no digit: 0; "5G" stops after the 5; lower-case digits count.
    // The count and checksum fields are never checked.
    DataSet(3, "S1FF0000G55Gab7fZZ\nS1000004ff01XX\nS10000060AB\n");
    ASSERT_EQ(zCheckCRC(*info_, busy_, 3), 1);
    const uint8_t* r = info_->byBin + 0xC0000;
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], 0x05);
    EXPECT_EQ(r[2], 0xAB);
    EXPECT_EQ(r[3], 0x7F);
    EXPECT_EQ(r[4], 0xFF);
    EXPECT_EQ(r[5], 0x01);
    EXPECT_EQ(r[6], 0xFF);  // an odd digit left over makes no byte
    EXPECT_EQ(info_->iBinLen[0], 6);
    EXPECT_EQ(info_->iBinCnt, 6);
}

TEST_F(SoftImage, LineEndingsOfOtherSystemsReadTheSame) {
    auto data = RandomBytes(200, 3);
    std::string lines[] = {SRec('1', 0x0000, {data.begin(), data.begin() + 100}),
                           SRec('1', 0x0064, {data.begin() + 100, data.end()}), "S9030000FC"};
    uint16_t crcs[3];
    const char* kEnds[] = {"\n", "\r\n", "\r"};
    for (int e = 0; e < 3; ++e) {
        DataSet(5, lines[0] + kEnds[e] + lines[1] + kEnds[e] + lines[2]);
        ASSERT_EQ(zCheckCRC(*info_, busy_, 5), 1);
        EXPECT_EQ(0, std::memcmp(info_->byBin + 0x40000, data.data(), data.size())) << e;
        EXPECT_EQ(info_->iBinLen[0], 200);
        crcs[e] = info_->wCRC;
    }
    EXPECT_EQ(crcs[0], crcs[1]);
    EXPECT_EQ(crcs[0], crcs[2]);
    // A CR LF split across the reader's buffer boundary still ends one line only.
    Write("big/EDS.mot", std::string(256 * 1024 - 1, 'x') + "\r\nS1050000AA55FF\r\n");
    info_->strFile[0] = Folder("big") + "/EDS.mot";
    m_strListCRC[0].clear();
    ASSERT_EQ(zReadFileCRC(*info_, 0), 1);
    ASSERT_EQ(m_strListCRC[0].size(), 2u);
    EXPECT_EQ(m_strListCRC[0][1], "S1050000AA55FF");
}

TEST_F(SoftImage, ApplicationOverlapAndNriPacking) {
    // Application bytes from 0x220000 on land where the NRI data go and lose to them;
    // NRI addresses are ignored: data records are packed one after another.
    auto app = RandomBytes(96, 11);
    auto nri = RandomBytes(48, 12);
    std::string mot = SRec('2', 0x200000, {app.begin(), app.begin() + 32}) + "\n" +
                      SRec('2', 0x220000, {app.begin() + 32, app.end()}) + "\n";
    std::string hex = ":020000040000FA\n" + IhexRec(0x9000, {nri.begin(), nri.begin() + 16}) +
                      "\n" + ":0000000000\n" +  // count 00: skipped
                      IhexRec(0x0010, {nri.begin() + 16, nri.end()}) + "\n" + ":00000001FF\n";
    AppSet(mot, hex);
    ASSERT_EQ(zCheckCRC(*info_, busy_, 1), 1);
    EXPECT_EQ(0, std::memcmp(info_->byBin, app.data(), 32));
    EXPECT_EQ(0, std::memcmp(info_->byBin + 0x20000, nri.data(), 48));
    EXPECT_EQ(info_->byBin[0x20000 + 48], app[32 + 48]);  // beyond the NRI data the app byte stays
    EXPECT_EQ(info_->iBinLen[0], 0x20000 + 64);
    EXPECT_EQ(info_->iBinLen[1], 48);
    EXPECT_EQ(info_->iBinCnt, 96 + 48);
    EXPECT_EQ(info_->wCRC, zCalcCRC16(info_->byBin, 0x28000, 0));
}

TEST_F(SoftImage, FileSetCheckMatchesNamesInAnyCaseAndNamesTheMissingFile) {
    Write("app/QM37APP.MOT", "");
    // The .NRI file is missing: the warning names it, after the .mot was found.
    EXPECT_EQ(zDownloadFileCheck(*info_, Folder("app"), 0, 1), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, platform::MsgKind::Warning);
    EXPECT_EQ(shown_[0].text, "Could not open [ " + Folder("app") + "/ORVA_SN.NRI ] file.");
    EXPECT_EQ(info_->strFile[1], Folder("app") + "/ORVA_SN.NRI");
    // The flag silences the warning.
    EXPECT_EQ(zDownloadFileCheck(*info_, Folder("app"), 1, 1), 0);
    EXPECT_EQ(shown_.size(), 1u);

    Write("app/orva_sn.nri", "");
    EXPECT_EQ(zDownloadFileCheck(*info_, Folder("app"), 0, 1), 1);
    EXPECT_EQ(info_->strFile[0], Folder("app") + "/QM37APP.MOT");
    EXPECT_EQ(info_->strFile[1], Folder("app") + "/orva_sn.nri");

    // A one-file kind leaves the second name empty; a folder of the file's name counts.
    fs::create_directories(dir_ / "sds" / "SDS.mot");
    EXPECT_EQ(zDownloadFileCheck(*info_, Folder("sds"), 0, 4), 1);
    EXPECT_TRUE(info_->strFile[1].empty());
    EXPECT_EQ(zDownloadFileCheck(*info_, Folder("sds"), 0, 5), 0);
    EXPECT_EQ(shown_.back().text, "Could not open [ " + Folder("sds") + "/EDS.mot ] file.");
    EXPECT_EQ(zDownloadFileCheck(*info_, Folder("sds"), 0, 9), 0);
}

TEST_F(SoftImage, UnreadableFilesKeepThePreviousImage) {
    DataSet(4, SRec('1', 0, {1, 2, 3}) + "\n");
    ASSERT_EQ(zCheckCRC(*info_, busy_, 4), 1);
    const uint16_t crc = info_->wCRC;
    const int32_t len = info_->iBinLen[0];
    shown_.clear();

    // A folder in place of the file: it passes the check but cannot be read.
    fs::create_directories(dir_ / "dirset" / "SDS.mot");
    ASSERT_EQ(zDownloadFileCheck(*info_, Folder("dirset"), 0, 4), 1);
    EXPECT_EQ(zCheckCRC(*info_, busy_, 4), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(shown_[0].text,
              "Could not read file.\n" + Folder("dirset") + "/SDS.mot\n" + std::strerror(EISDIR));

    // A file that went away after the check.
    DataSet(4, "S9030000FC\n");
    fs::remove(info_->strFile[0]);
    EXPECT_EQ(zCheckCRC(*info_, busy_, 4), 0);
    EXPECT_EQ(shown_.back().text,
              "Could not open file.\n" + Folder("set") + "/SDS.mot\n" + std::strerror(ENOENT));

    EXPECT_EQ(info_->wCRC, crc);
    EXPECT_EQ(info_->iBinLen[0], len);
    EXPECT_EQ(info_->byBin[0x80000 + 2], 3);
}

TEST_F(SoftImage, DataOutsideTheImageRefuseTheWholeSet) {
    DataSet(2, SRec('1', 0, {9, 9}) + "\n");
    ASSERT_EQ(zCheckCRC(*info_, busy_, 2), 1);
    const uint16_t crc = info_->wCRC;
    shown_.clear();

    struct Case {
        int kind;
        std::string mot;
        int line;
    };
    const Case cases[] = {
        // below the application's base address
        {1, SRec('2', 0x200000, {1}) + "\n" + SRec('2', 0x1FFFFF, {1, 2}) + "\n", 2},
        // past the end of the image: IIS data start at 0xC0000
        {3, "S0030000FC\n" + SRec('3', 0x13FFFE, {1, 2, 3}) + "\n", 2},
        // an address beyond any signed 32-bit number
        {5, SRec('3', 0xFFFFFFF0u, {1}) + "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        shown_.clear();
        if (c.kind == 1)
            AppSet(c.mot, "");
        else
            DataSet(c.kind, c.mot);
        EXPECT_EQ(zCheckCRC(*info_, busy_, c.kind), 0);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].kind, platform::MsgKind::Error);
        EXPECT_NE(shown_[0].text.find("Line " + std::to_string(c.line) + " of [ " +
                                      info_->strFile[0] + " ]"),
                  std::string::npos)
            << shown_[0].text;
        // Nothing of the refused set was stored.
        EXPECT_EQ(info_->wCRC, crc);
        EXPECT_EQ(info_->byBin[0], 9);
        EXPECT_EQ(info_->byBin[2], 0xFF);
    }
    // The last byte of the image is still inside.
    DataSet(3, SRec('3', 0x13FFFF, {0x5A}) + "\n");
    EXPECT_EQ(zCheckCRC(*info_, busy_, 3), 1);
    EXPECT_EQ(info_->byBin[kImageSize - 1], 0x5A);

    // NRI data that run past the end of the image: refused, nothing stored.
    info_->strFile[1] =
        Write("tail/x.NRI", IhexRec(0, {1, 2, 3, 4}) + "\n" + IhexRec(4, {5, 6, 7, 8}) + "\n");
    m_strListCRC[1].clear();
    ASSERT_EQ(zReadFileCRC(*info_, 1), 1);
    std::memset(info_->byBin + kImageSize - 6, 0xEE, 6);
    EXPECT_EQ(zGetNriBin(*info_, busy_, 1, info_->byBin + kImageSize - 6, 0), 0);
    EXPECT_NE(shown_.back().text.find("Line 2 of [ " + info_->strFile[1] + " ]"),
              std::string::npos);
    EXPECT_TRUE(std::all_of(info_->byBin + kImageSize - 6, info_->byBin + kImageSize,
                            [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(SoftImage, ProgressIsPublishedOnlyWhileBusyAndNestedParsesAreRefused) {
    // 2000 records of 32 bytes: progress goes out every 50 lines.
    auto data = RandomBytes(2000 * 32, 5);
    std::string mot;
    for (int i = 0; i < 2000; ++i)
        mot += SRec('2', static_cast<uint32_t>(i * 32),
                    {data.begin() + i * 32, data.begin() + (i + 1) * 32}) +
               "\n";
    DataSet(3, mot);

    struct Seen {
        int32_t published;
        int32_t stored;
        int nested;
    };
    std::vector<Seen> seen;
    platform::SetPumpHooks(
        {[&] {
             seen.push_back({info_->iBinCnt.load(), m_iBinCnt, zCheckCRC(*info_, busy_, 3)});
         },
         {}});
    for (int busy : {1, 0}) {
        SCOPED_TRACE(busy);
        busy_ = busy;
        seen.clear();
        // The pump runs at most every 10 ms: parse until it has run during a parse.
        for (int round = 0; round < 5000 && seen.empty(); ++round) {
            info_->iBinCnt = -1;
            ASSERT_EQ(zCheckCRC(*info_, busy_, 3), 1);
        }
        ASSERT_FALSE(seen.empty());
        for (const Seen& s : seen) {
            EXPECT_EQ(s.nested, 0);
            if (busy) {
                EXPECT_LE(s.published, s.stored);
                EXPECT_GE(s.published, s.stored - 50 * 32);
            } else {
                EXPECT_EQ(s.published, -1);
            }
        }
        EXPECT_EQ(info_->iBinCnt, 2000 * 32);
        EXPECT_EQ(0, std::memcmp(info_->byBin + 0xC0000, data.data(), data.size()));
    }
    platform::SetPumpHooks({});
}

// A 16-byte SDS data set with one extra S3 record that carries no data
// bytes: the record places nothing and the set stays 16 bytes long, wherever
// the record's address lies.
TEST_F(SoftImage, ARecordWithoutDataDoesNotLengthenTheSet) {
    const std::vector<uint8_t> bytes = RandomBytes(16, 3);
    const std::string set = SRec('3', 0x00000000, bytes) + "\n";
    const char* kDataless[] = {"S30500100000EA", "S30501000000F9", "S1030000FC"};
    for (const char* extra : kDataless) {
        SCOPED_TRACE(extra);
        DataSet(4, set + extra + "\nS70500000000FA\n");
        ASSERT_EQ(zCheckCRC(*info_, busy_, 4), 1);
        EXPECT_EQ(info_->iBinLen[0], 16);
        EXPECT_EQ(std::memcmp(info_->byBin + 0x80000, bytes.data(), 16), 0);
        EXPECT_TRUE(AllFF(info_->byBin + 0x80000 + 16, 0x20000 - 16));
        EXPECT_TRUE(shown_.empty());
    }
}
