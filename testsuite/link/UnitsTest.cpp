// The unit table: every way a unit is named leads to the same unit.

#include <gtest/gtest.h>

#include <string>

#include "link/ComDefs.h"
#include "link/Units.h"

using namespace ZOZ::Communication;

// Each row holds one unit's CNCT constant, a name in lower or mixed case, a second name in upper
// case or as a digit, its em value, message code and data kind.
TEST(Units, EveryNameOfAUnitLeadsToTheSameEntry) {
    const struct {
        int32_t cnct;
        const char* name;
        const char* upperOrDigit;
        int32_t em;
        uint8_t messageCode;
        int dataKind;
    } cases[] = {
        {CNCT_IIS1, "iis1", "1", 0x31, 0x21, 3}, {CNCT_IIS2, "Iis2", "2", 0x32, 0x22, 3},
        {CNCT_SDS1, "sds1", "3", 0x33, 0x23, 4}, {CNCT_SDS2, "SDS2", "4", 0x34, 0x24, 4},
        {CNCT_EDS, "eds", "7", 0x37, 0x27, 5},
    };
    // The rows are listed in the order the table stores them, so each unit's index field must
    // equal its row position, counting up from 0.
    int index = 0;
    for (const auto& c : cases) {
        const tUNIT* unit = zUnitOf(c.cnct);
        ASSERT_NE(unit, nullptr) << c.cnct;
        EXPECT_EQ(unit->index, index++);
        EXPECT_EQ(zUnitByName(c.name), unit) << c.name;
        EXPECT_EQ(zUnitByName(c.upperOrDigit), unit) << c.upperOrDigit;
        EXPECT_EQ(zUnitOfEm(c.em), unit) << c.em;
        EXPECT_EQ(zMessageCodeOf(c.cnct), c.messageCode);
        EXPECT_EQ(unit->dataKind, c.dataKind);
        EXPECT_EQ(std::string(zUnitName(c.cnct)), unit->name);
    }
}

// Numbers in the gaps (5, 6) and next to valid values are refused.
TEST(Units, WhatIsNoUnitIsRefused) {
    for (int32_t cnct : {0, 5, 6, 8, 31, -1})
        EXPECT_EQ(zUnitOf(cnct), nullptr) << cnct;
    for (int32_t em : {0x30, 0x35, 0x36, 0x38, 0x21, -1})
        EXPECT_EQ(zUnitOfEm(em), nullptr) << em;
    // Names must match exactly: a trailing space, a leading zero as in "07", or a missing digit
    // all give null.
    for (const char* text : {"", "5", "IIS", "IIS10", "EDS ", "0", "07"})
        EXPECT_EQ(zUnitByName(text), nullptr) << '"' << text << '"';
    // An unknown CNCT gives an empty name, not null.
    EXPECT_STREQ(zUnitName(5), "");
}
