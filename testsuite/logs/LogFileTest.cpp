/*
 * Exercises saving log stores to text files, reading such files back as display lines, and the
 * save and open dialogs around them. A fixture fixes the clock, makes a temporary folder and code
 * tables, and on request decodes a three-entry historical frame or a self-test answer into a fresh
 * store. The tests compare saved files byte for byte, check that a saved file reads back as the
 * store's own lines without changing the store, run a table of file shapes through the viewer, and
 * check that open and write failures each produce one error message. Dialog hooks stand in for the
 * user in SaveLogAs and OpenLogFile.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "AsUser.h"
#include "LogTestSupport.h"
#include "logs/HistoricalLogData.h"
#include "logs/LogFileDialog.h"
#include "logs/SelfTestLogData.h"
#include "platform/Paths.h"

using namespace ZOZ::Logs;
using logtest::Decode;
using logtest::HistFrame;
using logtest::MessageRecorder;
using logtest::ReadAll;
using logtest::TempDir;

namespace {

// Members are built in declaration order, so clock_ is fixed before any store exists and is
// restored last.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Five units with descriptions only for IDs 0 to 4, so entry ID 40 in Hist() has none and
        // is saved as "No Reference (ID:40)".
        tables_ = logtest::MakeTables(5);
        tables_->stHistTbl[0].strDesc[1] = "Supply low";
        // The literal is split so that C is not taken as a further hex digit of \xB0; the saved
        // file shows this byte as UTF-8 C2 B0.
        tables_->stHistTbl[0].strDesc[2] =
            "70 \xB0"
            "C reached";
    }

    // Three IIS-1 entries, decoded at 2024-03-15 10:05:09.
    HistoricalLogData& Hist() {
        // Each call replaces the previous store, so a test always starts from exactly these three
        // entries.
        hist_ = std::make_unique<HistoricalLogData>(*tables_);
        // Fields are year, month, day, hour, minute, second, condition and ID; conditions 1, 2 and
        // 0 are saved as Failure, Exception and blanks.
        Decode(*hist_, HistFrame(1, {{2024, 3, 14, 22, 41, 7, 1, 1},
                                     {2024, 3, 14, 22, 42, 0, 2, 2},
                                     {2024, 3, 14, 23, 0, 59, 0, 40}}));
        return *hist_;
    }

    SelfTestLogData& Self() {
        self_ = std::make_unique<SelfTestLogData>(LogType::SelfTestDownload);
        // Every byte after the first is zero except the two set below.
        uint8_t answer[25] = {0x12};
        answer[17] = 1;
        answer[18] = 5;
        // 6 + 25 = 31 bytes are passed.
        self_->SetLogs(answer, 6 + sizeof answer);  // frame length less 2, as the screens pass it
        return *self_;
    }

    logtest::FixedClock clock_;
    TempDir dir_;
    std::unique_ptr<tLOG_CODE_TABLES> tables_;
    std::unique_ptr<HistoricalLogData> hist_;
    std::unique_ptr<SelfTestLogData> self_;
};

}  // namespace

TEST_F(LogFileTest, SavedFilesAreByteExact) {
    HistoricalLogData& hist = Hist();
    // The historical header writes the time with dashes, the self-test header with colons; both
    // file names use dashes.
    EXPECT_EQ(hist.MakeHeader(), "HST,3,03-15-2024,10-05-09,IIS-1");
    EXPECT_EQ(hist.GetSaveFileNameA(), "LOG_IIS-1_HST_03-15-2024_10-05-09.TXT");
    ASSERT_TRUE(hist.SaveLogs(dir_.File("h.txt")));
    EXPECT_EQ(ReadAll(dir_.File("h.txt")),
              "HST,3,03-15-2024,10-05-09,IIS-1\r\n"
              "IIS-1,00001,03-14-2024,22:41:07,Supply low, Failure \r\n"
              "IIS-1,00002,03-14-2024,22:42:00,70 \xC2\xB0"
              "C reached,Exception\r\n"
              "IIS-1,00003,03-14-2024,23:00:59,No Reference (ID:40),         \r\n");

    SelfTestLogData& self = Self();
    EXPECT_EQ(self.MakeHeader(), "SLF,3,03-15-2024,10:05:09");
    EXPECT_EQ(self.GetSaveFileNameA(), "LOG_IIS-1_SLF_03-15-2024_10-05-09.TXT");
    ASSERT_TRUE(self.SaveLogs(dir_.File("s.txt")));
    EXPECT_EQ(ReadAll(dir_.File("s.txt")),
              "SLF,3,03-15-2024,10:05:09\r\n"
              "IIS-1,00001,03-15-2024,10:05:09,Flash-ROM Check, Failure \r\n"
              "IIS-1,00002,03-15-2024,10:05:09,Battery Backup SRAM Check,   Pass  \r\n"
              "IIS-1,00003,03-15-2024,10:05:09,VRAM Check, Failure \r\n");
}

TEST_F(LogFileTest, SavedFileReadsBackAsTheSameLines) {
    HistoricalLogData& hist = Hist();
    const std::string file = dir_.File("h.txt");
    // The file first holds longer old text, so the equal read-back below shows that saving
    // replaces the whole file and leaves no old tail.
    ASSERT_TRUE(
        hist.SaveLogs(dir_.Write("h.txt", "old contents that are longer than the new ones")));
    LogReadResult back = hist.GetLogs(file, 0);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.lines, hist.GetLogs());
    // The count stays at 3 although the file has just been read.
    EXPECT_EQ(hist.LogCount(), 3);  // reading leaves the store alone

    SelfTestLogData& self = Self();
    ASSERT_TRUE(self.SaveLogs(dir_.File("s.txt")));
    // A historical store with no entries still reads a self-test file and stays empty.
    HistoricalLogData viewer(*tables_);
    LogReadResult selfBack = viewer.GetLogs(dir_.File("s.txt"), 0);
    ASSERT_TRUE(selfBack.ok) << selfBack.error;
    EXPECT_EQ(selfBack.lines, self.GetLogs());
    EXPECT_EQ(viewer.LogCount(), 0);
}

TEST_F(LogFileTest, ViewerAcceptsAndRejects) {
    const std::string rec = "IIS-1,00001,03-14-2024,22:41:07,Text, Failure ";
    std::string hundred, hundredOne;
    for (int i = 0; i < 100; ++i)
        hundred += rec + "\r\n";
    hundredOne = hundred + rec + "\r\n";
    struct Case {
        const char* name;
        std::string content;
        bool ok;
        size_t lines;
    } cases[] = {
        {"hst", "HST,1,03-15-2024,10-05-09,IIS-1\r\n" + rec + "\r\n", true, 1},
        {"count not compared", "HST,7,d,t,IIS-1\r\n" + rec + "\r\n", true, 1},
        {"slf", "SLF,1,03-15-2024,10:05:09\r\n" + rec + "\r\n", true, 1},
        {"header only", "SLF,0,d,t\r\n", true, 0},
        {"lf line ends", "HST,1,d,t,e\n" + rec + "\n" + rec, true, 2},
        {"byte-order mark", "\xEF\xBB\xBFSLF,1,d,t\r\n" + rec + "\r\n", true, 1},
        {"100 lines", "HST,100,d,t,e\r\n" + hundred, true, 100},
        {"101 lines", "HST,101,d,t,e\r\n" + hundredOne, false, 0},
        {"unknown header", "XYZ,1,d,t,e\r\n" + rec + "\r\n", false, 0},
        {"lower-case tag", "hst,1,d,t,e\r\n", false, 0},
        {"hst with 4 fields", "HST,1,d,t\r\n" + rec + "\r\n", false, 0},
        {"slf with 5 fields", "SLF,1,d,t,e\r\n" + rec + "\r\n", false, 0},
        {"comma in description", "HST,1,d,t,e\r\nIIS-1,00001,d,t,Low, high, Failure \r\n", false,
         0},
        {"five fields", "HST,1,d,t,e\r\nIIS-1,00001,d,t, Failure \r\n", false, 0},
        {"empty line", "HST,1,d,t,e\r\n" + rec + "\r\n\r\n" + rec + "\r\n", false, 0},
        {"empty file", "", false, 0},
        {"software list", "SIGNAPP,2\r\nRX9-APP-001,1.02,Application\r\n", true, 1},
        {"software list, 2 fields", "SIGNBOOT,1\r\nRX9-BOOT,1.00\r\n", false, 0},
        {"software header, 3 fields", "SIGNEDS,1,x\r\n", false, 0},
    };
    // One viewer serves every case, so a failed read must yield no lines even after a successful
    // one.
    HistoricalLogData viewer(*tables_);
    for (const Case& c : cases) {
        LogReadResult r = viewer.GetLogs(dir_.Write("v.txt", c.content), 0);
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.lines.size(), c.lines) << c.name;
    }
    // cases[16] is the software list; its record becomes fixed-width columns.
    LogReadResult soft = viewer.GetLogs(dir_.Write("v.txt", cases[16].content), 0);
    ASSERT_EQ(soft.lines.size(), 1u);
    EXPECT_EQ(soft.lines[0], "RX9-APP-001     1.02      Application");
    LogReadResult one = viewer.GetLogs(dir_.Write("v.txt", cases[0].content), 0);
    // The display line orders the record as number, date, time, unit, status and description in
    // columns.
    EXPECT_EQ(one.lines[0], "00001  03-14-2024  22:41:07    IIS-1     Failure     Text      ");
    EXPECT_FALSE(viewer.GetLogs(dir_.File("absent.txt"), 0).ok);
    // An empty name gives the folder's own path.
    EXPECT_FALSE(viewer.GetLogs(dir_.File(""), 0).ok);  // a folder
}

TEST_F(LogFileTest, WriteFailuresAreReportedAndNothingClaimsSuccess) {
    HistoricalLogData& hist = Hist();
    MessageRecorder rec;
    // The subfolder is never created, so the open fails.
    const std::string missing = dir_.File("no-such-folder/LOG.TXT");
    EXPECT_FALSE(hist.SaveLogs(missing));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(rec.messages[0].text,
              "Could not open file.\n" + missing + "\nNo such file or directory");

    EXPECT_FALSE(hist.SaveLogs(dir_.File("")));  // the folder itself
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_NE(rec.messages[1].text.find("Is a directory"), std::string::npos);

    // /dev/full opens for writing but every write fails with no space; the block runs only where
    // it is writable.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(hist.SaveLogs("/dev/full"));
        ASSERT_EQ(rec.messages.size(), 3u);
        EXPECT_EQ(rec.messages[2].text,
                  "Could not write file.\n/dev/full\nNo space left on device");
        EXPECT_EQ(access("/dev/full", F_OK), 0);  // only regular files are removed
    }
}

TEST_F(LogFileTest, ReadOnlyFileIsReported) {
    // The superuser may write any file: the case needs an ordinary user.
    ZOZ_AS_ORDINARY_USER();
    // Confirms the macro left the process without superuser rights.
    ASSERT_NE(geteuid(), 0u);
    HistoricalLogData& hist = Hist();
    const std::string file = dir_.Write("ro.txt", "keep");
    // Read-only for everyone, so opening it for writing is refused.
    chmod(file.c_str(), 0444);
    MessageRecorder rec;
    EXPECT_FALSE(hist.SaveLogs(file));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Could not open file.\n" + file + "\nPermission denied");
    // The refused save leaves the old contents in place.
    EXPECT_EQ(ReadAll(file), "keep");
}

TEST_F(LogFileTest, SaveDialogProposesTheNameAndAddsTheExtension) {
    HistoricalLogData& hist = Hist();
    std::vector<FileDialogParams> seen;
    std::optional<std::string> answer = dir_.File("chosen");
    // The hook captures answer by reference, so each later assignment changes what the next dialog
    // returns; old is put back at the end.
    auto old = SetSaveDialogHook([&](const FileDialogParams& p) {
        seen.push_back(p);
        return answer;
    });
    EXPECT_EQ(SaveLogAs(hist, "Save Historical Data As"), SaveOutcome::Saved);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Save Historical Data As");
    EXPECT_EQ(seen[0].fileName, "LOG_IIS-1_HST_03-15-2024_10-05-09.TXT");
    EXPECT_EQ(seen[0].filter, "Log Files(*.TXT)|*.TXT||");
    EXPECT_EQ(seen[0].defaultExt, "txt");
    EXPECT_EQ(seen[0].startFolder, platform::ExpandHome("~/RX9ZOZ/Data/Sign"));
    // The chosen name had no extension, so the file was written as chosen.txt.
    EXPECT_EQ(ReadAll(dir_.File("chosen.txt")).substr(0, 4), "HST,");

    // An empty answer stands for the user cancelling: nothing is written.
    answer = std::nullopt;
    EXPECT_EQ(SaveLogAs(hist, "Save Historical Data As"), SaveOutcome::Cancelled);
    {
        // Scoped so that the recorder puts the previous handler back before the calls that follow.
        MessageRecorder rec;
        answer = dir_.File("missing/x.TXT");
        EXPECT_EQ(SaveLogAs(hist, "t"), SaveOutcome::Failed);
        EXPECT_EQ(rec.messages.size(), 1u);
    }
    SetSaveDialogHook(old);
    // With no hook installed SaveLogAs reports Cancelled.
    SetSaveDialogHook({});
    EXPECT_EQ(SaveLogAs(hist, "t"), SaveOutcome::Cancelled);  // no dialog installed

    struct Ext {
        const char* in;
        const char* out;
    } exts[] = {{"/a/b", "/a/b.txt"},
                {"/a/b.TXT", "/a/b.TXT"},
                {"/a.d/b", "/a.d/b.txt"},
                {"/a/b.log", "/a/b.log"},
                {"/a/.hidden", "/a/.hidden.txt"}};
    for (const Ext& e : exts)
        EXPECT_EQ(WithDefaultExtension(e.in), e.out) << e.in;
}

TEST_F(LogFileTest, OpenShowsAFileOrSaysItIsOfAnotherKind) {
    HistoricalLogData& hist = Hist();
    ASSERT_TRUE(hist.SaveLogs(dir_.File("good.TXT")));
    HistoricalLogData viewer(*tables_);
    std::string pick;
    auto old = SetOpenDialogHook([&](const FileDialogParams& p) -> std::optional<std::string> {
        EXPECT_EQ(p.title, "Open File");
        // An empty pick stands for a cancelled dialog.
        if (pick.empty()) return std::nullopt;
        return pick;
    });
    MessageRecorder rec;
    EXPECT_EQ(OpenLogFile(viewer).kind, OpenOutcome::Cancelled);
    pick = dir_.File("good.TXT");
    OpenOutcome good = OpenLogFile(viewer);
    EXPECT_EQ(good.kind, OpenOutcome::Opened);
    EXPECT_EQ(good.lines, hist.GetLogs());
    EXPECT_TRUE(rec.messages.empty());
    // An SLF header with five fields is refused by the reader, so opening it gives one error
    // message.
    pick = dir_.Write("bad.TXT", "SLF,1,d,t,extra\r\n");
    EXPECT_EQ(OpenLogFile(viewer).kind, OpenOutcome::Rejected);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(rec.messages[0].text, "The kind of file is different !!");
    SetOpenDialogHook(old);
}
