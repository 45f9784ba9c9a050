// zozctl's commands in process: the whole command line through zozctl::Main,
// against the simulated sign network, with the streams and the questions
// captured.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "CtlFixture.h"
#include "SetFiles.h"
#include "SmallDisk.h"
#include "link/Units.h"
#include "signsim/SimBackends.h"
#include "software/CrcText.h"

namespace ctltest {
namespace {

// The text tests expect on stderr, and in the JSON "messages", whenever no unit answers an
// exchange.
constexpr const char* kNoResponse =
    "No response. Check communication cable and the equipment connected.";
// The last stdout line after a download, whether it completed, was aborted or was read back.
constexpr const char* kRestart = "Reboot ZOZ-connected Sign System, and restart ZOZ for Sign.";

// ---- usage ----

TEST_F(CtlTest, WrongUsageExitsTwoWithTheReason) {
    // The set folder exists, so cases that name it fail for their own reason and not for a missing
    // folder.
    fs::create_directories(root_ / "set");
    const std::string set = (root_ / "set").string();
    // Each case pairs a command line with a fragment that must appear in stderr. A zero test time
    // is refused here like any other usage error.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"version", "IIS3"}, "no such unit"},
        {{"version", "5"}, "no such unit"},
        {{"version"}, "missing UNIT"},
        {{"version", "IIS1", "IIS2"}, "unexpected argument IIS2"},
        {{"poll", "--bogus"}, "unknown option --bogus"},
        {{"poll", "--kind", "1"}, "unknown option --kind"},
        {{"store", "--kind"}, "--kind needs a value"},
        {{"visual", "IIS1"}, "--time"},
        {{"visual", "IIS1", "--time", "1:2"}, "H:M:S"},
        {{"visual", "IIS1", "--time", "0:60:0"}, "minutes"},
        {{"visual", "IIS1", "--time", "0:0:0"}, "Requesting Test Time is setting up 1 seconds"},
        {{"pattern", "IIS1", ""}, "Text Box is blank."},
        {{"pattern", "IIS1", std::string(218, 'x')}, "longer than 217 bytes"},
        {{"pattern", "IIS1"}, "pattern wants UNIT and TEXT"},
        {{"crc", "IIS1"}, "--type"},
        {{"crc", "IIS1", "--type", "flash"}, "app, boot or data"},
        {{"crc", "--pc", set}, "crc --pc needs --kind N"},
        {{"store", "--kind", "6"}, "no such kind"},
        {{"add", "--kind", "4", set, "--version", "1.2.3.4"}, "longer than 6"},
        {{"add", "--kind", "4", set, "--version", ".."}, "no folder name"},
        {{"add", "--kind", "2", set, "--version", "1"}, "boot"},
        {{"download", "SDS1", "--kind", "3", set}, "is not for SDS1"},
        {{"download", "EDS", "--kind", "1"}, "DIR or --version"},
        {{"verify", "IIS1", set}, "verify needs --kind N"},
        {{"verify", "--kind", "1"}, "verify needs UNIT"},
        {{"verify", "EDS", "--kind", "4", set}, "is not for EDS"},
        {{"verify", "EDS", "--kind", "1", set, "--version", "1.0"}, "unexpected argument"},
        {{"survey", "now"}, "unexpected argument now"},
        {{"update"}, "missing RELEASE"},
        {{"update", "r.ini", "now"}, "unexpected argument now"},
        {{"update", "r.ini", "--kind", "1"}, "unknown option --kind"},
    };
    // Every usage error exits 2 and writes nothing to stdout, so scripts can tell it from the exit
    // codes of exchanges.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = Ctl(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CtlTest, GlobalOptionsMayFollowTheCommandAndWordsAfterDashesStayWords) {
    // "--json" comes after the command name, and "--" ends option parsing. "-hello --yes" is
    // therefore the TEXT: 6 + 1 + 5 = 12 bytes, as the JSON reports.
    Result r = Ctl({"pattern", "--json", "SDS1", "--", "-hello --yes"});
    EXPECT_EQ(r.code, 0) << r.err;
    const json j = r.Json();
    EXPECT_EQ(j["command"], "pattern");
    EXPECT_EQ(j["bytes"], 12);
    // The simulated network keeps the last pattern each node received. Node 3 is the one that
    // answered for SDS1.
    EXPECT_EQ(signsim::LastOpenedNetwork()->Unit(3).lastPattern, "-hello --yes");
}

// The version a survey record gives for one unit's kind, or "" when missing.
std::string SoftwareVersion(const json& j, const std::string& unit, int kind) {
    // The first record of the named unit that has this kind wins. A version that is not a string
    // counts as missing.
    for (const json& u : j["units"])
        if (u["unit"] == unit && u.contains("software"))
            for (const json& s : u["software"])
                if (s["kind"] == kind && s["version"].is_string()) return s["version"];
    return "";
}

// ---- poll and unitid ----

TEST_F(CtlTest, PollAndUnitIdShowEveryUnitWithTheAbsentOneMissing) {
    // In the default scenario SDS2 is the one unit that does not answer.
    Result poll = Ctl({"poll"});
    EXPECT_EQ(poll.code, 0) << poll.err;
    EXPECT_EQ(poll.out, "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 DISCONNECT\nEDS CONNECT\n");
    Result id = Ctl({"unitid"});
    EXPECT_EQ(id.code, 0) << id.err;
    // As the Unit-ID screen: "-----" for the unit that did not answer.
    EXPECT_EQ(id.out, "IIS1 IIS 1\nIIS2 IIS 2\nSDS1 SDS 1\nSDS2 -----\nEDS EDS\n");
    EXPECT_EQ(id.err, "");
}

TEST_F(CtlTest, PollAndUnitIdExitOneWhenNoUnitAnswers) {
    // Scenario writes a named device description. "[all] absent = yes" silences every unit, and
    // the command is pointed at it by the returned name.
    const std::string none = Scenario("none", "[network]\nbit_rate = 0\n[all]\nabsent = yes\n");
    Result poll = Ctl({"poll"}, none);
    EXPECT_EQ(poll.code, 1);
    EXPECT_EQ(poll.out,
              "IIS1 DISCONNECT\nIIS2 DISCONNECT\nSDS1 DISCONNECT\nSDS2 DISCONNECT\nEDS "
              "DISCONNECT\n");
    EXPECT_EQ(poll.err, std::string(kNoResponse) + "\n");
    // In JSON mode the failure is still exit 1. The document repeats it as "exit", "ok" and
    // "messages", and still lists all five units.
    Result id = Ctl({"--json", "unitid"}, none);
    EXPECT_EQ(id.code, 1);
    const json j = id.Json();
    EXPECT_EQ(j["exit"], 1);
    EXPECT_EQ(j["ok"], false);
    ASSERT_EQ(j["units"].size(), 5u);
    for (const json& u : j["units"])
        EXPECT_EQ(u["status"], "-----") << u.dump();
    EXPECT_EQ(j["messages"], json::array({kNoResponse}));
}

// ---- versions, tests, logs ----

TEST_F(CtlTest, VersionRowsAsTheVersionScreenListsThem) {
    // The unit name is matched without regard to case: "iis1" selects IIS1.
    Result soft = Ctl({"version", "iis1"});
    EXPECT_EQ(soft.code, 0) << soft.err;
    EXPECT_EQ(soft.out,
              "PART.NO   VERSION   NOTES\n"
              "ZUNSIGN10xx     2.3       SIGN Application\n"
              "ZUNSIGN10xx     1.1       SIGN Boot\n");
    // A number can name the unit too. "3" gives the same SDS data row, 2.4, that the survey shows
    // for SDS1.
    Result data = Ctl({"version", "3", "--data"});
    EXPECT_EQ(data.code, 0) << data.err;
    EXPECT_EQ(data.out, "PART.NO   VERSION   NOTES\nZUNSIGN10xx     2.4       SIGN SDS Data\n");
}

// A unit whose version answers carry another NODE byte than 6, every time:
// the rows are shown as the version screen shows them, and the exchange is
// over, so the poll that follows at once gets the link.
TEST_F(CtlTest, VersionAnswerWithAnotherNodeByteShowsItsRowsAndFreesTheLink) {
    // Both 4 and 9 differ from 6. The scenario's version_node sets the NODE byte the version
    // answers carry.
    for (int node : {4, 9}) {
        SCOPED_TRACE("NODE " + std::to_string(node));
        const std::string odd =
            Scenario("node" + std::to_string(node),
                     "[network]\nbit_rate = 0\n[all]\nresponse_ms = 0\ncrc_ms = 0\n"
                     "version_node = " +
                         std::to_string(node) + "\n");
        Result soft = Ctl({"version", "IIS1"}, odd);
        EXPECT_EQ(soft.code, 0) << soft.err;
        EXPECT_EQ(soft.out,
                  "PART.NO   VERSION   NOTES\n"
                  "ZUNSIGN10xx     2.3       SIGN Application\n"
                  "ZUNSIGN10xx     1.1       SIGN Boot\n");
        EXPECT_EQ(soft.err, "");
        Result data = Ctl({"--json", "version", "EDS", "--data"}, odd);
        EXPECT_EQ(data.code, 0) << data.err;
        EXPECT_EQ(data.Json()["rows"], json::array({"ZUNSIGN10xx     1.6       SIGN EDS Data"}));

        // A poll right after must find the link free. Here SDS2 answers too, because this scenario
        // does not mark it absent.
        Result poll = Ctl({"poll"}, odd);
        EXPECT_EQ(poll.code, 0) << poll.err;
        EXPECT_EQ(poll.out,
                  "IIS1 CONNECT\nIIS2 CONNECT\nSDS1 CONNECT\nSDS2 CONNECT\nEDS CONNECT\n");

        // The survey asks for the versions and, on the same link at once, the
        // data version and the CRCs of every unit: each of them gets through.
        // The store is empty, so nothing is compared: exit 5.
        Result survey = Ctl({"--json", "survey"}, odd);
        // Five present units with three parts each, and none in the empty store: exit 5, with
        // every part "not in store".
        EXPECT_EQ(survey.code, 5) << survey.err;
        const json j = survey.Json();
        ASSERT_EQ(j["units"].size(), 5u) << survey.out;
        for (const json& u : j["units"]) {
            ASSERT_EQ(u["present"], true) << u.dump();
            ASSERT_EQ(u["software"].size(), 3u) << u.dump();
            for (const json& sw : u["software"]) {
                EXPECT_TRUE(sw["version"].is_string()) << u.dump();
                EXPECT_TRUE(sw["crc"].is_string()) << u.dump();
                EXPECT_EQ(sw["store"], "not in store") << u.dump();
            }
        }
        // Spot checks that rows were filled from the right unit: SDS2's application and EDS's data
        // kind 5.
        EXPECT_EQ(SoftwareVersion(j, "SDS2", 1), "2.2");
        EXPECT_EQ(SoftwareVersion(j, "EDS", 5), "1.6");
    }
}

TEST_F(CtlTest, AbsentUnitExitsOneWithTheMessage) {
    // Two different commands against the absent SDS2, one with the name in lower case. Both end in
    // exit 1 with the no-response text.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"version", "SDS2"}, {"hist", "sds2"}}) {
        Result r = Ctl(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find(kNoResponse), std::string::npos) << r.err;
    }
}

