#pragma once

#include <string>

// Link diagnostics: printf-style, silent unless ZOZ_DEBUG is set in the
// environment, then written to standard error.
void zDebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace platform {

// The trace log file. Lines are dropped until a file is attached; the main
// window attaches "log/Log_{0}.txt" at start.
class TraceLog {
public:
    static bool Attach(const std::string& path);
    static void Detach();
    static std::string Path();
    static void Write(const std::string& line);  // appends the line and a line end
};

}  // namespace platform
