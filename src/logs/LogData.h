#pragma once

// Log records, their display lines and the log text files. Texts here are
// UTF-8; descriptions from the code tables are converted when decoded.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ZOZ::Logs {

enum class LogType : int32_t { HistoricalData = 0, SelfTestDownload = 1, ViewData = 2 };

// Store sizes by LogType.
inline constexpr int32_t MaxLogCount[3] = {100, 10, 100};

// Column positions of the header line and of the record lines of a log file.
enum class HistoricalHeaderIndex : int32_t {
    LogType = 0,
    LogCount = 1,
    Date = 2,
    Time = 3,
    EquipCode = 4
};
enum class SelfTestHeaderIndex : int32_t { LogType = 0, LogCount = 1, Date = 2, Time = 3 };
enum class LogRecordIndex : int32_t {
    Location = 0,
    SequencialNo = 1,
    Date = 2,
    Time = 3,
    Description = 4,
    Condition = 5,
    Spare = 6,  // never written
};

struct LogFileRecord {
    std::string location;      // five characters, e.g. "IIS-1"
    std::string sequencialNo;  // "00001"
    std::string date;          // MM-DD-YYYY
    std::string time;          // hh:mm:ss
    std::string description;
    std::string condition;  // nine characters
    std::string spare;
};

// Five-character name of an equipment code: "IIS-1", "IIS-2", "SDS-1",
// "SDS-2", " EDS ", five spaces for any other code.
std::string EquipName(uint8_t byEqCode);

// Column heading that the screens show above the display lines.
inline constexpr char kLogHeading[] =
    " No.    Date        Time      Equipment   Condition    Description";

// Outcome of reading a saved file: the display lines, or why it was refused.
struct LogReadResult {
    bool ok = false;
    std::vector<std::string> lines;
    std::string error;
};

class LogData {
public:
    virtual ~LogData() = default;

    // Decodes an answer from its command-code byte on (`len` = frame length
    // minus 2); returns the display lines of the records added, or nothing
    // when the data is not of this kind (the store is then unchanged).
    virtual std::optional<std::vector<std::string>> SetLogs(const uint8_t* data, int32_t len) = 0;

    // Header line of a log file.
    virtual std::string MakeHeader() const = 0;

    void ClearLogs();
    int32_t LogCount() const { return logCount; }
    int32_t Capacity() const { return static_cast<int32_t>(logs.size()); }
    const LogFileRecord& Record(int32_t i) const { return logs.at(i); }

    // Records that arrived while the store was full, since the last ClearLogs;
    // the log is cut when this is not 0, and CutMessage says so.
    int32_t DroppedCount() const { return dropped; }
    std::string CutMessage() const;

    const std::string& LogTypeString() const { return logTypeString; }
    const std::string& Equip() const { return equip; }
    const std::string& Date() const { return date; }
    const std::string& Time() const { return time; }

    std::vector<std::string> GetLogs() const;
    std::vector<std::string> GetLogs(int32_t start, int32_t count) const;
    // Reads a saved log file (or a software list file) for viewing; `ptn` is
    // not used. The store is not touched.
    LogReadResult GetLogs(const std::string& fileName, int32_t ptn) const;

    // Writes the log text file (UTF-8, no byte-order mark, CR LF), replacing
    // an existing one only once the new one is whole on the disk. A failure
    // is shown to the operator with the file name and the system's reason,
    // leaves an existing file as it was, and returns false.
    bool SaveLogs(const std::string& fileName) const;
    // The writing behind SaveLogs.
    static bool WriteLogFile(const std::string& fileName, const std::string& content);

    // Proposed file name, e.g. LOG_IIS-1_HST_03-15-2024_10-05-09.TXT.
    std::string GetSaveFileNameA() const;

    static std::string DisplayLine(const LogFileRecord& rec);

    // From the PC's local time: MM-DD-YYYY, hh-mm-ss and hh:mm:ss.
    static std::string GetPCDateString();
    static std::string GetPCTimeString();
    static std::string GetPCTimeString2();
    // Year (high byte first), month, day -> MM-DD-YYYY; hour, minute, second -> hh:mm:ss.
    static std::string MakeDateString(const uint8_t* bytes);
    static std::string MakeTimeString(const uint8_t* bytes);

    // Where the clock helpers take the time from; an empty source restores
    // the local clock (tests fix the time this way).
    using ClockSource = std::function<std::tm()>;
    static void SetClock(ClockSource source);

protected:
    LogData(std::string typeString, int32_t capacity);

    // Adds a record at the end; a full store drops it and counts it.
    bool AddRecord(LogFileRecord rec);

    std::string logTypeString;
    int32_t logCount = 0;
    std::string equip;
    std::string date;
    std::string time;
    std::vector<LogFileRecord> logs;  // fixed size: the store's capacity
    int32_t dropped = 0;
};

}  // namespace ZOZ::Logs
