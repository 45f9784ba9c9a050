#include "logs/SelfTestLogData.h"

#include <cstdio>

namespace ZOZ::Logs {

SelfTestLogData::SelfTestLogData(LogType type)
    : LogData("SLF", MaxLogCount[static_cast<int>(type) >= 0 && static_cast<int>(type) < 3
                                     ? static_cast<int>(type)
                                     : static_cast<int>(LogType::SelfTestDownload)]) {}

std::optional<std::vector<std::string>> SelfTestLogData::SetLogs(const uint8_t* data, int32_t len) {
    // len is the frame length less 2, but only len - 6 bytes follow the
    // command code; the result byte must be one of them.
    if (!data || len < kAnswerSize || len - 6 < kAnswerSize || data[0] != kCommandCode)
        return std::nullopt;
    date = GetPCDateString();
    time = GetPCTimeString2();
    equip = EquipName(data[17]);
    const uint8_t result = data[18];
    static const char* const kChecks[3] = {"Flash-ROM Check", "Battery Backup SRAM Check",
                                           "VRAM Check"};
    const int32_t first = logCount;
    for (int k = 0; k < 3; ++k) {
        LogFileRecord rec;
        char seq[16];
        std::snprintf(seq, sizeof seq, "%05d", logCount + 1);
        rec.sequencialNo = seq;
        rec.date = date;
        rec.time = time;
        rec.location = equip;
        rec.description = kChecks[k];
        rec.condition = result > 7 ? "    NG   " : (result >> k & 1) ? " Failure " : "   Pass  ";
        AddRecord(std::move(rec));
    }
    return GetLogs(first, logCount - first);
}

std::string SelfTestLogData::MakeHeader() const {
    return "SLF," + std::to_string(logCount) + "," + date + "," + time;
}

}  // namespace ZOZ::Logs
