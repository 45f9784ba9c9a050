/*
 * Builds the fixed-width rows of the version lists and reads a version back out of one.
 * zVersionRow is the one row format: zVersionRows feeds it versions decoded from a unit's answer
 * frame, and zStoreRows feeds it the store's folder names. zVersionFromStoreRow undoes the version
 * column for a row made this way.
 */
#include "SoftVersion.h"

#include <algorithm>

#include "link/ComDefs.h"
#include "link/Frame.h"
#include "software/SoftKind.h"

namespace ZOZ {

using namespace Communication;

char zVersionChar(uint8_t byte) {
    return byte <= 9 ? static_cast<char>('0' + byte) : static_cast<char>(byte);
}

std::string zVersionRow(const std::string& version, int FilePtn) {
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    if (!kind) return {};
    std::string row = kStorePartNo;
    // "ZUNSIGN10xx" is 11 characters, so 5 blanks follow and the version starts at index 16, where
    // zVersionFromStoreRow reads it.
    row.resize(std::max<size_t>(row.size(), 16), ' ');
    std::string ver = version;
    // A version longer than 10 characters is not cut, so the display name then starts later in the
    // row.
    if (ver.size() < 10) ver.resize(10, ' ');
    return row + ver + kind->displayName;
}

namespace {

std::string versionAt(const uint8_t* frame, int offset) {
    // Two bytes give "major.minor", so bytes 1 and 0x35 read "1.5".
    return std::string{zVersionChar(frame[offset]), '.', zVersionChar(frame[offset + 1])};
}

}  // namespace

bool zVersionAnswerCame(int32_t iResult) {
    return iResult != Communication::RSP_NO_RESPONSE && iResult != Communication::RSP_COMM_ERROR &&
           iResult != Communication::RSP_REPLACED;
}

std::vector<std::string> zVersionRows(const uint8_t* frame, int32_t len, int32_t cnct,
                                      SoftVerRows which) {
    std::vector<std::string> rows;
    if (!frame || len <= FRM_COM) return rows;
    const uint8_t com = frame[FRM_COM];
    if (com == kSoftVerAnswer && len >= FRM_DATA + 4) {
        if (which != SoftVerRows::BootOnly) rows.push_back(zVersionRow(versionAt(frame, 11), 1));
        if (which != SoftVerRows::AppOnly) rows.push_back(zVersionRow(versionAt(frame, 9), 2));
    } else if (com == kDataVerAnswer && len >= FRM_DATA + 6) {
        if (const tUNIT* unit = zUnitOf(cnct))
            rows.push_back(zVersionRow(versionAt(frame, unit->dataVersionOffset), unit->dataKind));
    }
    return rows;
}

std::vector<std::string> zStoreRows(const std::string& storeRoot, int FilePtn) {
    std::vector<std::string> rows;
    for (const std::string& version : zListStoreVersions(storeRoot, FilePtn))
        rows.push_back(zVersionRow(version, FilePtn));
    return rows;
}

std::string zVersionFromStoreRow(const std::string& row) {
    if (row.size() <= 16) return {};
    // With version "1.2" of kind 1, the row holds "1.2" and 7 blanks from index 16, so the 6
    // characters taken are "1.2   ".
    std::string ver = row.substr(16, kMaxVersionLen);
    const size_t first = ver.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = ver.find_last_not_of(' ');
    // Only blanks at the ends go; blanks inside the version stay.
    return ver.substr(first, last - first + 1);
}

}  // namespace ZOZ
