#include "software/zSoftImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "link/zUtil.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/Pump.h"
#include "platform/Trace.h"
#include "software/SoftKind.h"

namespace ZOZ {

std::vector<std::string> m_strListCRC[2];
int32_t m_iBinCnt = 0;

namespace {

// A set's file is a few MB of text at most; anything far beyond that is not
// a software set and would only exhaust memory as a line list.
constexpr int64_t kMaxSetFileBytes = int64_t{256} << 20;
constexpr int kProgressLines = 50;
// Within one very long line, still let the window breathe now and then.
constexpr int kPumpBytes = 4096;

enum FileIoKind { kIoOpen = 0, kIoRead = 1 };

void ReportOutsideImage(const std::string& fileName, size_t lineIdx) {
    std::string text = "Line " + std::to_string(lineIdx + 1) + " of [ " + fileName +
                       " ] holds data outside the software image.\nThe software set is not used.";
    zDebugOutput(">> %s\n", text.c_str());
    platform::ShowMessage(platform::MsgKind::Error, text);
}

constexpr std::array<int8_t, 256> MakeHexTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<int8_t>(c - 'a' + 10);
    return t;
}
constexpr std::array<int8_t, 256> kHex = MakeHexTable();

// A hexadecimal field converts like a signed base-16 conversion of "0x" and
// the field: the digits up to the first non-digit count, none gives 0, and
// the value saturates at the largest signed 32-bit number.
int64_t HexField(const char* p, size_t len) {
    int64_t value = 0;
    for (size_t i = 0; i < len; ++i) {
        int d = kHex[static_cast<unsigned char>(p[i])];
        if (d < 0) break;
        value = value * 16 + d;
    }
    return std::min<int64_t>(value, std::numeric_limits<int32_t>::max());
}

inline uint8_t HexByte(const char* p) {
    int hi = kHex[static_cast<unsigned char>(p[0])];
    if (hi < 0) return 0;
    int lo = kHex[static_cast<unsigned char>(p[1])];
    return static_cast<uint8_t>(lo < 0 ? hi : hi * 16 + lo);
}

// One S1/S2/S3 line: its address and where its data bytes are.
struct S37Record {
    int64_t address = 0;
    size_t dataPos = 0;
    int64_t byteCount = 0;
};

bool ParseS37(const std::string& line, S37Record& rec) {
    if (line.size() < 2 || line[0] != 'S') return false;
    size_t addrDigits;
    switch (line[1]) {
        case '1':
            addrDigits = 4;
            break;
        case '2':
            addrDigits = 6;
            break;
        case '3':
            addrDigits = 8;
            break;
        default:
            return false;
    }
    const size_t len = line.size();
    size_t addrLen = len > 4 ? std::min(addrDigits, len - 4) : 0;
    rec.address = HexField(line.data() + 4, addrLen);
    rec.dataPos = 4 + addrDigits;
    // Everything between the address and the two checksum digits is data;
    // an odd digit left over makes no byte.
    int64_t dataChars = static_cast<int64_t>(len) - static_cast<int64_t>(rec.dataPos) - 2;
    rec.byteCount = dataChars > 0 ? dataChars / 2 : 0;
    return true;
}

// One Intel HEX data record: where its data bytes are.
bool ParseNri(const std::string& line, size_t& dataPos, int64_t& byteCount) {
    const size_t len = line.size();
    if (len >= 3 && line[1] == '0' && line[2] == '0') return false;  // no data
    if (len < 9 || line[7] != '0' || line[8] != '0') return false;   // not a data record
    dataPos = 9;
    int64_t dataChars = static_cast<int64_t>(len) - 11;
    byteCount = dataChars > 0 ? dataChars / 2 : 0;
    return true;
}

// Offset of pbyBin in the image, or -1 when it does not point into it.
int64_t OffsetInImage(const _tCRC_INFO& info, const uint8_t* pbyBin) {
    if (pbyBin < info.byBin || pbyBin > info.byBin + kImageSize) return -1;
    return pbyBin - info.byBin;
}

// Checks that every S-record byte lands inside the image; shows the message
// for the first one that does not.
bool S37FitsImage(const _tCRC_INFO& info, int iListCnt, int64_t offset, int32_t sAddr) {
    const auto& lines = m_strListCRC[iListCnt];
    S37Record rec;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!ParseS37(lines[i], rec) || rec.byteCount == 0) continue;
        int64_t first = offset + rec.address - sAddr;
        if (first < 0 || first + rec.byteCount > kImageSize) {
            ReportOutsideImage(info.strFile[iListCnt], i);
            return false;
        }
    }
    return true;
}

