/*
 * Writes diagnostics in two ways: zDebugOutput to standard error when ZOZ_DEBUG is set, and
 * TraceLog lines to one process-wide file, opened for appending by Attach and closed by Detach,
 * all under one mutex. TraceLogFolder and PruneTraceLogs decide where logs go and how many stay.
 */
#include "Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "Paths.h"

namespace fs = std::filesystem;

void zDebugOutput(const char* format, ...) {
    // Read once, at the first call: any value set by then, even an empty one, enables output, and
    // later changes to ZOZ_DEBUG have no effect.
    static const bool enabled = std::getenv("ZOZ_DEBUG") != nullptr;
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

namespace platform {
namespace {
std::mutex gMutex;
std::FILE* gFile = nullptr;
std::string gPath;
}  // namespace

std::string TraceLogFolder(const std::string& programFolder) {
    if (InstalledProgram(programFolder)) return (fs::path(StateHome()) / "zoz/log").string();
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    return ((ec ? fs::path() : here) / "log").string();
}

void PruneTraceLogs(const std::string& folder, size_t keep) {
    struct Entry {
        fs::file_time_type time;
        fs::path path;
    };
    std::vector<Entry> logs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The size test keeps both checks in range; "Log_.txt", exactly 8 characters, still
        // counts.
        if (name.rfind("Log_", 0) != 0 || name.size() < 8 ||
            name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        std::error_code entryError;
        // Folders and entries whose type or time cannot be read are neither counted nor removed.
        if (!it->is_regular_file(entryError)) continue;
        fs::file_time_type time = it->last_write_time(entryError);
        if (!entryError) logs.push_back({time, it->path()});
    }
    if (logs.size() <= keep) return;
    // Newest first; names break ties between files of the same instant.
    std::sort(logs.begin(), logs.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    // With keep 30 and 32 logs the two oldest go; a file that cannot be removed is passed over.
    for (size_t i = keep; i < logs.size(); ++i) fs::remove(logs[i].path, ec);
}

bool TraceLog::Attach(const std::string& path) {
    std::lock_guard lk(gMutex);
    if (gFile) std::fclose(gFile);
    gFile = std::fopen(path.c_str(), "a");
    // A failed open leaves no file and an empty Path, so later Write calls drop their lines.
    gPath = gFile ? path : std::string();
    return gFile != nullptr;
}

void TraceLog::Detach() {
    std::lock_guard lk(gMutex);
    if (gFile) std::fclose(gFile);
    gFile = nullptr;
    gPath.clear();
}

std::string TraceLog::Path() {
    std::lock_guard lk(gMutex);
    return gPath;
}

void TraceLog::Write(const std::string& line) {
    std::lock_guard lk(gMutex);
    if (!gFile) return;
    std::fputs(line.c_str(), gFile);
    std::fputs("\r\n", gFile);
    // Flushed per line, so the file holds every line written even if the process ends abruptly.
    std::fflush(gFile);
}

}  // namespace platform
