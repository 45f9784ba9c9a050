#pragma once

#include "logs/LogCodeTables.h"
#include "logs/LogData.h"

namespace ZOZ::Logs {

// Historical log ("HST"): records from the unit's log answers, 100 at most;
// descriptions come from the code tables.
class HistoricalLogData : public LogData {
public:
    explicit HistoricalLogData(const tLOG_CODE_TABLES& tables);

    std::optional<std::vector<std::string>> SetLogs(const uint8_t* data, int32_t len) override;
    std::string MakeHeader() const override;

    static constexpr uint8_t kCommandCode = 0x1A;
    static constexpr int32_t kFrameSize = 14;   // one entry of the answer
    static constexpr int32_t kFirstFrame = 11;  // offset of the first entry

private:
    const tLOG_CODE_TABLES& tables_;
};

}  // namespace ZOZ::Logs