bool NriFitsImage(const _tCRC_INFO& info, int iListCnt, int64_t offset, int32_t idxBin) {
    const auto& lines = m_strListCRC[iListCnt];
    int64_t end = offset + idxBin;
    if (idxBin < 0 || end > kImageSize) {
        ReportOutsideImage(info.strFile[iListCnt], 0);
        return false;
    }
    size_t dataPos;
    int64_t byteCount;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!ParseNri(lines[i], dataPos, byteCount)) continue;
        end += byteCount;
        if (end > kImageSize) {
            ReportOutsideImage(info.strFile[iListCnt], i);
            return false;
        }
    }
    return true;
}

void PublishProgress(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy, size_t lineIdx) {
    if (lineIdx % kProgressLines == 0 && iCrcBusy.load(std::memory_order_relaxed) != 0)
        info.iBinCnt.store(m_iBinCnt, std::memory_order_relaxed);
}

// Stores `count` bytes written as hex digit pairs at `src` into `dst`.
void StoreBytes(const char* src, uint8_t* dst, int64_t count) {
    for (int64_t n = 0; n < count; ++n) {
        dst[n] = HexByte(src + 2 * n);
        if ((n + 1) % kPumpBytes == 0) platform::PumpEvents();
    }
    m_iBinCnt += static_cast<int32_t>(count);
}

bool gParsing = false;

struct ParsingGuard {
    ParsingGuard() { gParsing = true; }
    ~ParsingGuard() { gParsing = false; }
};

}  // namespace

int zDownloadFileCheck(_tCRC_INFO& info, const std::string& strName, int CudntFlag, int FilePtn) {
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    info.strFile[0].clear();
    info.strFile[1].clear();
    if (!kind) {
        zDebugOutput(">> zDownloadFileCheck: unknown kind %d\n", FilePtn);
        return 0;
    }
    for (int i = 0; i < kind->fileCount; ++i)
        info.strFile[i] = strName + "/" + kind->files[i];
    for (int i = 0; i < kind->fileCount; ++i) {
        // Sets come from media written on other systems: match the name in any case.
        auto found = platform::FindFileNoCase(strName, kind->files[i]);
        if (!found) {
            if (CudntFlag == 0)
                platform::ShowMessage(platform::MsgKind::Warning,
                                      "Could not open [ " + info.strFile[i] + " ] file.");
            return 0;
        }
        info.strFile[i] = *found;
    }
    return 1;
}

int zReadFileCRC(const _tCRC_INFO& info, int idx) {
    if (idx < 0 || idx > 1) return 0;
    const std::string& name = info.strFile[idx];
    auto& lines = m_strListCRC[idx];
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Common::zFileIoErrMessage(kIoOpen, name, errno);
        return 0;
    }
    std::vector<char> chunk(256 * 1024);
    std::string pending;
    bool afterCR = false;  // a CR LF may be split between two reads
    int64_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (total += n) > kMaxSetFileBytes) {
            int err = n < 0 ? errno : EFBIG;
            ::close(fd);
            Common::zFileIoErrMessage(kIoRead, name, err);
            return 0;
        }
        if (n == 0) break;
        const char* p = chunk.data();
        const char* end = p + n;
        if (afterCR && *p == '\n') ++p;
        afterCR = false;
        while (p < end) {
            const char* eol = p;
            while (eol < end && *eol != '\n' && *eol != '\r')
                ++eol;
            if (eol == end) {
                pending.append(p, eol);
                break;
            }
            if (pending.empty()) {
                lines.emplace_back(p, eol);
            } else {
                pending.append(p, eol);
                lines.push_back(std::move(pending));
                pending.clear();
            }
            if (*eol == '\r') {
                if (eol + 1 < end) {
                    if (eol[1] == '\n') ++eol;
                } else {
                    afterCR = true;
                }
            }
            p = eol + 1;
        }
    }
    ::close(fd);
    if (!pending.empty()) lines.push_back(std::move(pending));
    return 1;
}