TEST_F(CtlTest, UnknownDeviceExitsThree) {
    for (const char* cmd : {"poll", "survey"}) {
        // A device name that opens nothing gives exit 3, both for a single request and for the
        // survey.
        Result r = Ctl({cmd}, "NO_SUCH_LNI");
        EXPECT_EQ(r.code, 3) << cmd;
        EXPECT_NE(r.err.find("Could not open network interface."), std::string::npos) << r.err;
    }
}

TEST_F(CtlTest, MissingConfigurationFileIsNamed) {
    // Without the configuration file the exit is 4, and stderr names the file. Removing the whole
    // program folder afterwards gives another message, also with exit 4.
    fs::remove(folder_ / "PTEHIST.ini");
    Result r = Ctl({"poll"});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("Could not open [ ZOZHist.ini ] file."), std::string::npos) << r.err;
    fs::remove_all(folder_);
    Result nofolder = Ctl({"poll"});
    EXPECT_EQ(nofolder.code, 4);
    EXPECT_NE(nofolder.err.find("no such program folder"), std::string::npos) << nofolder.err;
}

TEST_F(CtlTest, TestsReachTheUnitAndAreAcknowledged) {
    // "0:1:5" reaches EDS (node 7) as 1 minute, and the unit records the visual test as running
    // until "--stop".
    Result start = Ctl({"visual", "EDS", "--time", "0:1:5"});
    EXPECT_EQ(start.code, 0) << start.err;
    EXPECT_EQ(start.out, "Visual test executed.\n");
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);
    EXPECT_TRUE(net->Unit(7).visualTestRunning);
    EXPECT_EQ(net->Unit(7).visualMinutes, 1);
    Result stop = Ctl({"visual", "EDS", "--stop"});
    EXPECT_EQ(stop.code, 0) << stop.err;
    EXPECT_EQ(stop.out, "Visual test stopped.\n");
    EXPECT_FALSE(net->Unit(7).visualTestRunning);

    // ß has a code in the ANSI code page (0xDF); the arrow has none and becomes '?'.
    Result pattern = Ctl({"pattern", "SDS1", "Großstadt 1 → 2"});
    EXPECT_EQ(pattern.code, 0) << pattern.err;
    EXPECT_EQ(pattern.out, "Send message was completed.\n");
    // Sent in the ANSI code page; a character it lacks becomes '?'.
    EXPECT_EQ(net->Unit(3).lastPattern,
              "Gro\xDF"
              "stadt 1 ? 2");

    // The printed CRC must equal the simulated IIS2 area with selector 0x80, which the survey also
    // shows as IIS2's data.
    Result crc = Ctl({"crc", "IIS2", "--type", "data"});
    EXPECT_EQ(crc.code, 0) << crc.err;
    EXPECT_EQ(crc.out, CrcText(*net->AreaCrc(2, 0x80)) + "\n");

    // The self test prints three records. The last one starts with sequence number 00003, and the
    // unit counts one self test started.
    Result self = Ctl({"selftest", "IIS1", "-o", home_.string()});
    EXPECT_EQ(self.code, 0) << self.err;
    const std::vector<std::string> lines = Lines(self.out);
    ASSERT_EQ(lines.size(), 3u) << self.out;
    EXPECT_NE(lines[0].find("Pass      Flash-ROM Check"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2].rfind("00003", 0), 0u);
    EXPECT_EQ(net->Unit(1).selfTestsStarted, 1);
}

