#pragma once

// The texts and request byte of the CRC verification (screen and zozctl):
// the selector of the on-board request, the unit's answer, and the on-PC
// fields.

#include <cstdint>
#include <optional>
#include <string>

#include "software/SoftKind.h"

namespace ZOZ {

inline constexpr uint8_t kCrcAnswer = 0x08;

// Selector byte of the on-board request: 0x01 application, 0x20 boot; data
// 0x80 for IIS1/IIS2, 0x60 for SDS1/SDS2, 0x40 for EDS. 0 for a code that is
// no unit.
uint8_t zCrcSelector(int32_t cnct, SoftPart type);

// The four CRC characters of an on-board answer (`len` bytes from STX):
// frame offsets 12 to 15, as the unit sent them (Windows-1252; the caller
// converts for its display). Nothing when the
// answer is not 0x08 or too short to hold them.
std::optional<std::string> zBoardCrcText(const uint8_t* frame, int32_t len);

// "{0:D} Bytes".
std::string zBytesText(int64_t bytes);

// "[{0:X8}]": [0000ABCD] for 0xABCD.
std::string zCrcResultText(uint16_t crc);

// What the on-PC area shows after a computation: the image size (2097152
// for every kind), the CRC length of the kind (163840 for the application,
// 131072 otherwise) and the CRC.
struct tPC_CRC_FIELDS {
    std::string length;
    std::string crcLength;
    std::string result;
};
tPC_CRC_FIELDS zPcCrcFields(int FilePtn, uint16_t crc);

}  // namespace ZOZ
