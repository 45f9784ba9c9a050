#include "Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

void zDebugOutput(const char* format, ...) {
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

bool TraceLog::Attach(const std::string& path) {
    std::lock_guard lk(gMutex);
    if (gFile) std::fclose(gFile);
    gFile = std::fopen(path.c_str(), "a");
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
    std::fflush(gFile);
}

}  // namespace platform
