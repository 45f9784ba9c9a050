/*
 * Finds and reads the program's support files. Files are looked up by name regardless of case in a
 * folder, which is the program folder from /proc/self/exe unless one is given, or the current
 * folder when neither is known. zReadIniFile checks for the three configuration files, then reads
 * ZOZ.ini first, because its equipment table count is passed on to the history and self-test
 * readers. Missing files produce a warning message and a 0 result, while a ZOZ.ini that cannot be
 * parsed falls back to defaults.
 */
#include "app/ConfigFiles.h"

#include <unistd.h>

#include <climits>
#include <optional>

#include "link/zUtil.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Trace.h"

namespace ZOZ::Common {
namespace {

std::optional<std::string> FindSupportFile(const std::string& folder, const char* name) {
    // An empty folder, which is what a failed program-path lookup yields, searches the current
    // folder.
    return platform::FindFileNoCase(folder.empty() ? "." : folder, name);
}

void Trace(const std::string& line) {
    // Each line goes both to the trace log and to the debug output.
    platform::TraceLog::Write(line);
    zDebugOutput("%s\n", line.c_str());
}

}  // namespace

const char* const cRequiredFiles[kRequiredFileCount] = {
    "ZOZ.ini", "PTESELF.ini", "PTEHIST.ini", "HELP.pdf", "libbaseforms.so", "Filecopy.avi",
};

const char* const cErrorMsgIni[kRequiredFileCount] = {
    "Could not open [ ZOZ.ini ] file.",       "Could not open [ ZOZSelf.ini ] file.",
    "Could not open [ ZOZHist.ini ] file.",   "Could not open [ HELP.pdf ] file.",
    "Could not open [ baseforms.dll ] file.", "Could not open [ Filecopy.avi ] file.",
};

std::string zGetAppPathName(std::string& strPath) {
    char exe[PATH_MAX];
    // readlink does not add a terminating NUL, so the length it returns builds the string, and one
    // byte of the buffer is held back.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        Trace(">> Full path acquisition error of an EXE file.");
        strPath.clear();
        return strPath;
    }
    // For example, "/opt/zoz/zoz" leaves "/opt/zoz/" in strPath and returns it.
    return zGetPathName(strPath, std::string(exe, static_cast<size_t>(n)));
}

std::string zGetPathName(std::string& strPath, const std::string& strFullName) {
    const size_t slash = strFullName.rfind('/');
    // The slash is kept. A name with no slash gives an empty folder, which the lookups treat as
    // the current folder.
    strPath = slash == std::string::npos ? std::string() : strFullName.substr(0, slash + 1);
    return strPath;
}

int zCheckIniFileExistence() {
    std::string folder;
    return zCheckIniFileExistence(zGetAppPathName(folder));
}

int zCheckIniFileExistence(const std::string& folder) {
    // The check stops at the first missing file, so only one message is shown even when several
    // files are absent.
    for (int i = 0; i < kRequiredFileCount; ++i) {
        if (!FindSupportFile(folder, cRequiredFiles[i])) {
            platform::ShowMessage(platform::MsgKind::Warning, cErrorMsgIni[i]);
            return 0;
        }
    }
    return 1;
}

int zReadIniFile(tZOZ_CONFIG& config, Logs::tLOG_CODE_TABLES& tables) {
    std::string folder;
    return zReadIniFile(config, tables, zGetAppPathName(folder));
}

int zReadIniFile(tZOZ_CONFIG& config, Logs::tLOG_CODE_TABLES& tables, const std::string& folder) {
    std::string names[3];
    // Only the first three support files are needed here: ZOZ.ini, PTESELF.ini and PTEHIST.ini, at
    // indexes 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
        std::optional<std::string> found = FindSupportFile(folder, cRequiredFiles[i]);
        if (!found) {
            platform::ShowMessage(platform::MsgKind::Warning, cErrorMsgIni[i]);
            return 0;
        }
        names[i] = *found;
    }
    int iEqCount = 0;
    // iEqCount is set from ZOZ.ini's equipment table before the other two readers receive it,
    // which is why this call comes first.
    zReadZozIniFile(config, tables, names[0], iEqCount);
    Logs::zReadHistIniFile(tables, names[2], iEqCount);
    Logs::zReadSelfIniFile(tables, names[1], iEqCount);
    return 1;
}

int zReadZozIniFile(tZOZ_CONFIG& config, Logs::tLOG_CODE_TABLES& tables, const std::string& strINI,
                    int& iEqCount) {
    // An unreadable file gives every default.
    std::optional<platform::ProfileFile> ini = platform::ProfileFile::Load(strINI);
    // An empty profile makes every Value call below return its default.
    if (!ini) ini = platform::ProfileFile();
    const auto folder = [&](const char* key) {
        // Folder values have a leading home marker expanded, and a missing key gives an empty
        // text.
        return platform::ExpandHome(ini->Value("Files", key, ""));
    };
    config.strDeviceName = ini->Value("LON", "Device_Name", "LON1");
    config.strAppName = ini->Value("NAME", "APP_NAME", "RX-9 Sign Potable Test Equipment");
    config.strSelfFile = folder("Self_File");
    config.strHistFile = folder("Hist_File");
    config.strSwFile = folder("SW_File");
    config.strOpenFile = folder("Open_File");
    config.stTmpFiles.strTmpDir = folder("Tmp_Dir");
    config.stTmpFiles.strTmpHstFile = folder("Tmp_hst_File");
    config.stTmpFiles.strTmpSlfFile = folder("Tmp_Slf_File");
    config.strCarType[0] = ini->Value("Car_Type_TBL", "$A", "A Car");
    config.strCarType[1] = ini->Value("Car_Type_TBL", "$B", "B Car");
    config.strCondition[0] = ini->Value("Condition_TBL", "CON0", "Other");
    config.strCondition[1] = ini->Value("Condition_TBL", "CON1", "Failure");
    config.strCondition[2] = ini->Value("Condition_TBL", "CON2", "Exception");
    iEqCount = Logs::zReadEquipTable(tables, *ini);
    return 1;
}

}  // namespace ZOZ::Common
