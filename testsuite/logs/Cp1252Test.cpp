/*
 * Checks conversion between Windows-1252 bytes and UTF-8 in both directions, plus the UTF-8
 * sanitizer and code-point counter. All 256 single bytes must round-trip, and a few chosen
 * characters must map both ways. Text with no Windows-1252 byte, or malformed UTF-8, becomes '?'
 * when converted down and U+FFFD when sanitized.
 */
#include <gtest/gtest.h>

#include "logs/Cp1252.h"

using namespace ZOZ::Logs;

// Each of the 256 bytes must become exactly one code point, so the UTF-8 text counts 256
// characters and converts back to the same bytes.
TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8Length(utf8), 256u);
    EXPECT_EQ(SanitizeUtf8(utf8), utf8);  // well-formed
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(Cp1252, KnownCharacters) {
    struct Case {
        std::string cp1252, utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"70 \xB0"
         "C",
         "70 \xC2\xB0"
         "C"},  // degree sign
        {"\x93x\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"\xE9", "\xC3\xA9"},
        {"\x9F", "\xC5\xB8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252, TextOutsideTheCodePageAndMalformedBytes) {
    // A character with no Windows-1252 byte becomes a single '?', however many UTF-8 bytes it
    // spans.
    EXPECT_EQ(Utf8ToCp1252("\xE6\x97\xA5x"), "?x");  // a CJK character
    EXPECT_EQ(Utf8ToCp1252("a\xFF"
                           "b\xC3"),
              "a?b?");                          // stray and cut sequences
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");  // overlong form
    EXPECT_EQ(SanitizeUtf8("a\xFF"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");
    // Each of the three bytes of an encoded surrogate counts as malformed on its own, so each gets
    // its own replacement character.
    EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    // Length counts code points: two-byte degree sign, one-byte C and three-byte euro sign give 3.
    EXPECT_EQ(Utf8Length("\xC2\xB0"
                         "C\xE2\x82\xAC"),
              3u);
}
