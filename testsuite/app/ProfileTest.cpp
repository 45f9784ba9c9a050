/*
 * Tests for the profile reader: GetPrivateProfileStringA for single values and key-name lists, and
 * ProfileFile for parsing. kSample covers comments, keys before any section, lines without '=',
 * trimming, quotes, duplicate keys and a repeated section. Each test writes its file into a fresh
 * temporary folder that the fixture deletes afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Profile.h"

using platform::GetPrivateProfileStringA;
using platform::kProfileBufSize;
using platform::ProfileFile;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zozini.XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
    }
    ~ProfileTest() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& text) {
        std::string path = (dir_ / "test.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The buffer has one spare byte and is filled with 'X' so the test can check that a
    // terminating zero sits right after the n returned characters.
    std::string Get(const std::string& file, const char* section, const char* key,
                    const char* def = "DEF", uint32_t size = kProfileBufSize) {
        std::vector<char> buf(size + 1, 'X');
        uint32_t n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file.c_str());
        EXPECT_EQ(buf[n], '\0');
        return std::string(buf.data(), n);
    }
    // The key-name list as returned, zero bytes included.
    std::string List(const std::string& file, const char* section, uint32_t size) {
        std::vector<char> buf(size, 'X');
        uint32_t n = GetPrivateProfileStringA(section, nullptr, "", buf.data(), size, file.c_str());
        // A cut list fills the buffer; a whole one ends in its closing zero byte.
        return std::string(buf.data(), n == size - 2 ? size : n + 1);
    }

    std::filesystem::path dir_;
};

// Lookups match names regardless of case, and the first "Dup" wins over "dup". Keys of the second
// [LON] section are never found. Mismatched or lone quotes are kept as written.
const char* const kSample =
    "; comment = not a key\n"
    "stray=before any section\n"
    "[LON]\n"
    "Device_Name =   LON3   \n"
    "junk line\n"
    "\tQuoted = \"  spaced  \"\n"
    "Single='x'\n"
    "Mixed=\"x'\n"
    "Lone=\"\n"
    "Equals=a=b\n"
    "Empty=\n"
    "Dup=first\n"
    "dup=second\n"
    "  [ files ]  \n"
    "Tmp_Dir=/tmp/zoz\n"
    "=no name\n"
    "[LON]\n"
    "Later=ignored section repeat\n";

}  // namespace

TEST_F(ProfileTest, ValuesWithLfAndCrLf) {
    // The same sample with CR LF endings must give the same values, so a CR must never remain at
    // the end of a value.
    std::string crlf;
    for (char c : std::string(kSample))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {std::string(kSample), crlf}) {
        const std::string f = Write(text);
        struct Case {
            const char* section;
            const char* key;
            const char* expected;
        } cases[] = {
            {"LON", "Device_Name", "LON3"},  {"lon", "DEVICE_NAME", "LON3"},
            {"LON", "Quoted", "  spaced  "}, {"LON", "Single", "x"},
            {"LON", "Mixed", "\"x'"},        {"LON", "Lone", "\""},
            {"LON", "Equals", "a=b"},        {"LON", "Empty", ""},
            {"LON", "Dup", "first"},         {"Files", "tmp_dir", "/tmp/zoz"},
            {"LON", "Missing", "DEF"},       {"NoSection", "Device_Name", "DEF"},
            {"LON", "stray", "DEF"},         {"LON", "Later", "DEF"},
            {"LON", "junk line", "DEF"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(Get(f, c.section, c.key), c.expected) << c.section << "/" << c.key;
        }
    }
    // A missing file gives the default, and a null default acts as "".
    EXPECT_EQ(Get((dir_ / "absent.ini").string(), "LON", "Device_Name", "LON1"), "LON1");
    EXPECT_EQ(Get(Write(kSample), "LON", "Device_Name", nullptr, kProfileBufSize), "LON3");
    EXPECT_EQ(Get(Write(kSample), "LON", "Missing", nullptr, kProfileBufSize), "");
}

// Values are cut to the buffer size minus one for the terminating zero. For example, size 4 gives
// "abc". The default is cut the same way: "defaultvalue" with size 5 gives "defa".
// ProfileFile::Value also stops at 4095 characters.
TEST_F(ProfileTest, LongValuesAreCutToTheBuffer) {
    const std::string f = Write("[S]\nK=" + std::string(5000, 'v') + "\nShort=abcdef\n");
    EXPECT_EQ(Get(f, "S", "K"), std::string(4095, 'v'));
    EXPECT_EQ(Get(f, "S", "Short", "", 4), "abc");
    EXPECT_EQ(Get(f, "S", "Absent", "defaultvalue", 5), "defa");
    ProfileFile p = *ProfileFile::Load(f);
    EXPECT_EQ(p.Value("S", "K", "").size(), 4095u);
}

TEST_F(ProfileTest, KeyListInFileOrderCutToTheBuffer) {
    const std::string f = Write(kSample);
    using namespace std::string_literals;
    // Key names come back in file order, each ending in a zero byte, with one more zero at the end
    // of the list. Both "Dup" and "dup" appear.
    EXPECT_EQ(List(f, "lon", 100),
              "Device_Name\0Quoted\0Single\0Mixed\0Lone\0Equals\0Empty\0Dup\0dup\0\0"s);
    EXPECT_EQ(List(f, "Absent", 10), "\0"s);
    // Too long: the last name is cut and the list ends in two zero bytes.
    EXPECT_EQ(List(f, "LON", 16), "Device_Name\0Qu\0\0"s);

    ProfileFile p = *ProfileFile::Load(f);
    EXPECT_EQ(p.KeyNames("LON"),
              (std::vector<std::string>{"Device_Name", "Quoted", "Single", "Mixed", "Lone",
                                        "Equals", "Empty", "Dup", "dup"}));
}

TEST_F(ProfileTest, KeyNamesBeyondTheListBufferAreDropped) {
    // 600 names of 7 characters take 4800 bytes: 511 fit whole, the 512th is cut.
    std::string text = "[S]\n";
    char name[16];
    for (int k = 0; k < 600; ++k) {
        std::snprintf(name, sizeof name, "Key%04d", k);
        text += std::string(name) + "=" + std::to_string(k) + "\n";
    }
    ProfileFile p = ProfileFile::Parse(text);
    std::vector<std::string> names = p.KeyNames("S");
    ASSERT_EQ(names.size(), 511u);
    EXPECT_EQ(names.back(), "Key0510");
    // Values of the names kept in the list can still be read.
    EXPECT_EQ(p.Value("S", names.back(), ""), "510");
}