TEST_F(CtlTest, HistoricalLogWrittenWithOutputReadsBackWithView) {
    // With "-o" pointing at a folder, the log is saved there under a generated name starting
    // "LOG_IIS-2_HST_". stderr reports the path written.
    Result hist = Ctl({"hist", "IIS2", "-o", home_.string()});
    ASSERT_EQ(hist.code, 0) << hist.err;
    const std::vector<std::string> lines = Lines(hist.out);
    ASSERT_GE(lines.size(), 28u);
    EXPECT_EQ(lines.front().rfind("00001", 0), 0u);
    fs::path file;
    for (const auto& e : fs::directory_iterator(home_))
        if (e.path().filename().string().rfind("LOG_IIS-2_HST_", 0) == 0) file = e.path();
    ASSERT_FALSE(file.empty()) << hist.err;
    EXPECT_NE(hist.err.find("zozctl: written " + file.string()), std::string::npos);
    // Viewing the saved file must print exactly what the unit's log printed, so the file keeps
    // every record in the same form.
    Result view = Ctl({"view", file.string()});
    EXPECT_EQ(view.code, 0) << view.err;
    EXPECT_EQ(view.out, hist.out);

    // A named file is written under that name (".txt" added), and the JSON
    // carries the same records.
    Result named = Ctl({"--json", "hist", "IIS2", "-o", (root_ / "iis2").string()});
    // "-o" with a path that is not a folder writes that name with ".txt" appended. The JSON gives
    // the records, the printed lines and the file path.
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_TRUE(fs::exists(root_ / "iis2.txt"));
    const json j = named.Json();
    EXPECT_EQ(j["command"], "hist");
    EXPECT_EQ(j["unit"], "IIS2");
    EXPECT_EQ(j["count"], lines.size());
    EXPECT_EQ(j["records"].get<std::vector<std::string>>(), lines);
    EXPECT_EQ(j["lines"].get<std::vector<std::string>>(), lines);
    EXPECT_EQ(j["file"], (root_ / "iis2.txt").string());
    EXPECT_EQ(j["exit"], 0);
    EXPECT_EQ(j["ok"], true);
}

TEST_F(CtlTest, ViewRefusesAFileOfAnotherKind) {
    // A text file without the log's header is refused with exit 4, and both the kind message and
    // the file name appear on stderr.
    std::ofstream(root_ / "notes.txt") << "hello\n";
    Result r = Ctl({"view", (root_ / "notes.txt").string()});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("The kind of file is different !!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
}

// ---- store, add, download ----

TEST_F(CtlTest, AddListsTheVersionAndAsksBeforeReplacing) {
    // The second argument varies the content, so sets made with different numbers have different
    // CRCs (asserted in the verify test). The helper returns the set's CRC.
    MakeSdsSet(root_ / "sds", 3);
    const std::string set = (root_ / "sds").string();
    Result add = Ctl({"add", "--kind", "4", set, "--version", "1.05"});
    EXPECT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out, "Selected software is added a predefined folder.\n");
    // The version is new to the store, so nothing is asked and the set is copied under StoreSet(4,
    // "1.05").
    EXPECT_TRUE(add.asked.empty());
    const fs::path stored = StoreSet(4, "1.05") / "SDS.mot";
    EXPECT_EQ(ReadAll(stored), ReadAll(root_ / "sds/SDS.mot"));
    Result store = Ctl({"store", "--kind", "4"});
    EXPECT_EQ(store.out, "PART.NO   VERSION   NOTES\nZUNSIGN10xx     1.05      SIGN SDS Data\n");

    // Again under the same version: nobody to ask refuses, and so does No.
    std::ofstream(root_ / "sds/SDS.mot", std::ios::app) << "S9030000FC\n";
    // The appended S9 line makes the source differ from the stored copy, so the later checks can
    // tell whether a replace happened. With no answer available, the add is refused with exit 2
    // and stderr points to "--yes".
    Result again = Ctl({"add", "--kind", "4", set, "--version", "1.05"});
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("--yes"), std::string::npos) << again.err;
    // prompt_.answers supplies the replies to questions in order. Here the one question is
    // answered No, and the stored copy stays as it was.
    prompt_.answers = {false};
    Result no = Ctl({"add", "--kind", "4", set, "--version", "1.05"});
    EXPECT_EQ(no.code, 2);
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_NE(no.asked[0].find("already exists"), std::string::npos);
    EXPECT_NE(no.err.find("nothing was done"), std::string::npos) << no.err;
    EXPECT_NE(ReadAll(stored), ReadAll(root_ / "sds/SDS.mot"));
    // Yes replaces even a read-only copy.
    fs::permissions(stored, fs::perms::owner_read);
    prompt_.answers = {true};
    Result yes = Ctl({"add", "--kind", "4", set, "--version", "1.05"});
    EXPECT_EQ(yes.code, 0) << yes.err;
    EXPECT_EQ(ReadAll(stored), ReadAll(root_ / "sds/SDS.mot"));
}

