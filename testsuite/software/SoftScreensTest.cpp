// Version rows, store rows and adding, and the CRC texts: the plain code the
// software screens and zozctl share.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "SmallDisk.h"
#include "SoftTestUtil.h"
#include "software/CrcText.h"
#include "software/SoftStore.h"
#include "software/SoftVersion.h"
#include "software/zSoftImage.h"

namespace {

using namespace ZOZ;
namespace fs = std::filesystem;

// An answer frame from STX: COM at offset 8, data from offset 9.
std::vector<uint8_t> Answer(uint8_t com, std::vector<uint8_t> data) {
    // The first nine bytes put COM at index 8, so the data start at index 9.
    std::vector<uint8_t> f = {0x02, 0x00, 0x00, 0x80, 0x80, 0x01, 0x01, 0x31, com};
    f.reserve(f.size() + data.size() + 2);
    f.insert(f.end(), data.begin(), data.end());
    // 0x03 and 0x00 follow the data, so every frame is its data plus eleven bytes.
    f.push_back(0x03);
    f.push_back(0x00);
    return f;
}

// Wraps zVersionRows and asks for both the application and boot rows unless told otherwise.
std::vector<std::string> Rows(const std::vector<uint8_t>& f, int32_t cnct,
                              SoftVerRows which = SoftVerRows::AppAndBoot) {
    return zVersionRows(f.data(), static_cast<int32_t>(f.size()), cnct, which);
}

// The four data bytes hold boot, then application: bytes 0 and 1 give boot 1.2, bytes 2 and 3 give
// application 3.4. Each row is the name padded to 16 characters and the version padded to 10, then
// the text.
TEST(VersionRows, SoftwareAnswerListsApplicationThenBoot) {
    const std::vector<std::string> want = {"ZUNSIGN10xx     3.4       SIGN Application",
                                           "ZUNSIGN10xx     1.2       SIGN Boot"};
    // Bytes 0-9 and the digit characters read the same.
    EXPECT_EQ(Rows(Answer(0x04, {1, 2, 3, 4}), 1), want);
    // Characters '1' to '4' show as themselves, so binary and ASCII digits give the same rows.
    EXPECT_EQ(Rows(Answer(0x04, {'1', '2', '3', '4'}), 1), want);
    // AppOnly and BootOnly each pick one of the two rows, in the same form.
    EXPECT_EQ(Rows(Answer(0x04, {1, 2, 3, 4}), 1, SoftVerRows::AppOnly),
              std::vector<std::string>{want[0]});
    EXPECT_EQ(Rows(Answer(0x04, {1, 2, 3, 4}), 1, SoftVerRows::BootOnly),
              std::vector<std::string>{want[1]});
    // Any other byte is its own character.
    EXPECT_EQ(Rows(Answer(0x04, {0, 'a', 0x0A, 9}), 1)[0],
              "ZUNSIGN10xx     \n.9       SIGN Application");
}

// A data answer carries three version pairs in the order EDS, SDS, IIS, and the unit asked picks
// one of them: units 1 and 2 read IIS, 3 and 4 read SDS, 7 reads EDS, and any other unit gives no
// row.
TEST(VersionRows, DataAnswerListsTheRowOfTheUnitAsked) {
    const std::vector<uint8_t> f = Answer(0x06, {1, 6, 2, 4, 3, 0});  // EDS, SDS, IIS
    const struct {
        int32_t cnct;
        std::vector<std::string> rows;
    } cases[] = {
        {1, {"ZUNSIGN10xx     3.0       SIGN IIS Data"}},
        {2, {"ZUNSIGN10xx     3.0       SIGN IIS Data"}},
        {3, {"ZUNSIGN10xx     2.4       SIGN SDS Data"}},
        {4, {"ZUNSIGN10xx     2.4       SIGN SDS Data"}},
        {7, {"ZUNSIGN10xx     1.6       SIGN EDS Data"}},
        {5, {}},
        {0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rows(f, c.cnct), c.rows) << c.cnct;
}

// COM 0x08 is no version answer. The short frames stop before their four or six data bytes, so
// nothing is listed even for the pair that is present. A null frame also lists nothing.
TEST(VersionRows, OtherOrShortAnswersListNothing) {
    EXPECT_TRUE(Rows(Answer(0x08, {1, 2, 3, 4}), 1).empty());
    std::vector<uint8_t> shortSoft = {0x02, 0, 0, 0x80, 0x80, 1, 1, 0x31, 0x04, 1, 2};
    EXPECT_TRUE(Rows(shortSoft, 1).empty());
    std::vector<uint8_t> shortData = {0x02, 0, 0, 0x80, 0x80, 1, 1, 0x31, 0x06, 1, 2, 3, 4};
    EXPECT_TRUE(Rows(shortData, 7).empty());
    EXPECT_TRUE(zVersionRows(nullptr, 0, 1).empty());
}

// Application is kind 1 and boot kind 2 for every known unit; the data kind follows the unit as in
// the data rows: 3 for units 1 and 2, 4 for 3 and 4, 5 for 7. Unit 5 gets 0 for all three.
TEST(VersionRows, StoreChoiceFollowsUnitAndKind) {
    const struct {
        int32_t cnct;
        int app, boot, data;
    } cases[] = {{1, 1, 2, 3}, {2, 1, 2, 3}, {3, 1, 2, 4},
                 {4, 1, 2, 4}, {7, 1, 2, 5}, {5, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(zSoftKindFor(c.cnct, SoftPart::Application), c.app) << c.cnct;
        EXPECT_EQ(zSoftKindFor(c.cnct, SoftPart::Boot), c.boot) << c.cnct;
        EXPECT_EQ(zSoftKindFor(c.cnct, SoftPart::Data), c.data) << c.cnct;
    }
}

// The CRC request selector is 0x01 for the application and 0x20 for boot on every unit, while the
// data selector depends on the unit; unknown units give 0.
TEST(CrcTexts, SelectorAndSetKindByUnitAndType) {
    const struct {
        int32_t cnct;
        uint8_t data;
        int dataKind;
    } cases[] = {{1, 0x80, 3}, {2, 0x80, 3}, {3, 0x60, 4}, {4, 0x60, 4}, {7, 0x40, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(zCrcSelector(c.cnct, SoftPart::Application), 0x01);
        EXPECT_EQ(zCrcSelector(c.cnct, SoftPart::Boot), 0x20);
        EXPECT_EQ(zCrcSelector(c.cnct, SoftPart::Data), c.data) << c.cnct;
        EXPECT_EQ(zSoftKindFor(c.cnct, SoftPart::Application), 1);
        EXPECT_EQ(zSoftKindFor(c.cnct, SoftPart::Boot), 2);
        EXPECT_EQ(zSoftKindFor(c.cnct, SoftPart::Data), c.dataKind);
    }
    EXPECT_EQ(zCrcSelector(6, SoftPart::Boot), 0);
    EXPECT_EQ(zSoftKindFor(0, SoftPart::Data), 0);
}

// The four characters come after three leading data bytes, at offsets 12 to 15, and are returned
// as text.
TEST(CrcTexts, BoardAnswerGivesItsFourCharacters) {
    const std::vector<uint8_t> f = Answer(0x08, {0x20, 0, 0, '9', '4', '0', '1'});
    EXPECT_EQ(zBoardCrcText(f.data(), static_cast<int32_t>(f.size())), "9401");
    const std::vector<uint8_t> other = Answer(0x06, {0x20, 0, 0, '9', '4', '0', '1'});
    // A frame with another COM yields no text.
    EXPECT_FALSE(zBoardCrcText(other.data(), static_cast<int32_t>(other.size())));
    // Too short to hold the fourth character (offset 15).
    EXPECT_FALSE(zBoardCrcText(f.data(), 15));
}

// The length is 2097152 (0x200000) for every kind. The CRC covers 0x28000 = 163840 bytes for kind
// 1 and 0x20000 = 131072 for the others, and it shows as eight hex digits in brackets.
TEST(CrcTexts, PcFieldsShowImageSizeKindLengthAndCrc) {
    for (int kind = 1; kind <= 5; ++kind) {
        const tPC_CRC_FIELDS f = zPcCrcFields(kind, 0xABCD);
        EXPECT_EQ(f.length, "2097152 Bytes");
        EXPECT_EQ(f.crcLength, kind == 1 ? "163840 Bytes" : "131072 Bytes");
        EXPECT_EQ(f.result, "[0000ABCD]");
    }
    EXPECT_EQ(zCrcResultText(0x0001), "[00000001]");
}

// ---- the store ----

class StoreTest : public softtest::SoftFixture {
protected:
    // The store's root folder under the test directory.
    std::string Root() { return Folder("store"); }
    // Checks the set in `rel` for `kind` so that its files are named.
    void Check(const std::string& rel, int kind) {
        ASSERT_EQ(zDownloadFileCheck(*info_, Folder(rel), 0, kind), 1);
    }
};

// Every sub-folder of the kind's store folder becomes a row; plain files and folders whose names
// are not printable ASCII are left out. SIGNSDS is kind 4's folder.
TEST_F(StoreTest, RowsListEverySubFolderAndReadBackTheirVersion) {
    fs::create_directories(Folder("store/SIGNSDS/1.05"));
    fs::create_directories(Folder("store/SIGNSDS/2.0"));
    Write("store/SIGNSDS/notes.txt", "not a version");
    // A folder put there by hand whose name a row would cut mid-character.
    fs::create_directories(Folder("store/SIGNSDS/1.0\xC3\xA9"));
    // The test expects the rows with 1.05 before 2.0.
    const std::vector<std::string> rows = zStoreRows(Root(), 4);
    ASSERT_EQ(rows, (std::vector<std::string>{"ZUNSIGN10xx     1.05      SIGN SDS Data",
                                              "ZUNSIGN10xx     2.0       SIGN SDS Data"}));
    EXPECT_EQ(zVersionFromStoreRow(rows[0]), "1.05");
    // zVersionFromStoreRow reads the version column back without its padding. zVersionRow keeps
    // six characters of the version, so ABCDEFGH comes back as ABCDEF, and a row too short for the
    // column gives an empty string.
    EXPECT_EQ(zVersionFromStoreRow(zVersionRow("ABCDEFGH", 1)), "ABCDEF");
    EXPECT_EQ(zVersionFromStoreRow("short"), "");
    // Kind 5 has no folder here, and a missing root lists nothing.
    EXPECT_TRUE(zStoreRows(Root(), 5).empty());
    EXPECT_TRUE(zStoreRows(Folder("nowhere"), 4).empty());
}

// A version name is 1 to 6 printable ASCII characters, with no leading or trailing blank, no
// slash, backslash or tab, and is neither . nor ..; an empty result means it is accepted.
TEST_F(StoreTest, VersionNamesThatCannotBeFoldersAreRefused) {
    for (const char* ok : {"1.05", "A", "123456", "v 2"})
        EXPECT_EQ(zCheckVersionName(ok), "") << ok;
    for (const char* bad : {"", "1234567", ".", "..", "a/b", "a\\b", " 1", "1 ", "a\tb"})
        EXPECT_NE(zCheckVersionName(bad), "") << bad;
    // Six characters, more bytes: refused for what they are, not as too long.
    for (const char* notAscii : {"\xC3\x84\xC3\x96\xC3\x9C" "123", "1.0\xC3\xA9", "v\xE2\x82\xAC", "a\x7F"})
        EXPECT_NE(zCheckVersionName(notAscii).find("printable ASCII"), std::string::npos)
            << zCheckVersionName(notAscii);
}

// The source files are named in other cases, but the store copies them as qm37app.mot and
// ORVA_SN.NRI under SIGNAPP and the version.
TEST_F(StoreTest, AddCopiesBothFilesOfTheApplicationUnderTheirNames) {
    Write("src/QM37APP.MOT", "S0030000FC\n");
    Write("src/orva_sn.nri", ":00000001FF\n");
    Check("src", 1);
    EXPECT_EQ(zAddSoftware(*info_, Root(), 1, "2.3"), "");
    EXPECT_TRUE(zStoreVersionExists(Root(), 1, "2.3"));
    EXPECT_TRUE(fs::exists(Folder("store/SIGNAPP/2.3/qm37app.mot")));
    EXPECT_TRUE(fs::exists(Folder("store/SIGNAPP/2.3/ORVA_SN.NRI")));
    EXPECT_FALSE(zStoreVersionExists(Root(), 1, "2.4"));
}

// A read-only file of the same name is replaced with the new content, while files the set does not
// name stay in the version folder.
TEST_F(StoreTest, AddingAgainReplacesReadOnlyFilesAndKeepsOthers) {
    Write("src/SDS.mot", "new\n");
    Write("store/SIGNSDS/1.05/SDS.mot", "old\n");
    Write("store/SIGNSDS/1.05/README", "keep\n");
    fs::permissions(Folder("store/SIGNSDS/1.05/SDS.mot"), fs::perms::owner_read);
    Check("src", 4);
    EXPECT_EQ(zAddSoftware(*info_, Root(), 4, "1.05"), "");
    std::ifstream in(Folder("store/SIGNSDS/1.05/SDS.mot"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "new");
    EXPECT_TRUE(fs::exists(Folder("store/SIGNSDS/1.05/README")));
}

// Source and destination are the same file here, and its content survives the copy.
TEST_F(StoreTest, AddingAStoredSetUnderItsOwnVersionLosesNothing) {
    Write("store/SIGNEDS/1.0/EDS.mot", "S9030000FC\n");
    Check("store/SIGNEDS/1.0", 5);
    EXPECT_EQ(zAddSoftware(*info_, Root(), 5, "1.0"), "");
    std::ifstream in(Folder("store/SIGNEDS/1.0/EDS.mot"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "S9030000FC");
}

// zAddSoftware returns an error text, empty on success; a file where the version folder belongs
// makes the add fail, and the text names the version.
TEST_F(StoreTest, AFailedCopyIsReportedNotPassedAsAdded) {
    Write("src/FONT.mot", "S9030000FC\n");
    Check("src", 3);
    // The version folder's place is taken by a file: nothing can be copied there.
    Write("store/SIGNIIS/3.0", "in the way");
    const std::string error = zAddSoftware(*info_, Root(), 3, "3.0");
    EXPECT_NE(error, "");
    EXPECT_NE(error.find("3.0"), std::string::npos) << error;
    // A set that was never checked names no files.
    info_->strFile[0].clear();
    EXPECT_NE(zAddSoftware(*info_, Root(), 3, "3.1"), "");
    EXPECT_NE(zAddSoftware(*info_, Root(), 3, "../x"), "");
}

// The store on a disk of 64 KiB that fills up during the copy: a new version
// leaves nothing behind, a version added over an existing one keeps the old
// set whole, and what was written is cleared so the next set fits.
TEST_F(StoreTest, ACopyCutShortByAFullDiskLeavesTheStoreAsItWas) {
    // Mounts a 64 KiB disk at the store root; the test is skipped where that cannot be done.
    testsupport::SmallDisk disk(Folder("store"), 64);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    std::string big;
    // Each line is 44 bytes with its newline, so the NRI file passes 80 KiB and cannot fit on the
    // disk.
    while (big.size() < 80 * 1024)
        big += ":10000000000102030405060708090A0B0C0D0E0F78\n";
    Write("big/QM37APP.MOT", "S0030000FC\n");
    Write("big/ORVA_SN.NRI", big);
    Write("store/SIGNAPP/1.0/qm37app.mot", "old application\n");
    Write("store/SIGNAPP/1.0/ORVA_SN.NRI", "old data\n");
    Check("big", 1);
    // Lists every regular file under the store, relative and sorted, so the store can be compared
    // before and after.
    auto storedFiles = [&] {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(Root()))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), Root()).string());
        std::sort(files.begin(), files.end());
        return files;
    };
    auto read = [&](const std::string& rel) {
        std::ifstream in(Folder(rel), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::vector<std::string> before = storedFiles();

    // Version 2.0 is new and 1.0 already exists; both adds fail on the NRI file and leave the file
    // list as it was.
    for (const char* version : {"2.0", "1.0"}) {
        const std::string error = zAddSoftware(*info_, Root(), 1, version);
        EXPECT_NE(error.find("ORVA_SN.NRI"), std::string::npos) << version << ": " << error;
        EXPECT_EQ(storedFiles(), before) << version << ": nothing new, nothing lost";
    }
    EXPECT_FALSE(zStoreVersionExists(Root(), 1, "2.0")) << "no empty version is offered";
    EXPECT_EQ(read("store/SIGNAPP/1.0/qm37app.mot"), "old application\n");
    EXPECT_TRUE(read("store/SIGNAPP/1.0/ORVA_SN.NRI") == "old data\n");

    // What fits goes in whole.
    Write("small/QM37APP.MOT", "S0030000FC\n");
    // 40 KiB of the same lines fits only if the space the failed copies used is free again.
    Write("small/ORVA_SN.NRI", big.substr(0, 40 * 1024));
    Check("small", 1);
    EXPECT_EQ(zAddSoftware(*info_, Root(), 1, "1.0"), "");
    EXPECT_TRUE(read("store/SIGNAPP/1.0/ORVA_SN.NRI") == big.substr(0, 40 * 1024));
    EXPECT_EQ(read("store/SIGNAPP/1.0/qm37app.mot"), "S0030000FC\n");
    // The new set replaced the old files under the same names, so the list matches the one from
    // before.
    EXPECT_EQ(storedFiles(), before);
}

}  // namespace