int zGetS37Bin(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy, int iListCnt,
               uint8_t* pbyBin, int32_t sAddr) {
    if (iListCnt < 0 || iListCnt > 1) return 0;
    const int64_t offset = OffsetInImage(info, pbyBin);
    if (offset < 0 || !S37FitsImage(info, iListCnt, offset, sAddr)) return 0;
    const auto& lines = m_strListCRC[iListCnt];
    int64_t extent = 0;
    S37Record rec;
    for (size_t i = 0; i < lines.size(); ++i) {
        platform::PumpEvents();
        const std::string& line = lines[i];
        if (ParseS37(line, rec)) {
            // A record without data bytes places nothing, so it cannot
            // lengthen the set either.
            if (rec.byteCount > 0) {
                StoreBytes(line.data() + rec.dataPos, pbyBin + (rec.address - sAddr),
                           rec.byteCount);
                extent = std::max(extent, rec.address - sAddr + rec.byteCount);
            }
        }
        PublishProgress(info, iCrcBusy, i);
    }
    info.iBinLen[iListCnt] =
        static_cast<int32_t>(std::min<int64_t>(extent, std::numeric_limits<int32_t>::max()));
    info.iBinCnt.store(m_iBinCnt, std::memory_order_relaxed);
    return 1;
}

int zGetNriBin(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy, int iListCnt,
               uint8_t* pbyBin, int32_t idxBin) {
    if (iListCnt < 0 || iListCnt > 1) return 0;
    const int64_t offset = OffsetInImage(info, pbyBin);
    if (offset < 0 || !NriFitsImage(info, iListCnt, offset, idxBin)) return 0;
    const auto& lines = m_strListCRC[iListCnt];
    size_t dataPos;
    int64_t byteCount;
    for (size_t i = 0; i < lines.size(); ++i) {
        platform::PumpEvents();
        const std::string& line = lines[i];
        if (ParseNri(line, dataPos, byteCount) && byteCount > 0) {
            StoreBytes(line.data() + dataPos, pbyBin + idxBin, byteCount);
            idxBin += static_cast<int32_t>(byteCount);
        }
        PublishProgress(info, iCrcBusy, i);
    }
    info.iBinLen[iListCnt] = idxBin;
    info.iBinCnt.store(m_iBinCnt, std::memory_order_relaxed);
    return 1;
}

bool zSoftParseRunning() {
    return gParsing;
}

int zCheckCRC(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy, int FilePtn) {
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    if (!kind) {
        zDebugOutput(">> zCheckCRC: unknown kind %d\n", FilePtn);
        return 0;
    }
    // The parsers dispatch window events; a click that starts a second parse
    // must not empty the line lists under the running one.
    if (gParsing) {
        zDebugOutput(">> zCheckCRC: a parse is already running\n");
        return 0;
    }
    ParsingGuard guard;
    struct ListRelease {  // the lines are only needed while parsing
        ~ListRelease() {
            for (auto& list : m_strListCRC)
                std::vector<std::string>().swap(list);
        }
    } release;

    for (int i = 0; i < kind->fileCount; ++i) {
        m_strListCRC[i].clear();
        if (!zReadFileCRC(info, i)) {
            zDebugOutput(">> zReadFileCRC Error\n");
            return 0;
        }
    }
    // Refuse a set that does not fit before the previous image is touched.
    if (!S37FitsImage(info, 0, kind->regionStart, kind->parseBase)) return 0;
    if (kind->fileCount > 1 && !NriFitsImage(info, 1, kAppNriStart, 0)) return 0;

    m_iBinCnt = 0;
    std::memset(info.byBin, 0xFF, sizeof info.byBin);
    info.iStartIdx[0] = kind->regionStart;
    zGetS37Bin(info, iCrcBusy, 0, info.byBin + kind->regionStart, kind->parseBase);
    if (kind->fileCount > 1) {
        info.iStartIdx[1] = kAppNriStart;
        zGetNriBin(info, iCrcBusy, 1, info.byBin + kAppNriStart, 0);
    }
    info.wCRC = zCalcCRC16(info.byBin + kind->regionStart, static_cast<uint32_t>(kind->crcLen), 0);
    return 1;
}

namespace {
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        uint16_t crc = static_cast<uint16_t>(b);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
        t[b] = crc;
    }
    return t;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();
}  // namespace

uint16_t zCalcCRC16(const uint8_t* pbyBuff, uint32_t dwSize, uint16_t wStartCRC) {
    uint16_t crc = wStartCRC;
    for (uint32_t i = 0; i < dwSize; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ pbyBuff[i]) & 0xFF]);
    return crc;
}

}  // namespace ZOZ