TEST_F(CtlTest, IncompleteSetIsRefusedNamingTheFile) {
    MakeAppSet(root_ / "app", 1);
    // Removing one file of the set must make every command that reads the set exit 4 and name that
    // file by its full path.
    fs::remove(root_ / "app/ORVA_SN.NRI");
    const std::string set = (root_ / "app").string();
    for (std::vector<std::string> args :
         {std::vector<std::string>{"add", "--kind", "1", set, "--version", "1"},
          {"crc", "--pc", "--kind", "1", set},
          {"verify", "IIS1", "--kind", "1", set},
          {"download", "IIS1", "--kind", "1", set, "--yes"}}) {
        Result r = Ctl(args);
        EXPECT_EQ(r.code, 4) << args[0];
        EXPECT_NE(r.err.find("Could not open [ " + set + "/ORVA_SN.NRI ] file."), std::string::npos)
            << r.err;
    }
    // The refused add left no version folder in the store.
    EXPECT_FALSE(fs::exists(StoreSet(1, "1")));
    // A version that is not in the store is also exit 4.
    Result none = Ctl({"download", "IIS1", "--kind", "1", "--version", "9.9", "--yes"});
    EXPECT_EQ(none.code, 4);
    // A set that does not parse gives no CRC at all rather than the last one's.
    MakeAppSet(root_ / "bad", 2);
    const std::vector<uint8_t> past(32, 0x55);
    // The extra S2 record of 32 bytes makes this set fail to parse. The crc command must then
    // print nothing rather than a CRC left over from an earlier set.
    std::ofstream(root_ / "bad/qm37app.mot", std::ios::app)
        << S2(0x3FFFF0, past.data(), 32) << "\r\n";
    Result bad = Ctl({"crc", "--pc", "--kind", "1", (root_ / "bad").string()});
    EXPECT_EQ(bad.code, 4);
    EXPECT_EQ(bad.out, "");
}

TEST_F(CtlTest, DownloadOfADataSetFromAFolderCompletes) {
    const uint16_t crc = MakeSdsSet(root_ / "sds", 11);
    Result dl = Ctl({"download", "SDS1", "--kind", "4", (root_ / "sds").string(), "--yes"});
    EXPECT_EQ(dl.code, 0) << dl.err;
    const std::vector<std::string> lines = Lines(dl.out);
    ASSERT_GE(lines.size(), 4u) << dl.out;
    // Progress lines count the set's bytes from 0 up to 4660, each followed by the current stage's
    // status.
    EXPECT_EQ(lines.front(), "0 / 4660 Bytes  Connecting...");
    for (const char* status : {"ROM Data Connecting...", "ROM Data Downloading...",
                               "Flash ROM Erasing...", "Flash ROM Writing..."})
        EXPECT_NE(dl.out.find(status), std::string::npos) << status;
    EXPECT_NE(dl.out.find("4660 / 4660 Bytes"), std::string::npos) << dl.out;
    EXPECT_EQ(lines[lines.size() - 2], "Download completed.");
    EXPECT_EQ(lines.back(), kRestart);
    // After the download, the simulated SDS1 area with selector 0x60 holds exactly the CRC the set
    // was made with.
    EXPECT_EQ(signsim::LastOpenedNetwork()->AreaCrc(3, 0x60), crc);
}

TEST_F(CtlTest, DownloadAsksFirstAndDoesNothingOnNo) {
    MakeSdsSet(root_ / "sds", 5);
    const std::string set = (root_ / "sds").string();
    // First with no answers queued, then with a No: both exit 2, ask the one question, and never
    // reach "Connecting".
    for (bool terminal : {false, true}) {
        if (terminal) prompt_.answers = {false};
        Result r = Ctl({"download", "SDS1", "--kind", "4", set});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.asked, std::vector<std::string>{"Are you sure you want to download software?"});
        EXPECT_EQ(r.out.find("Connecting"), std::string::npos) << r.out;
    }
}

// Ctrl-C while blocks go out: the abort is sent and the operator told to reboot.
TEST_F(CtlTest, InterruptBeforeTheAbortPointAbortsTheDownload) {
    // response_ms = 5 slows every unit, so the interrupt lands while blocks are still going out.
    const std::string slow = Scenario("slow", "[all]\nresponse_ms = 5\n");
    MakeAppSet(root_ / "app", 9);
    // onOut_ sees the output as it is written. The first "ROM Data Downloading..." raises
    // interrupt_, as Ctrl-C would.
    onOut_ = [this](const std::string& out) {
        if (out.find("ROM Data Downloading...") != std::string::npos) interrupt_ = true;
    };
    Result r = Ctl({"download", "EDS", "--kind", "1", (root_ / "app").string(), "--yes"}, slow);
    EXPECT_EQ(r.code, 1) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Download is Aborted.");
    EXPECT_EQ(lines.back(), kRestart);
    EXPECT_EQ(r.out.find("Download completed."), std::string::npos);
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);
    // The unit received fewer bytes than this bound, so the transfer stopped early rather than
    // finishing behind the abort message.
    EXPECT_LT(net->Unit(7).downloadReceived, 0x28000u);
}

// Ctrl-C past the abort point: said, and the download runs to its end.
TEST_F(CtlTest, InterruptPastTheAbortPointLetsTheDownloadFinish) {
    const uint16_t crc = MakeSdsSet(root_ / "sds", 12);
    bool pressed = false;
    // pressed makes the interrupt fire once, on the line where all 4660 bytes are out. From there
    // the download only says it cannot be aborted.
    onOut_ = [this, &pressed](const std::string& out) {
        if (!pressed && out.find("4660 / 4660 Bytes  ROM Data Downloading...") != std::string::npos)
            interrupt_ = pressed = true;
    };
    Result r = Ctl({"download", "SDS1", "--kind", "4", (root_ / "sds").string(), "--yes"});
    EXPECT_TRUE(pressed);
    EXPECT_EQ(r.code, 0) << r.err;
    // The interrupt is reported on stderr but changes neither the exit code nor the completed
    // result.
    EXPECT_EQ(r.err, "zozctl: past 98 %, the download can no longer be aborted.\n");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Download completed.");
    EXPECT_EQ(signsim::LastOpenedNetwork()->AreaCrc(3, 0x60), crc);
}

// ---- verify ----

