/*
 * Helpers for the link. One turns an errno value into text. One parses numbers like strtol but
 * saturates at the 32-bit limits. One reports a failed file operation to the trace, the debug
 * output and an error box.
 */
#include "zUtil.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "platform/Message.h"
#include "platform/Trace.h"

namespace ZOZ::Common {

std::string zConvErrCode(uint32_t dwErrCode) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in `buffer`.
    const char* text = strerror_r(static_cast<int>(dwErrCode), buffer, sizeof buffer);
    return text ? std::string(text) : std::string("Unknown error ") + std::to_string(dwErrCode);
}

int32_t zAsc2Iw(const char* lpStr, int32_t lBase, int32_t* lRslt) {
    // The result code is 0 on every path, including bad arguments and text without digits.
    if (lRslt) *lRslt = 0;
    if (!lpStr || lBase < 2 || lBase > 36) return 0;
    const char* p = lpStr;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    auto digit = [lBase](char c) -> int {
        int d = std::isdigit(static_cast<unsigned char>(c))   ? c - '0'
                : std::isalpha(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                              : 99;
        return d < lBase ? d : -1;
    };
    // 0x is skipped only when a hex digit follows, so "0x" alone parses as its leading 0.
    if (lBase == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0) p += 2;
    int64_t value = 0;
    // The negative side allows one more: "-2147483648" parses exactly, "2147483648" saturates to
    // 2147483647. Capping every step keeps value * lBase far inside int64.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    for (int d; (d = digit(*p)) >= 0; ++p) {
        value = value * lBase + d;
        if (value > limit) value = limit;  // saturate, keep consuming digits
    }
    return static_cast<int32_t>(negative ? -value : value);
}

void zFileIoErrMessage(uint32_t kind, const std::string& strFileName, int iOsError) {
    static const char* const kHeadlines[4] = {
        "Could not open file.",
        "Could not read file.",
        "Could not write file.",
        "Could not close file.",
    };
    // Kinds above 3 fall back to a generic headline instead of indexing past the table.
    const char* headline = kind < 4 ? kHeadlines[kind] : "Could not access file.";
    const std::string msg = std::string(headline) + "\n" + strFileName + "\n" +
                            zConvErrCode(static_cast<uint32_t>(iOsError));
    platform::TraceLog::Write(">> " + msg);
    zDebugOutput(">> %s\n", msg.c_str());
    platform::ShowMessage(platform::MsgKind::Error, msg);
}

}  // namespace ZOZ::Common
