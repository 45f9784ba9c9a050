/*
 * Locates the program's folders and files: the executable's folder via /proc/self/exe, a
 * case-insensitive lookup of a folder entry, whether a folder is an installed lib/zoz one, and the
 * user's state and home folders from the environment.
 */
#include "Paths.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

std::string ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc/self/exe the working folder stands in; if that cannot be read either, the
    // result is empty.
    if (ec) return fs::current_path(ec).string();
    return exe.parent_path().string();
}

std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name) {
    std::error_code ec;
    fs::path exact = fs::path(folder) / name;
    if (fs::exists(exact, ec)) return exact.string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // A link to nothing (a configuration file deleted from where it
        // pointed) is as missing as no entry at all.
        if (strcasecmp(entry.c_str(), name.c_str()) == 0 && fs::exists(it->path(), ec))
            return it->path().string();
    }
    return std::nullopt;
}

bool InstalledProgram(const std::string& programFolder) {
    fs::path folder = fs::path(programFolder).lexically_normal();
    // A trailing '/' leaves an empty filename after normalizing, so "/usr/lib/zoz/" is stepped up
    // to "/usr/lib/zoz", which then passes the check.
    if (!folder.has_filename()) folder = folder.parent_path();
    return folder.filename() == "zoz" && folder.parent_path().filename() == "lib";
}

namespace {
std::string Home() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}
}  // namespace

std::string StateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return state;
    return (fs::path(Home()) / ".local/state").string();
}

std::string ExpandHome(const std::string& path) {
    // Only a leading "~/" expands: "~" alone or "~user/x" comes back unchanged, as does any path
    // when HOME is unset or empty.
    if (path.rfind("~/", 0) != 0) return path;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return path;
    return (fs::path(home) / path.substr(2)).string();
}

}  // namespace platform
