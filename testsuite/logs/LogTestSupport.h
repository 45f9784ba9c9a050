#pragma once

// Shared helpers of the log tests: a recording message handler, a fixed
// clock, answer frames and temporary folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/Frame.h"
#include "logs/LogCodeTables.h"
#include "logs/LogData.h"
#include "platform/Message.h"

namespace logtest {

struct RecordedMessage {
    platform::MsgKind kind;
    std::string text;
};

// Records every message box instead of showing it; restores the previous handler.
class MessageRecorder {
public:
    MessageRecorder() {
        old_ = platform::SetMessageHandler([this](platform::MsgKind kind, const std::string& text) {
            messages.push_back({kind, text});
            return platform::MSG_OK;
        });
    }
    ~MessageRecorder() { platform::SetMessageHandler(std::move(old_)); }
    std::vector<RecordedMessage> messages;

private:
    platform::MessageHandler old_;
};

// Fixes the PC clock of the log helpers at 2024-03-15 10:05:09.
class FixedClock {
public:
    FixedClock() {
        ZOZ::Logs::LogData::SetClock([] {
            std::tm tm{};
            tm.tm_year = 2024 - 1900;
            tm.tm_mon = 2;
            tm.tm_mday = 15;
            tm.tm_hour = 10;
            tm.tm_min = 5;
            tm.tm_sec = 9;
            return tm;
        });
    }
    ~FixedClock() { ZOZ::Logs::LogData::SetClock({}); }
};

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zozlogs.XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One entry of a historical answer.
struct HistEntry {
    uint16_t year;
    uint8_t month, day, hour, minute, second, condition, id;
};

// A complete received frame of a historical answer from unit `equip`.
inline std::vector<uint8_t> HistFrame(uint8_t equip, const std::vector<HistEntry>& entries,
                                      uint8_t command = 0x1A) {
    std::vector<uint8_t> text = {command, 0, 0, 0, 0, 0, 0, 0, 0, 0, equip};
    for (const HistEntry& e : entries) {
        uint8_t f[14] = {static_cast<uint8_t>(e.year >> 8),
                         static_cast<uint8_t>(e.year),
                         e.month,
                         e.day,
                         e.hour,
                         e.minute,
                         e.second,
                         e.condition,
                         e.id,
                         0,
                         0,
                         0,
                         0,
                         0};
        text.insert(text.end(), f, f + 14);
    }
    std::vector<uint8_t> frame(ZOZ::Communication::kFrameBufSize);
    size_t n = ZOZ::Communication::zBuildFrame(frame.data(), frame.size(), 31, equip, 0, 0,
                                               text.data(), text.size());
    frame.resize(n);
    return frame;
}

// What the log screen hands to SetLogs: data from the command code on,
// length = frame length - 2.
template <class Log>
auto Decode(Log& log, const std::vector<uint8_t>& frame) {
    return log.SetLogs(frame.data() + ZOZ::Communication::FRM_COM,
                       static_cast<int32_t>(frame.size()) - 2);
}

// Code tables with the five units; unit i gets descriptions "<section> ID <n>"
// for IDs 0..count-1.
inline std::unique_ptr<ZOZ::Logs::tLOG_CODE_TABLES> MakeTables(int descCount = 20) {
    auto t = std::make_unique<ZOZ::Logs::tLOG_CODE_TABLES>();
    const std::pair<uint8_t, const char*> units[] = {
        {1, "IIS1"}, {2, "IIS2"}, {3, "SDS1"}, {4, "SDS2"}, {7, "EDS"}};
    int i = 0;
    for (auto [code, name] : units) {
        ZOZ::Logs::_tEQ_CODE_REC eq{code, name, name};
        t->stEqTbl[i].stEq = eq;
        t->stHistTbl[i].stEq = eq;
        t->stSelfTbl[i].stEq = eq;
        for (int id = 0; id < descCount; ++id) {
            t->stHistTbl[i].strDesc[id] = std::string(name) + " ID " + std::to_string(id);
        }
        ++i;
    }
    t->iEqCount = i;
    return t;
}

}  // namespace logtest
