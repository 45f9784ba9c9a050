#pragma once

// The texts behind the numbers in log answers: the equipment list (from
// Equipment_TBL of ZOZ.ini), the historical descriptions per equipment
// (PTEHIST.ini) and the self-test items per equipment (PTESELF.ini). Texts
// are kept as the files hold them, in Windows-1252.

#include <cstdint>
#include <string>

namespace platform {
class ProfileFile;
}

namespace ZOZ::Logs {

inline constexpr int kEqTableSize = 50;    // equipment entries
inline constexpr int kLogDescCount = 256;  // parameter IDs 0-255
inline constexpr int kSelfItemCount = 256;

struct _tEQ_CODE_REC {
    uint8_t byEqCode = 0;
    std::string strSection;  // section in PTEHIST.ini and PTESELF.ini
    std::string strName;     // second field of the Equipment_TBL value
};

struct _tLOG_REC {
    _tEQ_CODE_REC stEq;
    std::string strDesc[kLogDescCount];  // by parameter ID
};

struct _tSELF_BIT_REC {
    uint8_t byNo = 0;   // first field, decimal in the file
    uint8_t byBit = 0;  // second field, hexadecimal in the file
    std::string strItem;
};

struct _tSELF_REC {
    _tEQ_CODE_REC stEq;
    uint8_t byCount = 0;                    // value of the section's first key
    _tSELF_BIT_REC stItem[kSelfItemCount];  // item j from the key at position j; 0 unused
};

// The code-table group of the application state. Entry i of the three
// tables always describes the same equipment.
struct tLOG_CODE_TABLES {
    int32_t iEqCount = 0;
    _tLOG_REC stEqTbl[kEqTableSize];
    _tLOG_REC stHistTbl[kEqTableSize];
    _tSELF_REC stSelfTbl[kEqTableSize];
};

// Fills the equipment list of all three tables from Equipment_TBL, in file
// order; returns the number of entries stored. Entries that cannot describe
// an equipment (a value without two non-empty fields, a code outside 0-255)
// are left out and the next good one takes their place; keys beyond the
// 50th are ignored. Each of these is noted in the trace log.
int zReadEquipTable(tLOG_CODE_TABLES& tables, const platform::ProfileFile& zozIni);

// Fill the historical descriptions and the self-test items of entries 0 to
// iEqCount - 1 from the given files; both return 1.
int zReadHistIniFile(tLOG_CODE_TABLES& tables, const std::string& strINI, int iEqCount);
int zReadSelfIniFile(tLOG_CODE_TABLES& tables, const std::string& strINI, int iEqCount);

// The table index of an equipment code: the first stored entry with that
// code, or 0 when none has it. Entries beyond the count are not examined:
// their codes were never set, and 0 is a code an answer may carry.
int zFindEquipIndex(const tLOG_CODE_TABLES& tables, uint8_t byEqCode);

// Description of parameter `id` for the equipment at `eqIndex` (empty when
// the table has none).
const std::string& zHistDescription(const tLOG_CODE_TABLES& tables, int eqIndex, uint8_t id);

}  // namespace ZOZ::Logs
