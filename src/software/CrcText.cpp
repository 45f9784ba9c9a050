/*
 * Builds the selector byte for the on-board CRC request and turns an on-board answer frame or a
 * PC-side computation into the texts the CRC verification shows.
 */
#include "CrcText.h"

#include <cstdio>

#include "link/ComDefs.h"
#include "link/Frame.h"
#include "software/CrcInfo.h"
#include "software/SoftKind.h"

namespace ZOZ {

using namespace Communication;

uint8_t zCrcSelector(int32_t cnct, SoftPart type) {
    // A code that is not a unit yields 0 for every part, so a caller can tell that there is no
    // selector.
    if (!zIsUnit(cnct)) return 0;
    switch (type) {
        case SoftPart::Application:
            return 0x01;
        case SoftPart::Boot:
            return 0x20;
        case SoftPart::Data:
            // The data selector differs from unit to unit, so it is read from the unit's table
            // entry rather than written here.
            return zUnitOf(cnct)->crcDataSelector;
    }
    return 0;
}

std::optional<std::string> zBoardCrcText(const uint8_t* frame, int32_t len) {
    constexpr int32_t kFirst = FRM_DATA + 3;
    // The four characters start three bytes past FRM_DATA, so len must reach kFirst + 4 before the
    // copy; a null frame or any other command byte yields nothing.
    if (!frame || len < kFirst + 4 || frame[FRM_COM] != kCrcAnswer) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(frame + kFirst), 4);
}

std::string zBytesText(int64_t bytes) {
    return std::to_string(bytes) + " Bytes";
}

std::string zCrcResultText(uint16_t crc) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "[%08X]", static_cast<unsigned>(crc));
    return buf;
}

tPC_CRC_FIELDS zPcCrcFields(int FilePtn, uint16_t crc) {
    // The CRC length of the kind is written here, not taken from the parse.
    const tSOFT_KIND* kind = zSoftKind(FilePtn);
    // Only FilePtn 1 gets 163840; every other kind, and a code that has no kind at all, gets
    // 131072.
    const int64_t crcLen = kind && kind->FilePtn == 1 ? 163840 : 131072;
    return {zBytesText(kImageSize), zBytesText(crcLen), zCrcResultText(crc)};
}

}  // namespace ZOZ
