/*
 * Checks the loaders for the log code tables. The equipment list comes from an [Equipment_TBL]
 * profile section, and the historical and self-test description files are then matched to each
 * entry's section name. Loading equipment sets the count, codes and sections in all three tables
 * at once, so it must run before the hist and self loaders, which are given that count. Rows of
 * the hist and self tables must stay aligned with the equipment row at the same index.
 */
#include <gtest/gtest.h>

#include "LogTestSupport.h"
#include "logs/LogCodeTables.h"
#include "platform/Profile.h"

using namespace ZOZ::Logs;
using logtest::TempDir;

namespace {

// Parses the text as profile content and returns the tables on the heap, so a test can keep them
// and change them after loading.
std::unique_ptr<tLOG_CODE_TABLES> LoadEquipment(const std::string& zozIni) {
    auto t = std::make_unique<tLOG_CODE_TABLES>();
    zReadEquipTable(*t, platform::ProfileFile::Parse(zozIni));
    return t;
}

// Only rows below the count are checked, since rows past it are never set.
void ExpectAligned(const tLOG_CODE_TABLES& t) {
    for (int i = 0; i < t.iEqCount; ++i) {
        EXPECT_EQ(t.stHistTbl[i].stEq.byEqCode, t.stEqTbl[i].stEq.byEqCode);
        EXPECT_EQ(t.stSelfTbl[i].stEq.byEqCode, t.stEqTbl[i].stEq.byEqCode);
        EXPECT_EQ(t.stHistTbl[i].stEq.strSection, t.stEqTbl[i].stEq.strSection);
        EXPECT_EQ(t.stSelfTbl[i].stEq.strSection, t.stEqTbl[i].stEq.strSection);
    }
}

}  // namespace

// Entries keep file order rather than being sorted by code. A key with no digits gives code 0, and
// a third comma field is ignored, so "Side,extra" keeps the name "Side".
TEST(EquipmentTable, EntriesInFileOrderWithCodesFromKeyNames) {
    auto t = LoadEquipment(
        "[Equipment_TBL]\n07=EDS,End sign\n1=IIS1, Interior 1\n3=SDS1,Side,extra\nx=ZERO,Zero\n");
    ASSERT_EQ(t->iEqCount, 4);
    EXPECT_EQ(t->stEqTbl[0].stEq.byEqCode, 7);  // "07" read as a decimal number
    EXPECT_EQ(t->stEqTbl[0].stEq.strSection, "EDS");
    EXPECT_EQ(t->stEqTbl[1].stEq.byEqCode, 1);
    EXPECT_EQ(t->stEqTbl[1].stEq.strName, " Interior 1");  // fields are not trimmed
    EXPECT_EQ(t->stEqTbl[2].stEq.strName, "Side");
    EXPECT_EQ(t->stEqTbl[3].stEq.byEqCode, 0);  // no digits: code 0
    ExpectAligned(*t);
}

// Each entry needs two non-empty fields and a code from 0 to 255. A rejected line takes no slot,
// so keys 1 and 7 become rows 0 and 1 with no gap.
TEST(EquipmentTable, MalformedEntriesAreLeftOutAndTheRestStayAligned) {
    auto t = LoadEquipment(
        "[Equipment_TBL]\n"
        "1=IIS1,Interior 1\n"
        "2=IIS2\n"           // one field
        "3=,Side 1\n"        // empty section name
        "4=SDS2,\n"          // empty second name
        "5=\n"               // empty value
        "300=BIG,Too big\n"  // not an 8-bit code
        "-1=NEG,Negative\n"
        "7=EDS,End sign\n");
    ASSERT_EQ(t->iEqCount, 2);
    EXPECT_EQ(t->stEqTbl[0].stEq.strSection, "IIS1");
    EXPECT_EQ(t->stEqTbl[1].stEq.strSection, "EDS");
    EXPECT_EQ(t->stEqTbl[1].stEq.byEqCode, 7);
    // Row 2 lies past the count and keeps its default empty section.
    EXPECT_EQ(t->stEqTbl[2].stEq.strSection, "");
    ExpectAligned(*t);
}

