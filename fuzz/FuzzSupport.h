#pragma once

// Shared by the fuzz targets: a private temporary folder for the inputs that
// the code under test reads from files, splitting one input into several
// files, and silence for the user messages the code shows on bad input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// This process's own temporary folder, made on first use and removed at exit.
const std::string& TempDir();

// Writes `bytes` to `name` in TempDir() (replacing it); returns the full path.
std::string WriteTemp(const std::string& name, std::string_view bytes);

// The parts of `data` between occurrences of kSeparator; always `count`
// parts (missing ones empty, the last one takes the rest).
inline constexpr std::string_view kSeparator = "\n--8<--\n";
std::vector<std::string_view> Split(const uint8_t* data, size_t size, size_t count);

// Messages answer OK (No to a question) without printing anything.
void QuietMessages();

}  // namespace fuzzsupport
