#include "logs/HistoricalLogData.h"

#include <cstdio>

#include "logs/Cp1252.h"

namespace ZOZ::Logs {
namespace {

std::string Condition(uint8_t value) {
    switch (value) {
        case 1:
            return " Failure ";
        case 2:
            return "Exception";
        default:
            return std::string(9, ' ');
    }
}

}  // namespace

HistoricalLogData::HistoricalLogData(const tLOG_CODE_TABLES& tables)
    : LogData("HST", MaxLogCount[static_cast<int>(LogType::HistoricalData)]), tables_(tables) {}

std::optional<std::vector<std::string>> HistoricalLogData::SetLogs(const uint8_t* data,
                                                                   int32_t len) {
    // len is the frame length less 2, but the data starts at the command
    // code, so only len - 6 bytes are really there. Without the equipment
    // byte among them the answer cannot be placed at all.
    const int32_t have = len - 6;
    if (!data || len < kFirstFrame || have < kFirstFrame || data[0] != kCommandCode)
        return std::nullopt;
    date = GetPCDateString();
    time = GetPCTimeString();
    const uint8_t code = data[10];
    equip = EquipName(code);
    const int eqIndex = zFindEquipIndex(tables_, code);

    // len is the frame length less 2, so (LEN - 8) / 14 entries follow; each
    // lies wholly inside the data.
    int32_t n = (len - kFirstFrame - 3) / kFrameSize;
    // An entry is read up to its identifier byte; none is read past the end.
    constexpr int32_t kEntryBytesRead = 9;
    while (n > 0 && kFirstFrame + (n - 1) * kFrameSize + kEntryBytesRead > have)
        --n;
    const int32_t first = logCount;
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* f = data + kFirstFrame + k * kFrameSize;
        LogFileRecord rec;
        char seq[16];
        std::snprintf(seq, sizeof seq, "%05d", logCount + 1);
        rec.sequencialNo = seq;
        rec.date = MakeDateString(f);
        rec.time = MakeTimeString(f + 4);
        rec.location = equip;
        rec.condition = Condition(f[7]);
        const std::string& text = zHistDescription(tables_, eqIndex, f[8]);
        rec.description =
            text.empty() ? "No Reference (ID:" + std::to_string(f[8]) + ")" : Cp1252ToUtf8(text);
        AddRecord(std::move(rec));
    }
    return GetLogs(first, logCount - first);
}

std::string HistoricalLogData::MakeHeader() const {
    return "HST," + std::to_string(logCount) + "," + date + "," + time + "," + equip;
}

}  // namespace ZOZ::Logs
