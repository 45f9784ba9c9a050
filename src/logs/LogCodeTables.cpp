/*
 * Builds the tables that turn the numbers in log answers into equipment names and description
 * texts. zReadEquipTable must run first: it clears all three tables and copies each good
 * Equipment_TBL entry into the same index of each table. The two file readers then fill only the
 * entries below the count it returned, looking each one up by the section name it stored.
 * zFindEquipIndex and zHistDescription are the lookups used while decoding, and both fall back to
 * entry 0 instead of failing. Problems found in the files go to the trace log, and the bad entry
 * or item is skipped.
 */
#include "logs/LogCodeTables.h"

#include <algorithm>
#include <vector>

#include "link/zUtil.h"
#include "logs/CommaText.h"
#include "platform/Profile.h"
#include "platform/Trace.h"

namespace ZOZ::Logs {
namespace {

int32_t Number(const std::string& text, int32_t base) {
    int32_t rslt;
    return ZOZ::Common::zAsc2Iw(text.c_str(), base, &rslt);
}

// Callers test parsed codes, numbers and bits with this, so any value that does not fit a uint8_t
// counts as malformed.
bool IsByte(int32_t v) {
    return v >= 0 && v <= 255;
}

void Note(const std::string& what) {
    platform::TraceLog::Write(">> " + what);
}

}  // namespace

int zReadEquipTable(tLOG_CODE_TABLES& tables, const platform::ProfileFile& zozIni) {
    // All 50 entries are cleared, so entries beyond the new count keep no codes or texts from an
    // earlier read.
    for (int i = 0; i < kEqTableSize; ++i) {
        tables.stEqTbl[i] = _tLOG_REC();
        tables.stHistTbl[i] = _tLOG_REC();
        tables.stSelfTbl[i] = _tSELF_REC();
    }
    int count = 0;
    std::vector<std::string> fields;
    for (const std::string& key : zozIni.KeyNames("Equipment_TBL")) {
        // The limit is checked before the key is parsed, so the 51st key is reported even if it
        // would also have been malformed.
        if (count == kEqTableSize) {
            Note("Equipment_TBL: more than 50 entries, \"" + key + "\" and later ones ignored.");
            break;
        }
        const int32_t code = Number(key, 10);
        ZOZ::Common::zGetCommaText(zozIni.Value("Equipment_TBL", key, ""), fields);
        // A rejected entry does not advance count, so the next good one takes its index; e.g. keys
        // "1", "x", "3" fill entries 0 and 1.
        if (!IsByte(code) || fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
            Note("Equipment_TBL: entry \"" + key + "\" is malformed and ignored.");
            continue;
        }
        // The same record goes to index count of all three tables, which keeps entry i describing
        // the same equipment in each.
        const _tEQ_CODE_REC eq{static_cast<uint8_t>(code), fields[0], fields[1]};
        tables.stEqTbl[count].stEq = eq;
        tables.stHistTbl[count].stEq = eq;
        tables.stSelfTbl[count].stEq = eq;
        ++count;
    }
    tables.iEqCount = count;
    return count;
}

int zReadHistIniFile(tLOG_CODE_TABLES& tables, const std::string& strINI, int iEqCount) {
    std::optional<platform::ProfileFile> ini = platform::ProfileFile::Load(strINI);
    // A file that cannot be loaded is replaced by a default ProfileFile, so the loop still runs
    // and the function still returns 1.
    if (!ini) ini = platform::ProfileFile();
    const int count = std::clamp(iEqCount, 0, kEqTableSize);
    for (int i = 0; i < count; ++i) {
        _tLOG_REC& rec = tables.stHistTbl[i];
        std::vector<std::string> keys = ini->KeyNames(rec.stEq.strSection);
        if (keys.size() > static_cast<size_t>(kLogDescCount)) {
            Note("PTEHIST.ini [" + rec.stEq.strSection + "]: keys beyond the 256th ignored.");
            keys.resize(kLogDescCount);
        }
        // Descriptions are stored by key position, not by key name: the j-th key of the section
        // becomes the text for parameter ID j.
        for (size_t j = 0; j < keys.size(); ++j) {
            rec.strDesc[j] = ini->Value(rec.stEq.strSection, keys[j], "");
        }
    }
    return 1;
}

int zReadSelfIniFile(tLOG_CODE_TABLES& tables, const std::string& strINI, int iEqCount) {
    std::optional<platform::ProfileFile> ini = platform::ProfileFile::Load(strINI);
    if (!ini) ini = platform::ProfileFile();
    const int count = std::clamp(iEqCount, 0, kEqTableSize);
    std::vector<std::string> fields;
    for (int i = 0; i < count; ++i) {
        _tSELF_REC& rec = tables.stSelfTbl[i];
        const std::string& section = rec.stEq.strSection;
        std::vector<std::string> keys = ini->KeyNames(section);
        // A section without keys leaves byCount and every item at their cleared values.
        if (keys.empty()) continue;
        if (keys.size() > static_cast<size_t>(kSelfItemCount)) {
            Note("PTESELF.ini [" + section + "]: keys beyond the 256th ignored.");
            keys.resize(kSelfItemCount);
        }
        // The first key holds the count rather than an item, which is why items start at j = 1 and
        // stItem[0] is never filled.
        const int32_t first = Number(ini->Value(section, keys[0], ""), 10);
        if (IsByte(first)) {
            rec.byCount = static_cast<uint8_t>(first);
        } else {
            Note("PTESELF.ini [" + section + "]: first value out of range, 0 used.");
        }
        for (size_t j = 1; j < keys.size(); ++j) {
            ZOZ::Common::zGetCommaText(ini->Value(section, keys[j], ""), fields);
            // A value with fewer than three fields gives -1, which IsByte rejects, so short values
            // and bad numbers take the same path.
            const int32_t no = fields.size() >= 3 ? Number(fields[0], 10) : -1;
            const int32_t bit = fields.size() >= 3 ? Number(fields[1], 16) : -1;
            if (!IsByte(no) || !IsByte(bit)) {
                // The item stays empty so that later keys keep their positions.
                Note("PTESELF.ini [" + section + "] " + keys[j] + ": malformed item ignored.");
                continue;
            }
            rec.stItem[j] = {static_cast<uint8_t>(no), static_cast<uint8_t>(bit), fields[2]};
        }
    }
    return 1;
}

int zFindEquipIndex(const tLOG_CODE_TABLES& tables, uint8_t byEqCode) {
    const int count = std::clamp(tables.iEqCount, 0, kEqTableSize);
    for (int i = 0; i < count; ++i) {
        if (tables.stEqTbl[i].stEq.byEqCode == byEqCode) return i;
    }
    // An unknown code gives 0, so decoding uses the first entry's texts instead of failing.
    return 0;
}

const std::string& zHistDescription(const tLOG_CODE_TABLES& tables, int eqIndex, uint8_t id) {
    // An index outside 0-49 falls back to entry 0; id is a uint8_t, so it always lies inside the
    // 256 descriptions.
    const int i = eqIndex >= 0 && eqIndex < kEqTableSize ? eqIndex : 0;
    return tables.stHistTbl[i].strDesc[id];
}

}  // namespace ZOZ::Logs
