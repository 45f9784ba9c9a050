#pragma once

// Windows-1252 <-> UTF-8. The configuration files hold Windows-1252 texts;
// log lines and log files are UTF-8.

#include <string>
#include <string_view>

namespace ZOZ::Logs {

// Every byte maps to one character; the five bytes that Windows-1252 leaves
// undefined map to the control characters of the same value, so the
// conversion can always be undone.
std::string Cp1252ToUtf8(std::string_view text);

// Characters without a Windows-1252 byte become `replacement`; malformed
// UTF-8 sequences become one `replacement` per bad byte.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// Well-formed UTF-8 passes unchanged; each malformed byte becomes U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// Characters (code points) in a UTF-8 text; a malformed byte counts as one.
size_t Utf8Length(std::string_view text);

}  // namespace ZOZ::Logs