// Keys 0 to 59 give sixty valid entries. Loading stops at kEqTableSize, so row 49 holds key 49 and
// keys 50 to 59 are dropped.
TEST(EquipmentTable, MoreThanFiftyKeysKeepTheFirstFifty) {
    std::string ini = "[Equipment_TBL]\n";
    for (int k = 0; k < 60; ++k) {
        ini += std::to_string(k) + "=S" + std::to_string(k) + ",N\n";
    }
    auto t = LoadEquipment(ini);
    ASSERT_EQ(t->iEqCount, kEqTableSize);
    EXPECT_EQ(t->stEqTbl[49].stEq.strSection, "S49");
    EXPECT_EQ(t->stSelfTbl[49].stEq.byEqCode, 49);
}

// In the tables MakeTables builds, codes 1, 4 and 7 sit at rows 0, 3 and 4. Code 9 matches none
// and falls back to row 0.
TEST(EquipmentTable, LookupFallsBackToTheFirstEntry) {
    auto t = logtest::MakeTables();
    EXPECT_EQ(zFindEquipIndex(*t, 1), 0);
    EXPECT_EQ(zFindEquipIndex(*t, 4), 3);
    EXPECT_EQ(zFindEquipIndex(*t, 7), 4);
    EXPECT_EQ(zFindEquipIndex(*t, 9), 0);
    // Entries past the count were never set: their code 0 must not match.
    EXPECT_EQ(zFindEquipIndex(*t, 0), 0);
    // Once a row within the count really holds code 0, lookup finds that row.
    t->stEqTbl[1].stEq.byEqCode = 0;
    EXPECT_EQ(zFindEquipIndex(*t, 0), 1);
}

// Section names match without regard to case, so [iis1] finds IIS1. Each key=value line fills the
// next description slot whatever its key, so ID01 lands in slot 0. Comment lines and lines without
// '=' take no slot, and values are trimmed.
TEST(HistTable, DescriptionsFollowLinePositionNotKeyNames) {
    TempDir dir;
    auto t = LoadEquipment("[Equipment_TBL]\n1=IIS1,A\n2=IIS2,B\n");
    const std::string hist = dir.Write("PTEHIST.ini",
                                       "[iis1]\r\n"
                                       "ID01=Second line\r\n"
                                       "ID00=First line\r\n"
                                       "; a comment\r\n"
                                       "not a key line\r\n"
                                       "ID02 =  Third \r\n"
                                       "[IIS2]\r\n"
                                       "A=x\r\n");
    // Returns 1 here, and also for a missing file, so the result does not signal a missing file or
    // section.
    EXPECT_EQ(zReadHistIniFile(*t, hist, t->iEqCount), 1);
    EXPECT_EQ(t->stHistTbl[0].strDesc[0], "Second line");
    EXPECT_EQ(t->stHistTbl[0].strDesc[1], "First line");
    EXPECT_EQ(t->stHistTbl[0].strDesc[2], "Third");
    EXPECT_EQ(t->stHistTbl[0].strDesc[3], "");  // a three-key section ends at ID 2
    EXPECT_EQ(t->stHistTbl[1].strDesc[0], "x");
    EXPECT_EQ(zHistDescription(*t, 0, 1), "First line");
}

// Only the first 256 lines of a section fill slots 0 to 255. The next section is still read
// normally.
TEST(HistTable, MoreThan256KeysUseTheFirst256) {
    TempDir dir;
    auto t = LoadEquipment("[Equipment_TBL]\n1=IIS1,A\n2=IIS2,B\n");
    std::string ini = "[IIS1]\n";
    for (int k = 0; k < 300; ++k)
        ini += "K" + std::to_string(k) + "=D" + std::to_string(k) + "\n";
    ini += "[IIS2]\nK=Other unit\n";
    zReadHistIniFile(*t, dir.Write("h.ini", ini), t->iEqCount);
    EXPECT_EQ(t->stHistTbl[0].strDesc[0], "D0");
    EXPECT_EQ(t->stHistTbl[0].strDesc[255], "D255");
    EXPECT_EQ(t->stHistTbl[1].strDesc[0], "Other unit");
}

