/*
 * Tests for the configuration helpers: splitting comma text, deriving folder paths, checking that
 * the support files exist, reading ZOZ.ini with its history and self-test files, building
 * file-error messages, and the shipped configuration. The fixture makes a fresh temporary folder
 * for each test and replaces the platform message handler with one that records every message and
 * answers MSG_OK. Tests can therefore assert exactly which warning or error a user would see, and
 * how many. The destructor puts the previous handler back before deleting the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/Paths.h"
#include "app/ConfigFiles.h"

using namespace ZOZ;
using namespace ZOZ::Common;
namespace fs = std::filesystem;

namespace {

// One message as the handler received it: its kind (warning, error, ...) and its full text.
struct Message {
    platform::MsgKind kind;
    std::string text;
};

class ConfigTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable buffer; dir_ is
    // built from the name it returns.
    ConfigTest() {
        std::string tmpl = (fs::temp_directory_path() / "zozcfg.XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        // The previous handler is kept in old_ so it can be restored. The lambda captures this, so
        // it must not outlive the fixture.
        old_ = platform::SetMessageHandler([this](platform::MsgKind kind, const std::string& text) {
            messages_.push_back({kind, text});
            return platform::MSG_OK;
        });
    }
    // The handler is restored first because the recording lambda points into this fixture, which
    // is about to be destroyed.
    ~ConfigTest() override {
        platform::SetMessageHandler(std::move(old_));
        fs::remove_all(dir_);
    }

    // The folder path with a trailing '/', the form these tests pass to zCheckIniFileExistence and
    // zReadIniFile.
    std::string Folder() const { return dir_.string() + "/"; }
    void Write(const std::string& name, const std::string& text) const {
        // Binary mode writes "\r\n" in the texts unchanged. The temporary stream is closed at the
        // end of the statement, so the file is complete before the next call.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // The three configuration files with a minimal content.
    void WriteConfig(const std::string& zozIni) const {
        // Only ZOZ.ini varies between tests. The history and self-test files get one IIS1 section
        // each, which is enough for zReadIniFile to succeed.
        Write("ZOZ.ini", zozIni);
        Write("PTEHIST.ini", "[IIS1]\nID00=Power on\n");
        Write("PTESELF.ini", "[IIS1]\nCount=1\nItem1=1,01,Flash-ROM Check\n");
    }

    fs::path dir_;
    std::vector<Message> messages_;
    platform::MessageHandler old_;
};

std::string ReadAll(const std::string& path) {
    // Reads the whole file as raw bytes, so differences in line endings or non-ASCII bytes show up
    // in comparisons.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// zGetCommaText cuts at every comma and keeps blanks inside fields. With n commas it gives n+1
// fields, so "" gives one empty field and "," gives two.
TEST(CommaText, Splits) {
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    } cases[] = {
        {"IIS1, IIS 1,,", {"IIS1", " IIS 1", "", ""}},
        {"", {""}},
        {",", {"", ""}},
        {"a", {"a"}},
        {" a , b ", {" a ", " b "}},
        {"1,0A,VRAM Check", {"1", "0A", "VRAM Check"}},
    };
    // out starts with a leftover entry to show that each call replaces its contents rather than
    // appending to them.
    std::vector<std::string> out = {"left over"};
    for (const Case& c : cases) {
        zGetCommaText(c.text, out);
        EXPECT_EQ(out, c.fields) << c.text;
    }
}

TEST(ProgramFolder, PathHelpers) {
    std::string out;
    // zGetPathName keeps everything up to and including the last '/', stores it in out and also
    // returns it. A name with no '/' gives "". Dots in folder names play no part.
    EXPECT_EQ(zGetPathName(out, "/opt/zoz/bin/zoz"), "/opt/zoz/bin/");
    EXPECT_EQ(out, "/opt/zoz/bin/");
    EXPECT_EQ(zGetPathName(out, "/zoz"), "/");
    EXPECT_EQ(zGetPathName(out, "zoz"), "");
    EXPECT_EQ(zGetPathName(out, "/a.b/c.d.e"), "/a.b/");

    std::string app;
    // zGetAppPathName returns the same string it stores in its argument: the program folder plus
    // '/'.
    std::string result = zGetAppPathName(app);
    EXPECT_EQ(result, app);
    EXPECT_EQ(result, platform::ProgramFolder() + "/");
}

// Six support files; each case leaves out some of them. Only one warning appears, naming the first
// absent file in the order of `all`. For example, {2, 3} reports the history file, not HELP.pdf.
// Some files are reported under names that differ from their names on disk.
TEST_F(ConfigTest, OnlyTheFirstMissingSupportFileIsReported) {
    const std::vector<std::string> all = {"ZOZ.ini",  "PTESELF.ini",     "PTEHIST.ini",
                                          "HELP.pdf", "libbaseforms.so", "Filecopy.avi"};
    struct Case {
        std::vector<int> missing;
        const char* message;
    } cases[] = {
        {{}, nullptr},
        {{0, 5}, "Could not open [ ZOZ.ini ] file."},
        {{1}, "Could not open [ ZOZSelf.ini ] file."},
        {{2, 3}, "Could not open [ ZOZHist.ini ] file."},
        {{3, 5}, "Could not open [ HELP.pdf ] file."},
        {{4}, "Could not open [ baseforms.dll ] file."},
        {{5}, "Could not open [ Filecopy.avi ] file."},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < all.size(); ++i) {
            // remove_all also deletes a folder of that name, so each case starts from exactly the
            // files it writes.
            fs::remove_all(dir_ / all[i]);
            if (std::find(c.missing.begin(), c.missing.end(), int(i)) == c.missing.end()) {
                Write(all[i], "x");
            }
        }
        messages_.clear();
        // The result is 1 when all six files are present and 0 otherwise.
        EXPECT_EQ(zCheckIniFileExistence(Folder()), c.message ? 0 : 1);
        if (!c.message) {
            EXPECT_TRUE(messages_.empty());
            continue;
        }
        ASSERT_EQ(messages_.size(), 1u) << c.message;
        EXPECT_EQ(messages_[0].kind, platform::MsgKind::Warning);
        EXPECT_EQ(messages_[0].text, c.message);
    }
}

// Names written in mixed case, and HELP.pdf made as a folder rather than a file, still pass the
// check with no message.
TEST_F(ConfigTest, SupportFilesMatchRegardlessOfCaseAndMayBeFolders) {
    for (const char* name :
         {"zoz.INI", "PteSelf.Ini", "ptehist.ini", "libBaseForms.so", "FILECOPY.AVI"}) {
        Write(name, "x");
    }
    fs::create_directory(dir_ / "HELP.pdf");
    EXPECT_EQ(zCheckIniFileExistence(Folder()), 1);
    EXPECT_TRUE(messages_.empty());
}

// A ZOZ.ini that sets only the device leaves every other setting at its default: the application
// name, empty paths, the car-type and condition texts, and no equipment.
TEST_F(ConfigTest, OnlyLonGivesTheDefaults) {
    WriteConfig("[LON]\nDevice_Name=LON2\n");
    tZOZ_CONFIG config;
    auto tables = std::make_unique<Logs::tLOG_CODE_TABLES>();
    EXPECT_EQ(zReadIniFile(config, *tables, Folder()), 1);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(config.strDeviceName, "LON2");
    EXPECT_EQ(config.strAppName, "RX-9 Sign Potable Test Equipment");
    for (const std::string* s :
         {&config.strSelfFile, &config.strHistFile, &config.strSwFile, &config.strOpenFile,
          &config.stTmpFiles.strTmpDir, &config.stTmpFiles.strTmpHstFile,
          &config.stTmpFiles.strTmpSlfFile}) {
        EXPECT_EQ(*s, "");
    }
    EXPECT_EQ(config.strCarType[0], "A Car");
    EXPECT_EQ(config.strCarType[1], "B Car");
    EXPECT_EQ(config.strCondition[0], "Other");
    EXPECT_EQ(config.strCondition[1], "Failure");
    EXPECT_EQ(config.strCondition[2], "Exception");
    EXPECT_EQ(tables->iEqCount, 0);

    // An empty ZOZ.ini: every default, including the device.
    WriteConfig("");
    // The return value is not checked here; only the device default "LON1" matters.
    zReadIniFile(config, *tables, Folder());
    EXPECT_EQ(config.strDeviceName, "LON1");
}

// Section and key names match regardless of case. Blanks around '=' and the value are trimmed, and
// lines end in CR LF. Double or single quotes are removed while the spaces inside them stay. A
// leading "~/" becomes the home folder, but "~" alone and a '~' inside a path stay as written.
TEST_F(ConfigTest, BlanksLetterCaseQuotesAndHomeFolders) {
    WriteConfig(
        "[lon]\r\n"
        "device_name =  LON3  \r\n"
        "[FILES]\r\n"
        "Open_File=~/RX9ZOZ/Software\r\n"
        "Hist_File = /var/zoz/hist \r\n"
        "Self_File=rel/~/self\r\n"
        "Tmp_Dir=\"~/RX9ZOZ/Tmp\"\r\n"
        "Tmp_hst_File=~/RX9ZOZ/Tmp/H.TMP\r\n"
        "Tmp_Slf_File=~/RX9ZOZ/Tmp/S.TMP\r\n"
        "SW_File=~\r\n"
        "[Car_Type_TBL]\r\n"
        "$a=Leading car\r\n"
        "[Condition_TBL]\r\n"
        "CON2='  Exc  '\r\n"
        "[Equipment_TBL]\r\n"
        "1=IIS1,Interior\r\n");
    tZOZ_CONFIG config;
    auto tables = std::make_unique<Logs::tLOG_CODE_TABLES>();
    // count starts at -1 so the test shows that zReadZozIniFile sets it, here to the single
    // Equipment_TBL entry.
    int count = -1;
    EXPECT_EQ(zReadZozIniFile(config, *tables, Folder() + "ZOZ.ini", count), 1);
    // If ExpandHome returns "~/" unchanged, HOME is unset and the path expectations below cannot
    // hold, so the test stops.
    const std::string home = platform::ExpandHome("~/");
    ASSERT_NE(home, "~/") << "HOME must be set";
    EXPECT_EQ(config.strDeviceName, "LON3");
    EXPECT_EQ(config.strOpenFile, home + "RX9ZOZ/Software");
    EXPECT_EQ(config.strHistFile, "/var/zoz/hist");
    EXPECT_EQ(config.strSelfFile, "rel/~/self");
    EXPECT_EQ(config.stTmpFiles.strTmpDir, home + "RX9ZOZ/Tmp");
    EXPECT_EQ(config.stTmpFiles.strTmpHstFile, home + "RX9ZOZ/Tmp/H.TMP");
    EXPECT_EQ(config.stTmpFiles.strTmpSlfFile, home + "RX9ZOZ/Tmp/S.TMP");
    EXPECT_EQ(config.strSwFile, "~");
    EXPECT_EQ(config.strCarType[0], "Leading car");
    EXPECT_EQ(config.strCondition[2], "  Exc  ");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(tables->stEqTbl[0].stEq.strSection, "IIS1");
}

// When any one of the three files is absent, the result is 0 with one warning, and nothing is
// read. This holds even when ZOZ.ini itself is present, so the device name stays empty and no
// equipment is loaded.
TEST_F(ConfigTest, MissingConfigurationFileReadsNothing) {
    struct Case {
        const char* absent;
        const char* message;
    } cases[] = {
        {"ZOZ.ini", "Could not open [ ZOZ.ini ] file."},
        {"PTESELF.ini", "Could not open [ ZOZSelf.ini ] file."},
        {"PTEHIST.ini", "Could not open [ ZOZHist.ini ] file."},
    };
    for (const Case& c : cases) {
        WriteConfig("[LON]\nDevice_Name=LON2\n[Equipment_TBL]\n1=IIS1,A\n");
        fs::remove(dir_ / c.absent);
        messages_.clear();
        tZOZ_CONFIG config;
        auto tables = std::make_unique<Logs::tLOG_CODE_TABLES>();
        EXPECT_EQ(zReadIniFile(config, *tables, Folder()), 0);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].kind, platform::MsgKind::Warning);
        EXPECT_EQ(messages_[0].text, c.message);
        EXPECT_EQ(config.strDeviceName, "");
        EXPECT_EQ(tables->iEqCount, 0);
    }
}

// Kinds 0 to 3 choose open, read, write or close. The text is the verb line, the path, then the
// system description of the error code. Each message is of kind Error.
TEST_F(ConfigTest, FileErrorMessage) {
    struct Case {
        uint32_t kind;
        int err;
        std::string text;
    } cases[] = {
        {0, ENOENT, "Could not open file.\n/data/A.mot\nNo such file or directory"},
        {1, EIO, "Could not read file.\n/data/A.mot\nInput/output error"},
        {2, ENOSPC, "Could not write file.\n/data/A.mot\nNo space left on device"},
        {3, EBADF, "Could not close file.\n/data/A.mot\nBad file descriptor"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        zFileIoErrMessage(c.kind, "/data/A.mot", c.err);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].kind, platform::MsgKind::Error);
        EXPECT_EQ(messages_[0].text, c.text);
    }
    // Without an explicit code the error of the failed call is used.
    messages_.clear();
    // errno is set directly because the two-argument call takes its error code from errno.
    errno = ENOENT;
    zFileIoErrMessage(1, "x");
    EXPECT_EQ(messages_.at(0).text, "Could not read file.\nx\nNo such file or directory");
}

// The copies in the program folder must match the shipped files byte for byte, and the shipped set
// must load: device SIM, every listed path under ~/RX9ZOZ/, and five units with codes 1, 2, 3, 4
// and 7 in table order.
TEST(ShippedConfiguration, FiveUnitsWithTheirTexts) {
    for (const std::string ini : {"ZOZ.ini", "PTEHIST.ini", "PTESELF.ini"}) {
        EXPECT_EQ(ReadAll(platform::ProgramFolder() + "/" + ini),
                  ReadAll(std::string(ZOZ_DIST_DIR) + "/" + ini))
            << ini << " in the program folder differs from the shipped one";
    }
    tZOZ_CONFIG config;
    auto tables = std::make_unique<Logs::tLOG_CODE_TABLES>();
    ASSERT_EQ(zReadIniFile(config, *tables, ZOZ_DIST_DIR), 1);
    EXPECT_EQ(config.strDeviceName, "SIM");
    const std::string home = platform::ExpandHome("~/RX9ZOZ/");
    for (const std::string* s : {&config.strSelfFile, &config.strHistFile, &config.strOpenFile,
                                 &config.stTmpFiles.strTmpDir, &config.stTmpFiles.strTmpHstFile,
                                 &config.stTmpFiles.strTmpSlfFile}) {
        // rfind(home, 0) == 0 checks that the path starts with home.
        EXPECT_EQ(s->rfind(home, 0), 0u) << *s;
    }
    const uint8_t codes[] = {1, 2, 3, 4, 7};
    ASSERT_EQ(tables->iEqCount, 5);
    bool degree = false;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tables->stEqTbl[i].stEq.byEqCode, codes[i]);
        // zFindEquipIndex maps each unit code back to its row in the tables.
        EXPECT_EQ(Logs::zFindEquipIndex(*tables, codes[i]), i);
        const Logs::_tLOG_REC& hist = tables->stHistTbl[i];
        // Each unit's history table must have a text, without a comma, for every ID from 0 through
        // 40.
        for (int id = 0; id <= 40; ++id) {
            EXPECT_FALSE(hist.strDesc[id].empty()) << hist.stEq.strSection << " ID " << id;
            EXPECT_EQ(hist.strDesc[id].find(','), std::string::npos) << hist.strDesc[id];
            degree = degree || hist.strDesc[id].find('\xB0') != std::string::npos;
        }
        const Logs::_tSELF_REC& self = tables->stSelfTbl[i];
        EXPECT_EQ(self.byCount, 3);
        const uint8_t bits[] = {0x01, 0x02, 0x04};
        for (int j = 1; j <= 3; ++j) {
            // Self-test items are read at indices 1 to 3, numbered 1 to 3 with bits 0x01, 0x02 and
            // 0x04.
            EXPECT_EQ(self.stItem[j].byNo, j);
            EXPECT_EQ(self.stItem[j].byBit, bits[j - 1]);
            EXPECT_FALSE(self.stItem[j].strItem.empty());
        }
    }
    EXPECT_TRUE(degree) << "the Windows-1252 degree sign is kept byte for byte";
}
