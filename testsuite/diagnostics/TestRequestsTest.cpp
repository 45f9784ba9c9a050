/*
 * Tests for the pure helpers behind diagnostic requests: the visual-test data bytes, interval and
 * time check, the pattern-text length limits, and the Unit-ID row and identity texts.
 */
#include <gtest/gtest.h>

#include "diagnostics/TestRequests.h"

using namespace ZOZ::Diagnostics;

TEST(VisualTest, StartCarriesTheTimeAndStopNeverDoes) {
    // Start sends 0x80 followed by hours, minutes and seconds; stop sends 0x40 followed by zeros,
    // whatever time it is given.
    EXPECT_EQ(zVisualTestData(true, 1, 2, 3), (std::array<uint8_t, 4>{0x80, 1, 2, 3}));
    EXPECT_EQ(zVisualTestData(false, 1, 2, 3), (std::array<uint8_t, 4>{0x40, 0, 0, 0}));
}

TEST(VisualTest, IntervalIsTheTimePlusTwoSeconds) {
    // The interval in ms is (h*3600 + m*60 + s + 2) * 1000. For 99:59:59 that is 359999 + 2 =
    // 360001 s. A time is valid when it is not all zero and hours are below 100 and minutes below
    // 60.
    EXPECT_EQ(zVisualTestInterval(0, 0, 1), 3000);
    EXPECT_EQ(zVisualTestInterval(99, 59, 59), 360001000);
    EXPECT_FALSE(zVisualTimeValid(0, 0, 0));
    EXPECT_TRUE(zVisualTimeValid(0, 0, 1));
    EXPECT_FALSE(zVisualTimeValid(100, 0, 0));
    EXPECT_FALSE(zVisualTimeValid(0, 60, 0));
}

TEST(PatternTest, TextLimits) {
    // Only an empty text is blank, so a single space is accepted. 217 characters are allowed, 218
    // are too long.
    EXPECT_EQ(zCheckPatternText(""), PatternCheck::Blank);
    EXPECT_EQ(zCheckPatternText(" "), PatternCheck::Ok);
    EXPECT_EQ(zCheckPatternText(std::string(217, 'A')), PatternCheck::Ok);
    EXPECT_EQ(zCheckPatternText(std::string(218, 'A')), PatternCheck::TooLong);
}

// Digits '1', '2', '3', '4' and '7' in em give rows 0 to 4. Any other em falls back to the unit
// asked: 1→0, 4→3, 7→4, and 5 has no row, so -1.
TEST(UnitId, RowFromEmElseFromTheUnitAsked) {
    struct Case {
        uint8_t em;
        int32_t asked;
        int row;
    } cases[] = {
        {'1', 7, 0},  {'2', 1, 1},  {'3', 1, 2},   {'4', 1, 3},
        {'7', 1, 4},  {0x21, 1, 0},  // message code instead of a digit: the unit asked
        {0x35, 7, 4}, {0x00, 4, 3}, {0x00, 5, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zUnitIdRow(c.em, c.asked), c.row) << int(c.em);
}

TEST(UnitId, IdentityTexts) {
    const char* expected[] = {"-----", "IIS 1", "SDS 2", "-----", "SDS 1",
                              "IIS 2", "EDS",   "-----", "-----"};
    // Identities 0 to 8 map to these texts. Any other value, such as 0xFF, gives "-----".
    for (int id = 0; id < 9; ++id)
        EXPECT_STREQ(zUnitIdText(uint8_t(id)), expected[id]) << id;
    EXPECT_STREQ(zUnitIdText(0xFF), "-----");
    // A unit asked as IIS-1 that reports identity 5 shows "IIS 2".
    const uint8_t frame[] = {0x02, 0, 4, 0x80, 0x80, 1, 1, 0x21, 0x18, 5, 0x03, 0};
    EXPECT_STREQ(zUnitIdStatus(frame, sizeof frame), "IIS 2");
    // The identity byte 5 sits at index 9, so a length of 9 leaves it out and gives the
    // placeholder.
    EXPECT_STREQ(zUnitIdStatus(frame, 9), "-----");
}
