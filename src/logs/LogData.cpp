/*
 * Keeps the record store that the log kinds share, turns records into display lines, and reads and
 * writes the log text files. A subclass decodes an answer and calls AddRecord, which fills the
 * fixed-size vector in order and counts what no longer fits. GetLogs renders a range of the store,
 * and SaveLogs builds the CR LF text from MakeHeader and the records and hands it to WriteLogFile.
 * Reading a saved file checks its header to decide how many fields every line must have, and
 * refuses the whole file rather than show part of it. Every clock helper goes through Now, which
 * SetClock can redirect.
 */
#include "logs/LogData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "link/zUtil.h"
#include "logs/CommaText.h"
#include "logs/Cp1252.h"
#include "platform/Message.h"
#include "platform/Trace.h"

namespace ZOZ::Logs {
namespace {

// Guards gClock, since SetClock may replace it while another thread is formatting a time.
std::mutex gClockMutex;
LogData::ClockSource gClock;

std::tm Now() {
    {
        std::lock_guard lk(gClockMutex);
        // The injected source is called while the lock is held; when no source is set, the local
        // time is read after the lock is released.
        if (gClock) return gClock();
    }
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string Format(const char* fmt, int a, int b, int c) {
    char buf[64];
    // The formats used here need at most about 35 characters for three ints, so the 64-byte buffer
    // is never cut short.
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

std::string PadRight(const std::string& text, size_t width) {
    // The width is counted in code points, so a description with accented letters is padded like
    // an ASCII one; a text already at or over the width is returned unchanged.
    size_t len = Utf8Length(text);
    return len >= width ? text : text + std::string(width - len, ' ');
}

// A viewer file is at most a header and 100 lines of a few kilobytes each;
// anything far larger is not a log file and is not read whole.
constexpr std::streamsize kMaxViewFileBytes = 4 * 1024 * 1024;

// Lines as a text reader sees them: ended by CR LF, LF or CR; no empty line
// after the last line end.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            // CR LF counts as a single line end, so files written by SaveLogs give no empty lines
            // between records.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A last line without a line end is kept, but no empty line is added: "a\r\nb" and
    // "a\r\nb\r\n" both give two lines.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

bool IsSoftwareKind(const std::string& tag) {
    // These tags mark a software list file, whose header has two fields and whose lines have
    // three.
    for (const char* kind : {"SIGNAPP", "SIGNBOOT", "SIGNIIS", "SIGNSDS", "SIGNEDS"}) {
        if (tag == kind) return true;
    }
    return false;
}

}  // namespace

std::string EquipName(uint8_t byEqCode) {
    switch (byEqCode) {
        case 1:
            return "IIS-1";
        case 2:
            return "IIS-2";
        case 3:
            return "SDS-1";
        case 4:
            return "SDS-2";
        case 7:
            return " EDS ";
        default:
            return "     ";
    }
}

// The vector is sized once to the capacity, so AddRecord fills existing slots and never makes it
// grow.
LogData::LogData(std::string typeString, int32_t capacity)
    : logTypeString(std::move(typeString)), logs(static_cast<size_t>(capacity)) {}

void LogData::ClearLogs() {
    // Only the used slots need resetting, since slots at logCount and beyond were never filled or
    // were reset earlier.
    for (int32_t i = 0; i < logCount; ++i)
        logs[i] = LogFileRecord();
    logCount = 0;
    dropped = 0;
}

bool LogData::AddRecord(LogFileRecord rec) {
    // Once the store is full, later records are only counted, so it keeps the first Capacity
    // records in arrival order.
    if (logCount >= Capacity()) {
        ++dropped;
        return false;
    }
    logs[logCount++] = std::move(rec);
    return true;
}

std::string LogData::CutMessage() const {
    if (dropped == 0) return {};
    // With 100 records stored and 5 dropped, this reports 105 entries sent and the first 100
    // shown.
    return "The unit sent " + std::to_string(logCount + dropped) + " log entries, more than the " +
           std::to_string(Capacity()) + " that can be kept. Only the first " +
           std::to_string(logCount) + " entries are shown and saved.";
}

std::string LogData::DisplayLine(const LogFileRecord& rec) {
    return rec.sequencialNo + "  " + rec.date + "  " + rec.time + "    " + rec.location + "    " +
           rec.condition + "    " + PadRight(rec.description, 10);
}

std::vector<std::string> LogData::GetLogs() const {
    return GetLogs(0, logCount);
}

std::vector<std::string> LogData::GetLogs(int32_t start, int32_t count) const {
    std::vector<std::string> lines;
    if (start < 0 || count <= 0 || start >= logCount) return lines;
    // This form avoids computing start + count, which could overflow; e.g. start 95, count 10 and
    // logCount 100 give records 95 to 99.
    const int32_t end = count > logCount - start ? logCount : start + count;
    for (int32_t i = start; i < end; ++i)
        lines.push_back(DisplayLine(logs[i]));
    return lines;
}

LogReadResult LogData::GetLogs(const std::string& fileName, int32_t /*ptn*/) const {
    LogReadResult result;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        result.error = "cannot open " + fileName + ": " + ZOZ::Common::zConvErrCode(errno);
        return result;
    }
    // Read in pieces, so a small file costs a small buffer; one byte beyond
    // the limit is enough to refuse a file that is too large.
    std::string text;
    char piece[64 * 1024];
    // The loop stops once the text holds more than the limit; each read asks for at most the bytes
    // still needed to go one byte past it.
    while (static_cast<std::streamsize>(text.size()) <= kMaxViewFileBytes) {
        const std::streamsize want = std::min<std::streamsize>(
            sizeof piece, kMaxViewFileBytes + 1 - static_cast<std::streamsize>(text.size()));
        in.read(piece, want);
        text.append(piece, static_cast<size_t>(in.gcount()));
        // A short read means end of file or an error, and in.bad() below tells the two apart.
        if (in.gcount() < want) break;
    }
    if (in.bad()) {
        result.error = "cannot read " + fileName;
        return result;
    }
    if (static_cast<std::streamsize>(text.size()) > kMaxViewFileBytes) {
        result.error = "file too large";
        return result;
    }
    // A leading UTF-8 byte-order mark is dropped, so it does not become part of the header's first
    // field.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // Malformed bytes become U+FFFD before the split, so a damaged file still gives valid UTF-8
    // lines.
    std::vector<std::string> lines = SplitLines(SanitizeUtf8(text));
    if (lines.empty()) {
        result.error = "empty file";
        return result;
    }
    std::vector<std::string> fields;
    ZOZ::Common::zGetCommaText(lines[0], fields);
    const std::string& tag = fields[0];
    size_t lineFields;
    // A historical header must have the five fields that HistoricalLogData::MakeHeader writes:
    // type, count, date, time and equipment.
    if (tag == "HST" && fields.size() == 5) {
        lineFields = 6;
    } else if (tag == "SLF" && fields.size() == 4) {
        lineFields = 6;
    } else if (IsSoftwareKind(tag) && fields.size() == 2) {
        lineFields = 3;
    } else {
        result.error = "unknown header";
        return result;
    }
    // At most 100 record lines are accepted, the largest store size in MaxLogCount.
    if (lines.size() - 1 > 100) {
        result.error = "more than 100 lines";
        return result;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        ZOZ::Common::zGetCommaText(lines[i], fields);
        // A single bad line refuses the whole file, and the lines already formatted are cleared,
        // so a refused result holds no partial view.
        if (fields.size() != lineFields) {
            result.error = "line " + std::to_string(i + 1) + " has " +
                           std::to_string(fields.size()) + " fields";
            result.lines.clear();
            return result;
        }
        if (lineFields == 3) {
            result.lines.push_back(PadRight(fields[0], 16) + PadRight(fields[1], 10) + fields[2]);
        } else {
            // SaveLogs writes the fields in the member order of LogFileRecord, so this aggregate
            // initialization puts each field back into its own member.
            LogFileRecord rec{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], {}};
            result.lines.push_back(DisplayLine(rec));
        }
    }
    result.ok = true;
    return result;
}

bool LogData::SaveLogs(const std::string& fileName) const {
    // The header comes first, and every line, the header included, ends in CR LF.
    std::string content = MakeHeader() + "\r\n";
    for (int32_t i = 0; i < logCount; ++i) {
        const LogFileRecord& r = logs[i];
        content += r.location + "," + r.sequencialNo + "," + r.date + "," + r.time + "," +
                   r.description + "," + r.condition + "\r\n";
    }

    return WriteLogFile(fileName, content);
}

namespace {

// Writes all of `content` to `fd` and flushes it; 0 or the error.
int WriteAndSync(int fd, const std::string& content, bool regular) {
    for (size_t done = 0; done < content.size();) {
        // write may take only part of the data, so the loop continues from the first byte not yet
        // written.
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno != EINTR) return errno;
        } else if (n == 0) {
            // A write that accepts no bytes is reported as a full disk, so the loop cannot spin
            // forever.
            return ENOSPC;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    // A full disk may only show when the data is flushed.
    if (regular && ::fsync(fd) != 0) return errno;
    return 0;
}

}  // namespace

bool LogData::WriteLogFile(const std::string& fileName, const std::string& content) {
    struct stat st {};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    // Existing paths that are not regular files, such as devices or pipes, take the direct path
    // below with no temporary file.
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or pipe is written as it is; there is no file to keep.
        const int fd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            ZOZ::Common::zFileIoErrMessage(0, fileName, errno);
            return false;
        }
        int err = WriteAndSync(fd, content, false);
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err != 0) ZOZ::Common::zFileIoErrMessage(2, fileName, err);
        return err == 0;
    }
    // A file the user may not write stays so, though it could be replaced.
    if (exists && ::access(fileName.c_str(), W_OK) != 0) {
        ZOZ::Common::zFileIoErrMessage(0, fileName, errno);
        return false;
    }
    // The log is written whole beside its place and only then takes the
    // name, so a failed write never costs the file saved there before.
    std::filesystem::path target = fileName;
    std::error_code ec;
    if (exists) {
        // Through a link to the file it names, which keeps the link.
        const std::filesystem::path real = std::filesystem::canonical(target, ec);
        if (!ec) target = real;
    }
    const std::filesystem::path folder = target.parent_path();
    static std::atomic<unsigned> serial{0};
    std::string tmp;
    int fd = -1;
    // Each name carries the process id and a counter; an existing name (EEXIST) moves on to the
    // next counter, any other error stops at once, and at most 100 names are tried.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                         std::to_string(serial++) + ".tmp"))
                  .string();
        // O_EXCL makes the open fail rather than reuse a file that is already there.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        ZOZ::Common::zFileIoErrMessage(0, fileName, errno);
        return false;
    }
    int err = WriteAndSync(fd, content, true);
    // An existing file's permission bits pass to the replacement, which would otherwise get 0666
    // reduced by the umask.
    if (err == 0 && exists) ::fchmod(fd, st.st_mode & 07777);
    if (::close(fd) != 0 && err == 0) err = errno;
    // rename replaces the target in one step only within a single file system, which is why the
    // temporary file is created in the target's folder.
    if (err == 0 && std::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        ZOZ::Common::zFileIoErrMessage(2, fileName, err);
        return false;
    }
    // The new name is durable once the folder is flushed.
    if (const int dfd =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string LogData::GetSaveFileNameA() const {
    // Any '/' in the stored date would split the name into folders, and ':' becomes '-' as well,
    // so the name has one separator style.
    std::string d = date;
    std::string t = time;
    for (char& c : d) {
        if (c == '/') c = '-';
    }
    for (char& c : t) {
        if (c == ':') c = '-';
    }
    return "LOG_" + equip + "_" + logTypeString + "_" + d + "_" + t + ".TXT";
}

std::string LogData::GetPCDateString() {
    std::tm tm = Now();
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and the +1900.
    return Format("%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

std::string LogData::GetPCTimeString() {
    std::tm tm = Now();
    return Format("%02d-%02d-%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string LogData::GetPCTimeString2() {
    std::tm tm = Now();
    // This variant uses colons, as MakeTimeString does, while GetPCTimeString uses hyphens.
    return Format("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string LogData::MakeDateString(const uint8_t* b) {
    // The year takes two bytes, high byte first: bytes 0x07 0xE8 0x03 0x0F give 03-15-2024.
    return Format("%02d-%02d-%04d", b[2], b[3], b[0] << 8 | b[1]);
}

std::string LogData::MakeTimeString(const uint8_t* b) {
    return Format("%02d:%02d:%02d", b[0], b[1], b[2]);
}

// Every later call to a clock helper uses the new source; an empty one makes Now read the local
// clock again.
void LogData::SetClock(ClockSource source) {
    std::lock_guard lk(gClockMutex);
    gClock = std::move(source);
}

}  // namespace ZOZ::Logs
