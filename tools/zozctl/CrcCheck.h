#pragma once

// The read-back of a unit's software: its on-board CRC compared with the CRC
// of a set on the PC. Used by verify, download --verify and survey.

#include <cstdint>
#include <optional>
#include <string>

#include "Context.h"
#include "software/CrcText.h"

namespace zozctl {

inline constexpr const char* kCrcMatch = "CRC match.";
inline constexpr const char* kCrcMismatch = "CRC mismatch.";

// The CRC area that holds a kind: application, boot, or data.
ZOZ::SoftPart CrcTypeOfKind(int kind);

// A data kind is only for the units that hold it (3 IIS, 4 SDS, 5 EDS).
void CheckKindForUnit(int32_t unit, int kind);

// The set folder a command names: DIR, or with --version V the store's set of
// that kind and version. `words` are the words after UNIT.
std::string SetFolder(Context& ctx, const Args& args, const std::vector<std::string>& words,
                      int kind);

// Asks the unit for the CRC of `type`: kDone with the four characters (as
// UTF-8) in `crc`, or an exit status after the message.
int ReadBoardCrc(Context& ctx, int32_t unit, ZOZ::SoftPart type, std::string& crc);

// Whether the unit's four characters are the hexadecimal digits of `pc`
// (letter case aside).
bool CrcEquals(const std::string& board, uint16_t pc);

// Prints both CRCs and the verdict, and sets the JSON fields "board", "pc"
// and "match". kDone on a match, kMismatch otherwise.
int ReportComparison(Context& ctx, const std::string& board, uint16_t pc);

}  // namespace zozctl