TEST_F(CtlTest, VerifyMatchesTheDownloadedSetAndNotAnother) {
    // Seeds 21 and 22 give two different sets. The assert protects the mismatch half of the test
    // from a CRC collision.
    const uint16_t crcA = MakeSdsSet(root_ / "a", 21);
    const uint16_t crcB = MakeSdsSet(root_ / "b", 22);
    ASSERT_NE(crcA, crcB);
    // Set a goes into the store as 2.5, and only that version is downloaded into SDS1.
    ASSERT_EQ(Ctl({"add", "--kind", "4", (root_ / "a").string(), "--version", "2.5"}).code, 0);
    Result dl = Ctl({"download", "SDS1", "--kind", "4", "--version", "2.5", "--yes"});
    ASSERT_EQ(dl.code, 0) << dl.err;

    // Verify by store version reads the board CRC and the stored set's CRC. They match, so it
    // exits 0.
    Result match = Ctl({"verify", "SDS1", "--kind", "4", "--version", "2.5"});
    EXPECT_EQ(match.code, 0) << match.err;
    EXPECT_EQ(match.out,
              "On board: " + CrcText(crcA) + "\nOn PC:    " + CrcText(crcA) + "\nCRC match.\n");
    // Verifying the board against folder b compares with a CRC that was never downloaded: exit 5
    // and "CRC mismatch.".
    Result mismatch = Ctl({"verify", "sds1", "--kind", "4", (root_ / "b").string()});
    EXPECT_EQ(mismatch.code, 5) << mismatch.err;
    EXPECT_EQ(mismatch.out,
              "On board: " + CrcText(crcA) + "\nOn PC:    " + CrcText(crcB) + "\nCRC mismatch.\n");

    // A unit's application as it came is not a set made here.
    const uint16_t app = MakeAppSet(root_ / "app", 23);
    // EDS still holds its own application (area 0x01), so a set made here cannot match it. The
    // JSON gives both CRCs and exit 5.
    Result other = Ctl({"--json", "verify", "EDS", "--kind", "1", (root_ / "app").string()});
    EXPECT_EQ(other.code, 5);
    const json j = other.Json();
    EXPECT_EQ(j["unit"], "EDS");
    EXPECT_EQ(j["kind"], 1);
    EXPECT_EQ(j["pc"], CrcText(app));
    EXPECT_EQ(j["board"], CrcText(*signsim::LastOpenedNetwork()->AreaCrc(7, 0x01)));
    EXPECT_EQ(j["match"], false);
    EXPECT_EQ(j["exit"], 5);
    EXPECT_EQ(j["lines"].back(), "CRC mismatch.");
}

TEST_F(CtlTest, DownloadWithVerifyReadsTheUnitBack) {
    const uint16_t crc = MakeSdsSet(root_ / "sds", 31);
    const std::string set = (root_ / "sds").string();
    // "--verify" adds the board and PC CRC lines and the verdict between "Download completed." and
    // the restart text.
    Result ok = Ctl({"download", "SDS1", "--kind", "4", set, "--yes", "--verify"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    std::vector<std::string> lines = Lines(ok.out);
    ASSERT_GE(lines.size(), 5u) << ok.out;
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"Download completed.", "On board: " + CrcText(crc),
                                        "On PC:    " + CrcText(crc), "CRC match.", kRestart}));

    // A unit that restarts after reporting completion holds its old image:
    // the download alone says "completed", the read-back shows the truth.
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);
    // Reset is triggered on "Download completed.", so the unit goes back to its old image before
    // the read-back and the CRCs differ (exit 5).
    onOut_ = [net](const std::string& out) {
        if (out.find("Download completed.") != std::string::npos) net->Reset();
    };
    Result lost = Ctl({"download", "SDS1", "--kind", "4", set, "--yes", "--verify"});
    EXPECT_EQ(lost.code, 5) << lost.err;
    lines = Lines(lost.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "CRC mismatch.");
    EXPECT_EQ(lines.back(), kRestart);
}

// ---- survey ----

class SurveyTest : public CtlTest {
protected:
    // The record's lines without the dated heading.
    static std::vector<std::string> Body(const std::string& out) {
        // The heading carries the survey's date and time, so its form is checked with a regex and
        // the line is dropped. The rest can then be compared exactly.
        std::vector<std::string> lines = Lines(out);
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            EXPECT_TRUE(std::regex_match(
                lines.front(), std::regex(R"(ZOZ survey \d\d-\d\d-\d{4} \d\d:\d\d:\d\d)")))
                << lines.front();
            lines.erase(lines.begin());
        }
        return lines;
    }
    // Missing software is a test failure. The function-local static none keeps the returned
    // reference valid, so callers can still index it.
    static const json& SoftwareOf(const json& j, const std::string& unit, int kind) {
        for (const json& u : j["units"])
            if (u["unit"] == unit)
                for (const json& s : u["software"])
                    if (s["kind"] == kind) return s;
        static const json none;
        ADD_FAILURE() << unit << " kind " << kind << " missing in " << j.dump();
        return none;
    }
};

