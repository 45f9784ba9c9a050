#pragma once

#include <cstddef>
#include <string>

// Link diagnostics: printf-style, silent unless ZOZ_DEBUG is set in the
// environment, then written to standard error.
void zDebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace platform {

// Where the trace logs of the program in `programFolder` go: for an
// installed program $XDG_STATE_HOME/zoz/log (a technician starts it from the
// menu or any folder, where it must leave nothing), for one run from its
// build folder "log" below the working folder. An absolute path.
std::string TraceLogFolder(const std::string& programFolder);

// Removes the oldest "Log_*.txt" files of `folder` (by modification time)
// until at most `keep` remain.
void PruneTraceLogs(const std::string& folder, size_t keep);

// How many trace logs an installed program keeps.
inline constexpr size_t kTraceLogsKept = 30;

// The trace log file. Lines are dropped until a file is attached; the main
// window attaches "Log_{0}.txt" in TraceLogFolder at start.
class TraceLog {
public:
    static bool Attach(const std::string& path);
    static void Detach();
    static std::string Path();
    static void Write(const std::string& line);  // appends the line and a line end
};

}  // namespace platform
