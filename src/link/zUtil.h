#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

namespace ZOZ::Common {

// The system's message text for an error number (errno values here).
std::string zConvErrCode(uint32_t dwErrCode);

// Text to signed 32-bit integer in base `lBase` (callers pass 16): leading
// blanks skipped, optional sign, optional 0x in base 16, stops at the first
// non-digit, 0 without digits, saturates like a 32-bit strtol. Always stores
// 0 (success) into *lRslt.
int32_t zAsc2Iw(const char* lpStr, int32_t lBase, int32_t* lRslt);

// The "Error" box for a failed file operation: headline by kind (0 open,
// 1 read, 2 write, 3 close), the file name, the system's text for the error,
// one a line. Also written to the trace.
void zFileIoErrMessage(uint32_t kind, const std::string& strFileName, int iOsError = errno);

}  // namespace ZOZ::Common
