#pragma once

// Version rows of the version and download screens (and zozctl): the
// version answers of a unit, the software store's sets, and which store
// folder serves a unit and kind.

#include <cstdint>
#include <string>
#include <vector>

#include "software/SoftKind.h"

namespace ZOZ {

// Column heading above every list of version rows.
inline constexpr const char* kVersionHeading = "PART.NO   VERSION   NOTES";

inline constexpr uint8_t kSoftVerAnswer = 0x04;
inline constexpr uint8_t kDataVerAnswer = 0x06;

// A version byte 0-9 stands for the digit; any other value for the
// character with that code, so a byte already holding '0'-'9' stays.
char zVersionChar(uint8_t byte);

// "ZUNSIGN10xx" padded to 16, the version padded to 10, the kind's display
// name: "{0,-16}{1,-10}{2}". Empty for an unknown kind.
std::string zVersionRow(const std::string& version, int FilePtn);

// Which rows a software-version answer gives: the version screen lists the
// application row and then the boot row; the download screen only the row of
// the kind it has chosen.
enum class SoftVerRows { AppAndBoot, AppOnly, BootOnly };

// Whether a version answer's rows are listed: for any result but silence
// (no response) and an interface that could not be opened, whatever the
// answer's NODE byte made of it. A failed report may still carry an earlier
// answer's frame, so this is asked before the frame is read.
bool zVersionAnswerCame(int32_t iResult);

// Rows of a version answer (`len` bytes from STX). A 0x04 answer gives the
// application and boot rows as `which` says; a 0x06 answer gives the one data
// row of the unit `cnct` (IIS for 1 and 2, SDS for 3 and 4, EDS for 7, none
// otherwise); any other answer, or one too short for its version bytes,
// gives none.
std::vector<std::string> zVersionRows(const uint8_t* frame, int32_t len, int32_t cnct,
                                      SoftVerRows which = SoftVerRows::AppAndBoot);

// One row per version stored for the kind, in the store's listing order.
std::vector<std::string> zStoreRows(const std::string& storeRoot, int FilePtn);

// The version of a store row: the 6 characters from index 16, trimmed.
std::string zVersionFromStoreRow(const std::string& row);

}  // namespace ZOZ
