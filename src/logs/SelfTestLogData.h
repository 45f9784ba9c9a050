#pragma once

#include "logs/LogData.h"

namespace ZOZ::Logs {

// Self-test result ("SLF"): three records per answer, one per check.
class SelfTestLogData : public LogData {
public:
    explicit SelfTestLogData(LogType type);

    std::optional<std::vector<std::string>> SetLogs(const uint8_t* data, int32_t len) override;
    std::string MakeHeader() const override;

    static constexpr uint8_t kCommandCode = 0x12;
    static constexpr int32_t kAnswerSize = 19;
};

}  // namespace ZOZ::Logs