TEST_F(SurveyTest, UnitHoldingTheStoredSetMatchesAndTheAbsentOneIsRecorded) {
    // SDS units run data version 2.4: store a set under that version and
    // download it into SDS1 only.
    const uint16_t crc = MakeSdsSet(root_ / "sds", 41);
    // SDS units report data version 2.4. Storing the set under 2.4 lets the survey compare SDS1's
    // data with it.
    ASSERT_EQ(Ctl({"add", "--kind", "4", (root_ / "sds").string(), "--version", "2.4"}).code, 0);
    ASSERT_EQ(Ctl({"download", "SDS1", "--kind", "4", "--version", "2.4", "--yes"}).code, 0);
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);

    Result r = Ctl({"survey"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> body = Body(r.out);
    // The expected CRCs come from the simulated areas: selector 0x01 for application, 0x20 for
    // boot, and 0x80 or 0x40 for IIS or EDS data.
    auto crcOf = [&](int node, uint8_t sel) { return CrcText(*net->AreaCrc(node, sel)); };
    const std::vector<std::string> expected = {
        "IIS1  Unit-ID IIS 1",
        "      SIGN Application  2.3     CRC " + crcOf(1, 0x01) + "  not in store",
        "      SIGN Boot         1.1     CRC " + crcOf(1, 0x20) + "  not in store",
        "      SIGN IIS Data     3.0     CRC " + crcOf(1, 0x80) + "  not in store",
        "IIS2  Unit-ID IIS 2",
        "      SIGN Application  2.3     CRC " + crcOf(2, 0x01) + "  not in store",
        "      SIGN Boot         1.1     CRC " + crcOf(2, 0x20) + "  not in store",
        "      SIGN IIS Data     3.0     CRC " + crcOf(2, 0x80) + "  not in store",
        "SDS1  Unit-ID SDS 1",
        "      SIGN Application  2.3     CRC " + crcOf(3, 0x01) + "  not in store",
        "      SIGN Boot         1.1     CRC " + crcOf(3, 0x20) + "  not in store",
        "      SIGN SDS Data     2.4     CRC " + CrcText(crc) + "  match",
        "SDS2  absent",
        "EDS   Unit-ID EDS",
        "      SIGN Application  1.8     CRC " + crcOf(7, 0x01) + "  not in store",
        "      SIGN Boot         1.1     CRC " + crcOf(7, 0x20) + "  not in store",
        "      SIGN EDS Data     1.6     CRC " + crcOf(7, 0x40) + "  not in store",
        "Parts: 1 matched, 0 differed, 11 not in store.",
        "Every part compared matches the store.",
    };
    EXPECT_EQ(body, expected);

    Result js = Ctl({"survey", "--json"});
    EXPECT_EQ(js.code, 0) << js.err;
    const json j = js.Json();
    EXPECT_EQ(j["command"], "survey");
    EXPECT_EQ(j["verdict"], "Every part compared matches the store.");
    EXPECT_EQ(
        j["parts"],
        json::parse(R"({"matched":1,"differed":0,"notInStore":11,"notRead":0,"unusable":0})"));
    ASSERT_EQ(j["units"].size(), 5u);
    // An absent unit's JSON record has only its name and present false.
    EXPECT_EQ(j["units"][3], json::parse(R"({"unit":"SDS2","present":false})"));
    EXPECT_EQ(j["units"][2]["unitId"], "SDS 1");
    const json& sds = SoftwareOf(j, "SDS1", 4);
    EXPECT_EQ(sds["version"], "2.4");
    EXPECT_EQ(sds["crc"], CrcText(crc));
    EXPECT_EQ(sds["storeCrc"], CrcText(crc));
    EXPECT_EQ(sds["store"], "match");
    EXPECT_EQ(SoftwareOf(j, "EDS", 5)["store"], "not in store");
    // The same record as the text, heading first.
    const auto jsonLines = j["lines"].get<std::vector<std::string>>();
    // The JSON "lines" hold the heading followed by the same body as the text output.
    ASSERT_EQ(jsonLines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(jsonLines.begin() + 1, jsonLines.end()), expected);
    EXPECT_EQ(jsonLines.front(),
              "ZOZ survey " + j["date"].get<std::string>() + " " + j["time"].get<std::string>());
}

TEST_F(SurveyTest, SoftwareThatDiffersFromTheStoreIsAMismatch) {
    // Application 2.3 as the store holds it is not what IIS1, IIS2 and SDS1
    // came with. SDS1 gets the store's data 2.4 and matches in that only.
    const uint16_t crc = MakeAppSet(root_ / "app", 51);
    // Application 2.3 from set 51 goes into the store. The units report 2.3 but carry other
    // images, so each of them is a mismatch.
    ASSERT_EQ(Ctl({"add", "--kind", "1", (root_ / "app").string(), "--version", "2.3"}).code, 0);
    const uint16_t sdsCrc = MakeSdsSet(root_ / "sds", 52);
    ASSERT_EQ(Ctl({"add", "--kind", "4", (root_ / "sds").string(), "--version", "2.4"}).code, 0);
    ASSERT_EQ(Ctl({"download", "SDS1", "--kind", "4", "--version", "2.4", "--yes"}).code, 0);

    Result r = Ctl({"survey", "-o", home_.string()});
    EXPECT_EQ(r.code, 5) << r.err;
    const std::vector<std::string> body = Body(r.out);
    // 19 lines: four present units with a Unit-ID row and three part rows (16), SDS2's absent row,
    // the parts count and the verdict.
    ASSERT_EQ(body.size(), 19u) << r.out;
    // The row prefix is 36 characters and the CRC 4 more, so substr(40) is the store status.
    EXPECT_EQ(body[1].substr(0, 36), "      SIGN Application  2.3     CRC ");
    EXPECT_EQ(body[1].substr(40), "  mismatch");
    EXPECT_EQ(body[5].substr(40), "  mismatch");
    EXPECT_EQ(body[9].substr(40), "  mismatch");
    EXPECT_EQ(body[11], "      SIGN SDS Data     2.4     CRC " + CrcText(sdsCrc) + "  match");
    EXPECT_EQ(body[14].substr(40), "  not in store");  // EDS runs application 1.8
    // 1 matched (SDS1 data), 3 differed (IIS1, IIS2 and SDS1 application), and the remaining 8 of
    // the 12 parts are not in store.
    EXPECT_EQ(body[body.size() - 2], "Parts: 1 matched, 3 differed, 8 not in store.");
    EXPECT_EQ(body.back(),
              "Do not match the store: IIS1 (application mismatch), IIS2 (application mismatch), "
              "SDS1 (application mismatch).");

    // The record is also written, named like the log files, with the same lines.
    fs::path file;
    // A folder given to "-o" gets a file named like the log files, with the survey's date and
    // time.
    for (const auto& e : fs::directory_iterator(home_))
        if (std::regex_match(e.path().filename().string(),
                             std::regex(R"(LOG_CAR_SURVEY_\d\d-\d\d-\d{4}_\d\d-\d\d-\d\d\.TXT)")))
            file = e.path();
    ASSERT_FALSE(file.empty()) << r.err;
    EXPECT_NE(r.err.find("zozctl: written " + file.string()), std::string::npos) << r.err;
    std::string expected;
    // The file holds every printed line, heading included, each ending in CRLF.
    for (const std::string& line : Lines(r.out))
        expected += line + "\r\n";
    EXPECT_EQ(ReadAll(file), expected);

    // "-o" with a plain path writes that path plus ".txt", even when the survey exits 5.
    Result js = Ctl({"--json", "survey", "-o", (root_ / "asfound").string()});
    EXPECT_EQ(js.code, 5);
    const json j = js.Json();
    EXPECT_EQ(j["exit"], 5);
    EXPECT_EQ(SoftwareOf(j, "SDS1", 4)["store"], "match");
    EXPECT_EQ(SoftwareOf(j, "IIS2", 1)["store"], "mismatch");
    // IIS2 reports its own CRC, and storeCrc is the stored set's. The mismatch comes from
    // comparing the two.
    EXPECT_NE(SoftwareOf(j, "IIS2", 1)["crc"], CrcText(crc));
    EXPECT_EQ(SoftwareOf(j, "IIS2", 1)["storeCrc"], CrcText(crc));
    EXPECT_EQ(SoftwareOf(j, "EDS", 1)["version"], "1.8");
    EXPECT_EQ(SoftwareOf(j, "EDS", 1)["store"], "not in store");
    EXPECT_EQ(j["file"], (root_ / "asfound.txt").string());
    EXPECT_TRUE(fs::exists(root_ / "asfound.txt"));
}

TEST_F(SurveyTest, NoUnitAnsweringExitsOne) {
    const std::string none = Scenario("none", "[network]\nbit_rate = 0\n[all]\nabsent = yes\n");
    Result r = Ctl({"survey"}, none);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Body(r.out),
              (std::vector<std::string>{"IIS1  absent", "IIS2  absent", "SDS1  absent",
                                        "SDS2  absent", "EDS   absent", "No unit answered."}));
    EXPECT_NE(r.err.find(kNoResponse), std::string::npos) << r.err;
}

