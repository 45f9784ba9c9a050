#pragma once

#include <optional>
#include <string>

namespace platform {

// Folder of the running executable, without a trailing '/'.
std::string ProgramFolder();

// The entry of `folder` whose name equals `name` regardless of letter case:
// the exact name when it exists, else the first case-insensitive match.
// Returns the full path, or nothing when there is no such entry.
std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name);

// Whether `programFolder` is an installed program folder (<prefix>/lib/zoz,
// as the package lays it out) rather than a build folder.
bool InstalledProgram(const std::string& programFolder);

// The user's folder for state kept between runs: $XDG_STATE_HOME when it is
// an absolute path, else ~/.local/state.
std::string StateHome();

// "~/x" means x in the user's home folder; everything else stands as it is.
std::string ExpandHome(const std::string& path);

}  // namespace platform
