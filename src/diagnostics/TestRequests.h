#pragma once

// Request data and answer texts of the visual test, the pattern test and the
// Unit-ID poll, shared by the test screens and the command-line tool.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZOZ::Diagnostics {

// ---- visual test (command 0x13, answer 0x14) ----
inline constexpr uint8_t kVisualStart = 0x80;
inline constexpr uint8_t kVisualStop = 0x40;
inline constexpr uint8_t kVisualAnswer = 0x14;

// Start: 0x80, hours, minutes, seconds. Stop: 0x40 and three zero bytes,
// whatever time was asked for.
std::array<uint8_t, 4> zVisualTestData(bool start, int hours, int minutes, int seconds);

// Stop-timer interval: the requested time plus two seconds, in milliseconds.
int32_t zVisualTestInterval(int hours, int minutes, int seconds);

// Hours 0-99, minutes 0-59, seconds 0-59, not all zero.
bool zVisualTimeValid(int hours, int minutes, int seconds);

inline constexpr const char* kVisualTimeZeroMsg =
    "Requesting Test Time is setting up 1 seconds or more.";
inline constexpr const char* kVisualExecutedMsg = "Visual test executed.";
// A stop the link did not take leaves the unit running its test.
inline constexpr const char* kVisualStopRefusedMsg =
    "The visual test could not be stopped: the request was not accepted. "
    "The unit is still running the test; press STOP to try again.";

// ---- pattern test (command 0x15, answer 0x16) ----
inline constexpr uint8_t kPatternAnswer = 0x16;
inline constexpr int kPatternMaxBytes = 217;
inline constexpr const char* kPatternBlankMsg = "Text Box is blank.";
inline constexpr const char* kPatternDoneMsg = "Send message was completed.";
inline constexpr const char* kPatternTooLongMsg =
    "The test text is longer than 217 bytes. Shorten it and send it again.";

enum class PatternCheck { Ok, Blank, TooLong };

// The request data is the text's bytes in the ANSI code page, without a
// terminating zero. A text over 217 bytes would not fit the unit's test
// buffer; it is refused rather than cut so the operator knows what is shown.
PatternCheck zCheckPatternText(const std::string& ansiText);

// ---- Unit-ID poll (command 0x17) ----
inline constexpr const char* kUnitIdItems[5] = {
    "Unit-ID of IIS-1 is...", "Unit-ID of IIS-2 is...", "Unit-ID of SDS-1 is...",
    "Unit-ID of SDS-2 is...", "Unit-ID of EDS is...",
};
inline constexpr const char* kUnitIdNone = "-----";

// Row 0-4 of a unit code (1, 2, 3, 4, 7); -1 for anything else.
int zUnitRow(int32_t cnct);

// Row of an answer: from its EM byte ('1', '2', '3', '4', '7'), else from
// the unit that was asked; -1 when neither names a unit.
int zUnitIdRow(uint8_t em, int32_t askedCnct);

// The identity a unit reports, as the status column shows it.
const char* zUnitIdText(uint8_t identity);

// Status text of a whole answer frame (`len` bytes from STX); "-----" for a
// frame too short to carry the identity byte.
const char* zUnitIdStatus(const uint8_t* frame, int32_t len);

}  // namespace ZOZ::Diagnostics
