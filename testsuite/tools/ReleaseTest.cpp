// The release file: what it names, and every problem it has, with its line,
// before any unit is touched.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Release.h"
#include "SetFiles.h"
#include "link/DownloadStore.h"
#include "platform/Profile.h"
#include "software/CrcInfo.h"
#include "software/SoftStore.h"

namespace ctltest {
namespace {

using ZOZ::SoftPart;
using zozctl::Release;
using zozctl::ReleaseProblem;

// Each problem is formatted under the file name r.ini, so every expected text below begins with
// "r.ini", with ":line" only where the problem has a line.
std::vector<std::string> Texts(const std::vector<ReleaseProblem>& problems) {
    std::vector<std::string> out;
    for (const ReleaseProblem& p : problems)
        out.push_back(zozctl::ProblemText("r.ini", p));
    return out;
}

TEST(ReleaseFile, NamesEachPartInTheCarsOrderWithItsKindAndLine) {
    Release r;
    // The text mixes CRLF endings, a leading ; comment line, a lower-case section [eds], a
    // lower-case key, a quoted value and a key with no spaces around "=", all of which must parse
    // cleanly.
    const auto problems =
        zozctl::ParseRelease(platform::ProfileFile::Parse("; release for the RX-9 fleet\r\n"
                                                          "[Release]\r\n"
                                                          "Name = 2026-12 spring\r\n"
                                                          "[eds]\r\n"
                                                          "data = \"1.7\"\r\n"
                                                          "Application=2.4\r\n"
                                                          "[SDS1]\r\n"
                                                          "Data = 2.5\r\n"
                                                          "[IIS2]\r\n"
                                                          "Boot = 1.1\r\n"),
                             r);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(Texts(problems));
    EXPECT_EQ(r.name, "2026-12 spring");
    struct Want {
        int32_t unit;
        SoftPart part;
        int kind;
        const char* version;
        int line;
    };
    const Want want[] = {
        {2, SoftPart::Boot, 2, "1.1", 10},
        {3, SoftPart::Data, 4, "2.5", 8},
        {7, SoftPart::Application, 1, "2.4", 6},
        {7, SoftPart::Data, 5, "1.7", 5},
    };
    // Asserted first so that the indexed loop below cannot read past the parts.
    ASSERT_EQ(r.parts.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(r.parts[i].unit, want[i].unit) << i;
        EXPECT_EQ(r.parts[i].part, want[i].part) << i;
        EXPECT_EQ(r.parts[i].kind, want[i].kind) << i;
        EXPECT_EQ(r.parts[i].version, want[i].version) << i;
        EXPECT_EQ(r.parts[i].line, want[i].line) << i;
    }
}

// Every problem of a file at once, each with its line and reason.
TEST(ReleaseFile, EveryProblemIsListedWithItsLine) {
    struct Case {
        const char* text;
        std::vector<std::string> problems;
    };
    // In the first case, [SDS3] is reported once and its own Data line raises nothing more. The
    // second case shows that keys and section names compare without regard to case: DATA repeats
    // Data, and [iis1] repeats [IIS1]. Each repeat names the spelling it has and the line where
    // the first one stands.
    const Case cases[] = {
        {"[Release]\nName=R\n[SDS3]\nData=2.5\n[EDS]\nApp=2.3\nData=\n",
         {"r.ini:3: unknown section [SDS3]: [Release] or a unit, IIS1, IIS2, SDS1, SDS2 or EDS",
          "r.ini:6: unknown key App in [EDS]: Application, Boot or Data",
          "r.ini:7: Data names no version (leave the line out to leave the part as it is)"}},
        {"[Release]\nName=R\nVersion=3\n[IIS1]\nData=3.0\nDATA=3.1\n[iis1]\nBoot=1.1\n",
         {"r.ini:3: unknown key Version in [Release]: only Name",
          "r.ini:6: DATA is given twice in [IIS1] (first on line 5)",
          "r.ini:7: [iis1] is given twice (first on line 4)"}},
        {"[IIS1]\nApplication=2.3\n", {"r.ini: no [Release] section with the release's Name"}},
        {"[Release]\n[IIS1]\nApplication=2.3\n", {"r.ini:1: [Release] has no Name"}},
        {"[Release]\nName=R\n", {"r.ini: names no part of any unit"}},
        {"[Release]\nName=R\n[SDS2]\nData=../x\nApplication=1.234567\n",
         {"r.ini:4: version ../x: " + ZOZ::zCheckVersionName("../x"),
          "r.ini:5: version 1.234567: " + ZOZ::zCheckVersionName("1.234567")}},
        {"Name=R\n[Release]\nName=R\n[3]\nData=2.5\n[EDS\nData 1.6\n",
         {"r.ini:1: neither a [section] nor a key=value line: Name=R",
          "r.ini:4: unknown section [3]: [Release] or a unit, IIS1, IIS2, SDS1, SDS2 or EDS",
          "r.ini:6: neither a [section] nor a key=value line: [EDS",
          "r.ini:7: neither a [section] nor a key=value line: Data 1.6"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh Release, so parts from one case do not carry over into the next.
        Release r;
        EXPECT_EQ(Texts(zozctl::ParseRelease(platform::ProfileFile::Parse(c.text), r)), c.problems)
            << c.text;
    }
}

TEST(ReleaseFile, AFileThatCannotBeReadIsOneProblem) {
    Release r;
    // Whatever path is read, the problem is formatted under r.ini. /tmp stands for a path that
    // exists but is a folder, which has its own reason.
    EXPECT_EQ(Texts(zozctl::ReadRelease("/nonexistent/release.ini", r)),
              std::vector<std::string>{"r.ini: cannot be read"});
    EXPECT_EQ(Texts(zozctl::ReadRelease("/tmp", r)),
              std::vector<std::string>{"r.ini: is a folder, not a release file"});
}

// The store check reads every named set and lists every set that cannot be
// used, each on the line that names it; a set shared by two units is read once.
TEST(ReleaseFile, StoreCheckListsEverySetThatCannotBeUsed) {
    // The folder is named after the pid so that concurrent runs do not clash, and it is emptied
    // first in case an earlier run left files behind.
    const fs::path root = fs::temp_directory_path() / ("zoz-release-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Seeds 3, 4 and 5 give each set different random content, so their CRCs differ.
    const uint16_t appCrc = MakeAppSet(root / "SIGNAPP/2.3", 3);
    MakeAppSet(root / "SIGNAPP/2.4", 4);
    // Removing the Intel HEX half leaves 2.4 "not whole". A folder at the path of SDS.mot makes
    // 2.5 unreadable as an image.
    fs::remove(root / "SIGNAPP/2.4/ORVA_SN.NRI");          // cut short
    fs::create_directories(root / "SIGNSDS/2.5/SDS.mot");  // a folder where a file belongs
    const uint16_t edsCrc = MakeSdsSet(root / "eds", 5);
    fs::create_directories(root / "SIGNEDS/1.7");
    // An EDS data set is an S-record file like the SDS one, at the same addresses.
    fs::copy_file(root / "eds/SDS.mot", root / "SIGNEDS/1.7/EDS.mot");

    Release r;
    // The release must parse without problems, so every problem below comes from the store check
    // alone.
    ASSERT_TRUE(zozctl::ParseRelease(platform::ProfileFile::Parse("[Release]\nName=R\n"
                                                                  "[IIS1]\nApplication=2.3\n"
                                                                  "Data=3.1\n"
                                                                  "[IIS2]\nApplication=2.3\n"
                                                                  "[SDS1]\nApplication=2.4\n"
                                                                  "Data=2.5\n"
                                                                  "[EDS]\nData=1.7\n"),
                                     r)
                    .empty());
    auto info = std::make_unique<ZOZ::_tCRC_INFO>();
    auto store = std::make_unique<ZOZ::Communication::tSOFT_DOWN_STORE>();
    const auto problems = zozctl::CheckReleaseSets(r, root.string(), *info, *store);
    const std::string s = root.string();
    EXPECT_EQ(
        Texts(problems),
        (std::vector<std::string>{
            "r.ini:5: SIGN IIS Data 3.1 is not in the store (no folder " + s + "/SIGNIIS/3.1)",
            "r.ini:9: SIGN Application 2.4 is not whole: " + s +
                "/SIGNAPP/2.4/ORVA_SN.NRI is missing",
            "r.ini:10: SIGN SDS Data 2.5 cannot be read into an image (This file cannot be "
            "used for SW DOWNLOAD.)",
        }));
    // The six parts are IIS1 application and data, IIS2 application, SDS1 application and data,
    // and EDS data. Indexes 0 and 2 share the 2.3 set, so both carry appCrc.
    ASSERT_EQ(r.parts.size(), 6u);
    EXPECT_EQ(r.parts[0].setCrc, appCrc);  // IIS1 application
    EXPECT_EQ(r.parts[2].setCrc, appCrc);  // IIS2 application
    EXPECT_EQ(r.parts[5].setCrc, edsCrc);
    EXPECT_EQ(r.parts[5].setFolder, s + "/SIGNEDS/1.7");
    // Reached only when every ASSERT passed, since a failed ASSERT returns early and leaves the
    // folder behind.
    fs::remove_all(root);
}

}  // namespace
}  // namespace ctltest

namespace ctltest {
namespace {

// A file that lost its tail still parses into an image (the parsers skip
// what they cannot read): its records tell.
TEST(ReleaseFile, AFileCutShortIsToldByItsRecords) {
    struct Case {
        const char* text;
        bool intelHex;
        std::string reason;
    } cases[] = {
        {"S0030000FC\r\nS20800000001020304ED\r\nS9030000FC\r\n", false, ""},
        {"S20800000001020304ED\n\n  \nS804000000FB\n", false, ""},
        {"S20800000001020304ED\n", false, "no end record after line 1"},
        {"S20800000001020304ED\nS9030000FC\nS20800000001020304ED\n", false,
         "no end record after line 3"},
        {"S20800000001020304ED\nS2080000000102\nS9030000FC\n", false, "line 2 is a damaged record"},
        {"S20800000001020304EC\nS9030000FC\n", false, "line 1 has a wrong checksum"},
        {"S2080000000102G304ED\nS9030000FC\n", false, "line 1 is a damaged record"},
        {":0400000001020304F2\r\n:00000001FF\r\n", true, ""},
        {":0400000001020304F2\r\n", true, "no end record after line 1"},
        {":0400000001020304F2\r\n:040004000102\r\n", true, "line 2 is a damaged record"},
        {":0400000001020304F3\r\n:00000001FF\r\n", true, "line 1 has a wrong checksum"},
        {"", false, "no end record after line 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zozctl::CutShortReason(c.text, c.intelHex), c.reason) << c.text;
}

}  // namespace
}  // namespace ctltest
