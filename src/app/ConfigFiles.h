#pragma once

// The configuration files in the program folder: the start-up check of the
// six support files, and the readers of ZOZ.ini, PTEHIST.ini and PTESELF.ini.
// Read once at start, never written.

#include <cerrno>
#include <cstdint>
#include <string>

#include "link/zUtil.h"
#include "logs/CommaText.h"
#include "logs/LogCodeTables.h"

namespace ZOZ {

// Names of the temporary folder and files (section Files).
struct tSTR_TMP_FILES {
    std::string strTmpDir;
    std::string strTmpSlfFile;
    std::string strTmpHstFile;
};

// The configuration texts of the application state. A Files value that
// starts with "~/" is stored with the home folder put in its place.
struct tZOZ_CONFIG {
    std::string strDeviceName;  // network interface device
    std::string strAppName;
    std::string strSelfFile;  // self-test log folder
    std::string strHistFile;  // historical log folder
    std::string strSwFile;
    std::string strOpenFile;  // root of the software store
    tSTR_TMP_FILES stTmpFiles;
    std::string strCarType[2];
    std::string strCondition[3];
};

namespace Common {

inline constexpr int kRequiredFileCount = 6;
// The support files, in the order they are checked at start, and the
// message for each missing one. The screen library is our shared library.
extern const char* const cRequiredFiles[kRequiredFileCount];
extern const char* const cErrorMsgIni[kRequiredFileCount];

// The program folder with a trailing '/'; empty when it cannot be found,
// so that files are then looked up in the current folder.
std::string zGetAppPathName(std::string& strPath);

// Folder part of a full file name, with its trailing '/'.
std::string zGetPathName(std::string& strPath, const std::string& strFullName);

// 1 when all six support files exist in the program folder (or `folder`),
// names matched regardless of letter case; otherwise the "Warning" message
// of the first missing one, and 0.
int zCheckIniFileExistence();
int zCheckIniFileExistence(const std::string& folder);

// Reads ZOZ.ini, PTEHIST.ini and PTESELF.ini from the program folder (or
// `folder`) into the two groups; 1 when read, 0 (after the message of the
// first missing file) when one is missing.
int zReadIniFile(tZOZ_CONFIG& config, Logs::tLOG_CODE_TABLES& tables);
int zReadIniFile(tZOZ_CONFIG& config, Logs::tLOG_CODE_TABLES& tables, const std::string& folder);

// Reads the settings of ZOZ.ini with their defaults and the equipment list;
// iEqCount gets the number of equipment entries. Returns 1.
int zReadZozIniFile(tZOZ_CONFIG& config, Logs::tLOG_CODE_TABLES& tables, const std::string& strINI,
                    int& iEqCount);

}  // namespace Common
}  // namespace ZOZ