// A record that cannot be written whole on a full disk leaves the one saved
// there before as it was, and nothing half-written beside it.
TEST_F(SurveyTest, ARecordThatDoesNotFitKeepsTheOneSavedBefore) {
    // A 16 KB tmpfs for a real full disk. Without root, or if the mount fails, the test is skipped
    // with the reason.
    testsupport::SmallDisk disk(root_ / "disk", 16);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const fs::path record = disk.Folder() / "car.txt";
    std::ofstream(record) << "the record of yesterday\n";
    {
        // Up to 64 KB in 1 KB blocks, flushed each time and stopped once the stream fails. 64 KB
        // exceeds the 16 KB, so the disk ends up full.
        std::ofstream fill(disk.Folder() / "fill", std::ios::binary);
        const std::string block(1024, 'x');
        for (int i = 0; i < 64 && fill; ++i)
            fill << block << std::flush;
    }
    Result r = Ctl({"survey", "-o", record.string()});
    // Nothing was compared: that verdict stands before the file's failure.
    EXPECT_EQ(r.code, 5) << r.err;
    // The write failure goes to stderr with the path. There is no "written" line, and the old
    // record keeps its contents.
    EXPECT_NE(r.err.find("Could not write file.\n" + record.string() + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(record), "the record of yesterday\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(disk.Folder()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two files put there beforehand remain: the failed write left no partial file beside
    // them.
    EXPECT_EQ(names, (std::vector<std::string>{"car.txt", "fill"}));
}

// A part whose version has no set in the store is not compared, and a
// survey that compared nothing is no match: the counts say so and it exits 5.
TEST_F(SurveyTest, NothingComparedIsNoMatch) {
    // With an empty store none of the 12 parts is compared. That is exit 5 with a verdict of its
    // own, not a match.
    Result r = Ctl({"survey"});
    EXPECT_EQ(r.code, 5) << r.err;
    const std::vector<std::string> body = Body(r.out);
    ASSERT_EQ(body.size(), 19u) << r.out;
    // Only part rows start with "      SIGN". Unit-ID and summary lines are skipped.
    for (const std::string& line : body)
        if (line.rfind("      SIGN", 0) == 0) {
            EXPECT_EQ(line.substr(40), "  not in store") << line;
        }
    EXPECT_EQ(body[body.size() - 2], "Parts: 0 matched, 0 differed, 12 not in store.");
    EXPECT_EQ(body.back(), "Nothing compared: no part's version is in the store.");

    Result js = Ctl({"--json", "survey"});
    EXPECT_EQ(js.code, 5);
    const json j = js.Json();
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["parts"]["matched"], 0);
    EXPECT_EQ(j["parts"]["notInStore"], 12);
    EXPECT_EQ(j["verdict"], "Nothing compared: no part's version is in the store.");
}

// A unit that falls silent in the middle of its survey gets one failed
// exchange (the request and its resend) and nothing more: its remaining parts
// are "not read" at once, and the other units are surveyed as usual.
TEST_F(SurveyTest, AUnitThatFallsSilentIsAskedNothingMore) {
    // Shortened link timeouts keep the silent unit's one failed exchange short.
    linkTimeouts_ = ZOZ::Communication::tLINK_TIMEOUTS{4000, 300, 300};
    // servedRequests is how many requests IIS2 answers before it goes silent. iis2 holds its four
    // expected rows.
    struct Case {
        int servedRequests;  // before IIS2 falls silent
        std::vector<std::string> iis2;
    } cases[] = {
        {1,
         {"IIS2  Unit-ID -----", "      SIGN Application  -       CRC ----  not read",
          "      SIGN Boot         -       CRC ----  not read",
          "      SIGN IIS Data     -       CRC ----  not read"}},
        {4,
         {"IIS2  Unit-ID IIS 2", "      SIGN Application  2.3     CRC ----  not read",
          "      SIGN Boot         1.1     CRC ----  not read",
          "      SIGN IIS Data     3.0     CRC ----  not read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.servedRequests);
        const std::string device = Scenario("silent" + std::to_string(c.servedRequests),
                                            std::string(kScenario) + "[IIS2]\nsilent_after = " +
                                                std::to_string(c.servedRequests) + "\n");
        Result r = Ctl({"survey"}, device);
        EXPECT_EQ(r.code, 1) << r.err;
        auto net = signsim::LastOpenedNetwork();
        ASSERT_TRUE(net);
        // IIS2 got exactly the answered requests plus one unanswered request and its resend, and
        // nothing afterwards.
        EXPECT_EQ(net->Unit(2).requests, c.servedRequests);
        EXPECT_EQ(net->Unit(2).unheardRequests, 2) << "one failed exchange";
        const std::vector<std::string> body = Body(r.out);
        ASSERT_EQ(body.size(), 19u) << r.out;
        // IIS1 takes body rows 0 to 3, so rows 4 to 7 belong to IIS2.
        EXPECT_EQ(std::vector<std::string>(body.begin() + 4, body.begin() + 8), c.iis2);
        EXPECT_EQ(body[9].substr(0, 36), "      SIGN Application  2.3     CRC ") << "SDS1 is read";
        // IIS2's 3 parts are "not read". The other 9 of the 12 are not in store, because the store
        // is empty.
        EXPECT_EQ(body[body.size() - 2],
                  "Parts: 0 matched, 0 differed, 9 not in store, 3 not read.");
        // One "No response." for the one failed exchange.
        EXPECT_EQ(r.err, std::string(kNoResponse) + "\n");
    }
}

// Every answer of SDS1 held back past the resend, so each one lands in the
// next request's wait: every row shows the unit's own CRC of that part, and
// only the set the unit really holds matches.
TEST_F(SurveyTest, HeldAnswersNeverGiveAnotherPartsCrc) {
    const uint16_t crc = MakeSdsSet(root_ / "sds", 43);
    ASSERT_EQ(Ctl({"add", "--kind", "4", (root_ / "sds").string(), "--version", "2.4"}).code, 0);
    ASSERT_EQ(Ctl({"download", "SDS1", "--kind", "4", "--version", "2.4", "--yes"}).code, 0);
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);
    // Each SDS1 answer is delayed by 700 ms. The test's comment says holdCount -1 applies this to
    // every answer.
    net->UpdateFaults(3, [](signsim::Faults& f) {
        f.holdMs = 700;
        f.holdCount = -1;
    });
    // 300 ms answer waits: the request is written again at 600 ms, and its
    // held answer arrives at 700 ms, the resend's in the next request's wait.
    linkTimeouts_ = ZOZ::Communication::tLINK_TIMEOUTS{4000, 300, 300};
    Result r = Ctl({"--json", "survey"});
    // Clears SDS1's faults once the survey has run, so the network's later state is not skewed by
    // them.
    net->UpdateFaults(3, [](signsim::Faults& f) { f = signsim::Faults{}; });
    EXPECT_EQ(r.code, 0) << r.err;
    const json j = r.Json();
    int matches = 0;
    for (const json& u : j["units"]) {
        if (u["present"] != true) continue;
        // The node number comes from the unit table by name, and the selector from node and part.
        // Each row is then checked against the unit's own area CRC.
        const int node = ZOZ::Communication::zUnitByName(u["unit"].get<std::string>())->cnct;
        for (const json& sw : u["software"]) {
            const int kind = sw["kind"];
            // Kind 1 is the application, kind 2 the boot, and any other kind the data part.
            const auto part = kind == 1   ? ZOZ::SoftPart::Application
                              : kind == 2 ? ZOZ::SoftPart::Boot
                                          : ZOZ::SoftPart::Data;
            const uint8_t selector = ZOZ::zCrcSelector(node, part);
            ASSERT_TRUE(sw["crc"].is_string()) << u.dump();
            EXPECT_EQ(sw["crc"], CrcText(*net->AreaCrc(node, selector))) << u.dump();
            matches += sw["store"] == "match" ? 1 : 0;
        }
    }
    // Exactly one row matches: SDS1's data, the set downloaded before the faults were set.
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(SoftwareOf(j, "SDS1", 4)["crc"], CrcText(crc));
    EXPECT_EQ(SoftwareOf(j, "SDS1", 4)["store"], "match");
}

// Every connect answer arrives after its exchange has given up, so in the
// next unit's wait: nobody answered within an exchange, and poll exits 1.
TEST_F(CtlTest, PollWithEveryAnswerLateExitsOne) {
    // hold_ms = 1000 delays every connect answer beyond the shortened waits, so each answer lands
    // after its exchange has given up.
    const std::string late =
        Scenario("late", "[network]\nbit_rate = 0\n[all]\nresponse_ms = 0\nhold_ms = 1000\n");
    linkTimeouts_ = ZOZ::Communication::tLINK_TIMEOUTS{4000, 300, 150};
    Result poll = Ctl({"poll"}, late);
    EXPECT_EQ(poll.code, 1);
    EXPECT_EQ(poll.out,
              "IIS1 DISCONNECT\nIIS2 DISCONNECT\nSDS1 DISCONNECT\nSDS2 DISCONNECT\nEDS "
              "DISCONNECT\n");
    EXPECT_NE(poll.err.find(kNoResponse), std::string::npos) << poll.err;
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);
    // Unit 1 answered both the request and its resend, and both answers came too late to count.
    EXPECT_EQ(net->Unit(1).answers, 2) << "the unit did answer, late, both times";
}

// Block 1 of the log sent twice: the saved file holds each of the unit's
// records once, and its header counts exactly those.
TEST_F(CtlTest, LogWithBlockOneSentTwiceHoldsEachRecordOnce) {
    // IIS1 holds 30 log records, and the scenario repeats the first block of the log.
    const std::string device = Scenario(
        "repeat", std::string(kScenario) + "[IIS1]\nhistory_count = 30\nrepeat_first_block = 1\n");
    Result hist = Ctl({"hist", "IIS1", "-o", (root_ / "iis1").string()}, device);
    ASSERT_EQ(hist.code, 0) << hist.err;
    auto net = signsim::LastOpenedNetwork();
    ASSERT_TRUE(net);
    // The 30 records come in three blocks, and the first is sent twice, so four frames went out.
    EXPECT_EQ(net->Unit(1).historyFramesSent, 4) << "three blocks, the first twice";
    const std::vector<std::string> lines = Lines(hist.out);
    ASSERT_EQ(lines.size(), 30u) << hist.out;
    // The printed sequence numbers run 00001 to 00030 without repeats, so the repeated block added
    // nothing.
    for (size_t i = 0; i < lines.size(); ++i) {
        char seq[32];
        std::snprintf(seq, sizeof seq, "%05zu", i + 1);
        EXPECT_EQ(lines[i].rfind(seq, 0), 0u) << lines[i];
    }
    const std::vector<std::string> file = Lines(ReadAll(root_ / "iis1.txt"));
    // The saved file is a header counting 30 records ("HST,30,") and then 30 lines, each starting
    // "IIS-1," and its sequence number.
    ASSERT_EQ(file.size(), 31u);
    EXPECT_EQ(file[0].rfind("HST,30,", 0), 0u) << file[0];
    for (size_t i = 1; i < file.size(); ++i) {
        char seq[40];
        std::snprintf(seq, sizeof seq, "IIS-1,%05zu,", i);
        EXPECT_EQ(file[i].rfind(seq, 0), 0u) << file[i];
    }
}

// zozctl's own bound on a result of the link, shortened here below the
// unit's delay: when it passes, the request is abandoned and that is said.
TEST_F(CtlTest, OwnAnswerBoundSaysSoWhenItPasses) {
    // 20 × 25000 = 500000 ms, so the real bound must exceed that wait for the download's last
    // block.
    static_assert(zozctl::kAnswerBoundMs > 20 * 25000, "above the download's last-block wait");
    const std::string slow = Scenario("slow", std::string(kScenario) + "[EDS]\ndelay_ms = 400\n");
    // The test shortens the bound to 100 ms, below EDS's 400 ms delay_ms. The log request is
    // abandoned with exit 1 and the two stderr lines below.
    answerBoundMs_ = 100;
    Result r = Ctl({"hist", "EDS"}, slow);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "zozctl: no result from the link within 1 s, longer than any exchange may take; "
              "the request was abandoned.\n" +
                  std::string(kNoResponse) + "\n");
}

}  // namespace
}  // namespace ctltest
