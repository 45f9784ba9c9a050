#pragma once

// Reading a software set (Motorola S-records, and Intel HEX for the
// application's second file) into the download image, and its CRC-16.
// The calling order is zDownloadFileCheck, zCheckCRC, then SetDownloadData.
// All of it runs on the user-interface thread; the parsers keep the window
// responsive through platform::PumpEvents. Only one parse runs at a time.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "software/CrcInfo.h"

namespace ZOZ {

// The lines of the set's first (0) and second (1) file while it is parsed.
extern std::vector<std::string> m_strListCRC[2];
// Data bytes stored by the parsers since the last zCheckCRC began.
extern int32_t m_iBinCnt;

// Sets info.strFile for kind `FilePtn` from the set folder `strName` (no
// trailing separator) and returns 1 when every file of the set exists (a
// folder of that name counts); file names match regardless of letter case.
// Otherwise warns "Could not open [ <file> ] file." unless `CudntFlag` is
// non-zero, and returns 0.
int zDownloadFileCheck(_tCRC_INFO& info, const std::string& strName, int CudntFlag, int FilePtn);

// What the software download menu's check of a chosen set answers (the other
// way round from zDownloadFileCheck): 1 when a file of the set is missing.
inline constexpr int32_t kSetComplete = 0;
inline constexpr int32_t kSetFileMissing = 1;

// Reads the files named in info.strFile into the image and computes wCRC.
// Returns 1, or 0 when a file cannot be read or holds data that would land
// outside the image; then the image, iStartIdx, iBinLen and wCRC keep their
// previous values. While `iCrcBusy` is non-zero, progress goes to iBinCnt.
// A second parse while one runs (the parsers let the window's events run)
// is refused with 0: callers ask zSoftParseRunning first and say so.
int zCheckCRC(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy, int FilePtn);

// A software set is being read (zCheckCRC is running further up this thread).
bool zSoftParseRunning();
inline constexpr const char* kParseBusyMsg =
    "Another software set is being read. Try again when it has been read.";

// Appends every line of info.strFile[idx] (LF, CR LF or CR ends a line) to
// m_strListCRC[idx]. Returns 1, or 0 after the file-error message.
int zReadFileCRC(const _tCRC_INFO& info, int idx);

// Parses the S-records of list `iListCnt` into the image at `pbyBin` (which
// points into info.byBin), taking `sAddr` as the address of pbyBin[0], and
// sets iBinLen[iListCnt] to the largest extent. Returns 1, or 0 with a
// message and nothing stored when a record would land outside the image.
int zGetS37Bin(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy, int iListCnt,
               uint8_t* pbyBin, int32_t sAddr);

// Packs the data of the Intel HEX data records of list `iListCnt` one after
// another from pbyBin[idxBin] on (addresses are ignored) and sets
// iBinLen[iListCnt] to the final index. Returns 1, or 0 as zGetS37Bin.
int zGetNriBin(_tCRC_INFO& info, const std::atomic<int32_t>& iCrcBusy, int iListCnt,
               uint8_t* pbyBin, int32_t idxBin);

// CRC-16/ARC (polynomial 0x8005, reflected, no final XOR). Feeding one
// result in as wStartCRC continues the CRC over the next buffer.
uint16_t zCalcCRC16(const uint8_t* pbyBuff, uint32_t dwSize, uint16_t wStartCRC);

}  // namespace ZOZ