// Both a missing file and a file with no matching section return 1 and leave every description
// empty.
TEST(HistTable, MissingFileOrSectionLeavesDescriptionsEmpty) {
    TempDir dir;
    auto t = LoadEquipment("[Equipment_TBL]\n1=IIS1,A\n");
    EXPECT_EQ(zReadHistIniFile(*t, dir.File("absent.ini"), t->iEqCount), 1);
    EXPECT_EQ(zReadHistIniFile(*t, dir.Write("h.ini", "[OTHER]\nA=b\n"), t->iEqCount), 1);
    EXPECT_EQ(t->stHistTbl[0].strDesc[0], "");
}

// The Count line takes slot 0, and each later line fills the next slot with number, hex bit mask
// and text. A line with two fields, a number above 255 or a mask above 0xFF leaves its slot empty.
// "FF" reads as 0xFF.
TEST(SelfTable, ItemsCountAndMalformedValues) {
    TempDir dir;
    auto t = LoadEquipment("[Equipment_TBL]\n1=IIS1,A\n2=IIS2,B\n3=SDS1,C\n");
    const std::string self = dir.Write("PTESELF.ini",
                                       "[IIS1]\n"
                                       "Count=3\n"
                                       "Item1=1,01,Flash-ROM Check\n"
                                       "Item2=2,0a\n"               // two fields: left empty
                                       "Item3=3,FF,VRAM Check,x\n"  // extra field ignored
                                       "Item4=999,01,Too big\n"
                                       "Item5=5,1FF,Mask too big\n"
                                       "Item6=6,0x1f,Last\n"
                                       "[IIS2]\n"
                                       "Count=\n"
                                       "[SDS1]\n");
    EXPECT_EQ(zReadSelfIniFile(*t, self, t->iEqCount), 1);
    const _tSELF_REC& r = t->stSelfTbl[0];
    EXPECT_EQ(r.byCount, 3);
    EXPECT_EQ(r.stItem[0].strItem, "");  // position 0 is the count
    EXPECT_EQ(r.stItem[1].byNo, 1);
    EXPECT_EQ(r.stItem[1].byBit, 0x01);
    EXPECT_EQ(r.stItem[1].strItem, "Flash-ROM Check");
    EXPECT_EQ(r.stItem[2].strItem, "");
    EXPECT_EQ(r.stItem[3].byBit, 0xFF);
    EXPECT_EQ(r.stItem[3].strItem, "VRAM Check");
    EXPECT_EQ(r.stItem[4].strItem, "");
    EXPECT_EQ(r.stItem[5].strItem, "");
    EXPECT_EQ(r.stItem[6].byBit, 0x1F);  // the digits may carry their own 0x
    EXPECT_EQ(r.stItem[6].strItem, "Last");
    // An empty Count gives 0, and a section with no lines leaves both the count and the items
    // empty.
    EXPECT_EQ(t->stSelfTbl[1].byCount, 0);  // empty value gives 0
    EXPECT_EQ(t->stSelfTbl[2].byCount, 0);
    EXPECT_EQ(t->stSelfTbl[2].stItem[1].strItem, "");
}

// Count takes slot 0 and I1 onward fill slots 1 to 255, so I255 is the last kept. byCount comes
// from the Count key, 9, not from the number of items.
TEST(SelfTable, MoreThan256KeysStopAtItem255) {
    TempDir dir;
    auto t = LoadEquipment("[Equipment_TBL]\n1=IIS1,A\n");
    std::string ini = "[IIS1]\nCount=9\n";
    for (int k = 1; k < 300; ++k)
        ini += "I" + std::to_string(k) + "=" + std::to_string(k % 256) + ",1,T" +
               std::to_string(k) + "\n";
    zReadSelfIniFile(*t, dir.Write("s.ini", ini), t->iEqCount);
    EXPECT_EQ(t->stSelfTbl[0].stItem[255].strItem, "T255");
    EXPECT_EQ(t->stSelfTbl[0].byCount, 9);
}
