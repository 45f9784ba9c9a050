#pragma once

// A software release for a whole car: an INI file, read with the program's
// profile reader, naming for each unit the versions of the store it must
// run. [Release] gives the Name; [IIS1] ... [EDS] give Application=, Boot=
// and Data=; a key left out leaves that part alone.
//
// Plain code: reading reports every problem with its line, and the store
// check reports every set that cannot be used, so a file is refused once
// with all its faults rather than one by one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/DownloadStore.h"
#include "platform/Profile.h"
#include "software/CrcInfo.h"
#include "software/SoftKind.h"

namespace zozctl {

struct ReleasePart {
    int32_t unit = 0;  // CNCT / node
    ZOZ::SoftPart part = ZOZ::SoftPart::Application;
    int kind = 0;  // FilePtn of the set
    std::string version;
    int line = 0;  // where the file names it
    // Filled by CheckReleaseSets.
    std::string setFolder;
    uint16_t setCrc = 0;
};

struct Release {
    std::string file;
    std::string name;
    int nameLine = 0;
    // In the car's order (IIS1 ... EDS), each unit's application, boot, data.
    std::vector<ReleasePart> parts;
};

struct ReleaseProblem {
    int line = 0;  // 0: the file as a whole
    std::string reason;
};

// "file:line: reason" (or "file: reason").
std::string ProblemText(const std::string& file, const ReleaseProblem& p);

// "application", "boot", "data": the key's word, as the plan and the record show it.
const char* PartWord(ZOZ::SoftPart part);

// Reads the release from a parsed file: sections, keys and version names.
// Every problem found is returned; the release is usable only when none is.
std::vector<ReleaseProblem> ParseRelease(const platform::ProfileFile& profile, Release& release);

// Loads and parses `path`. A file that cannot be read is one problem.
std::vector<ReleaseProblem> ReadRelease(const std::string& path, Release& release);

// Checks every named set against the store under `storeRoot`: present,
// whole, readable into an image with a CRC, and small enough for the
// download store. Sets each part's setFolder and setCrc. Uses `info` and
// `scratch` as work space (nothing may be downloading). Every problem found
// is returned, each on the line of the part that names the set.
std::vector<ReleaseProblem> CheckReleaseSets(Release& release, const std::string& storeRoot,
                                             ZOZ::_tCRC_INFO& info,
                                             ZOZ::Communication::tSOFT_DOWN_STORE& scratch);

// Whether a set's file is whole: every S-record (or, for Intel HEX, every
// record) with its count and checksum right, and an end record last (S7, S8
// or S9; the end-of-file record). "" when whole, else where it is not.
std::string CutShortReason(const std::string& text, bool intelHex);
// The first of the set's files (info.strFile) that is not whole, with the
// reason; "" when all are.
std::string FirstCutShortFile(const ZOZ::_tCRC_INFO& info, int fileCount);

}  // namespace zozctl
