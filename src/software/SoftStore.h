#pragma once

// Adding a software set to the store: the checks of the add-software screen
// and the copying, shared with zozctl. The confirmation question and the
// messages are the callers' to show.

#include <string>

#include "software/CrcInfo.h"

namespace ZOZ {

inline constexpr const char* kSetUnusableMsg = "This file cannot be used for SW DOWNLOAD.";
inline constexpr const char* kSoftAddedMsg = "Selected software is added a predefined folder.";
inline constexpr const char* kOverwriteQuestion =
    "The software of that version already exists in this PC. Is the existing software "
    "overwritten by the selected software?";

// A version becomes a folder name and is read back out of a 6-character
// column: it must be 1 to 6 printable ASCII characters (so characters and
// bytes count alike), not "." or "..", with no '/' or '\\' and no blank at
// either end. Returns "" when usable, else the reason.
std::string zCheckVersionName(const std::string& version);
// Units report versions in ASCII, and the store's rows hold 6 bytes of a
// version: only in printable ASCII is one character one byte.
bool zIsPrintableAscii(const std::string& text);

// Whether <root>/<kind folder>/<version> is an existing folder.
bool zStoreVersionExists(const std::string& storeRoot, int FilePtn, const std::string& version);

// Copies the set whose files info.strFile names (after zDownloadFileCheck
// for the same kind) into <root>/<kind folder>/<version>, creating the
// folders, each file under the name the kind gives it. Each file is written
// under a temporary name in that folder, flushed and read back against its
// source; only when every file is whole do they replace the files of those
// names (other files of the folder stay). Returns "" on success, else what
// failed (file name and reason); then nothing of the new set is left and an
// existing set of that version is as it was.
std::string zAddSoftware(const _tCRC_INFO& info, const std::string& storeRoot, int FilePtn,
                         const std::string& version);

}  // namespace ZOZ
