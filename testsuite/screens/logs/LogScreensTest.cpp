// The log screens against a stand-in window: answers in, list lines, the
// download counter, SAVE and the saved status out; saving and opening files
// through the scripted dialogs.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "logs/HistoricalLogData.h"
#include "logs/LogFileDialog.h"
#include "logs/LogTestSupport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/FAnimation.h"
#include "screens/UnitChoice.h"
#include "screens/logs/FLogSelect.h"
#include "screens/logs/FLogView.h"
#include "screens/logs/LogDialogHooks.h"

using namespace ZOZ;
using namespace ZOZ::Communication;
using Logs::LogType;
using platform::ui::ScriptedDialogs;

namespace {

// Expected box text when the unit does not answer a download request.
constexpr const char* kNoResponseBox =
    "Error: No response. Check communication cable and the equipment connected.";
// Expected box text when the chosen file is not a log the viewer accepts.
constexpr const char* kKindBox = "Error: The kind of file is different !!";

// `count` entries of a historical log, numbered so each line tells its place.
std::vector<logtest::HistEntry> Entries(int first, int count) {
    std::vector<logtest::HistEntry> out;
    // Day, hour, minute and the last two fields all cycle with i. For example, i = 30 gives day 3,
    // hour 6, minute 30, then 1 and 10. Year, month and the 7 stay fixed.
    for (int i = first; i < first + count; ++i)
        out.push_back({2024, 3, uint8_t(1 + i % 28), uint8_t(i % 24), uint8_t(i % 60), 7,
                       uint8_t(1 + i % 2), uint8_t(i % 20)});
    return out;
}

// A self-test answer frame: command, 16 unread bytes, equipment, result bits.
std::vector<uint8_t> SelfFrame(uint8_t equip, uint8_t result, uint8_t command = 0x12) {
    // The screen reads only bytes 0, 17 and 18 of this text. The frame buffer is allocated at
    // kFrameBufSize and shrunk to the length zBuildFrame returns.
    std::vector<uint8_t> text(19, 0);
    text[0] = command;
    text[17] = equip;
    text[18] = result;
    std::vector<uint8_t> frame(kFrameBufSize);
    frame.resize(zBuildFrame(frame.data(), frame.size(), 31, equip, 0x8001, 0, text.data(),
                             text.size()));
    return frame;
}

// Truncates a copy of a built frame, to build answers too short to hold a field.
std::vector<uint8_t> Cut(std::vector<uint8_t> frame, size_t len) {
    frame.resize(len);
    return frame;
}

// Reads the list back as standard strings, so whole lines compare with EXPECT_EQ and print
// readably on failure.
std::vector<std::string> Lines(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

class LogScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before every test, ahead of the first screen, so the boxes and file dialogs
        // the screens open are the ones the tests read back from dialogs.
        platform::ui::InstallMessageHandler();
        InstallLogDialogHooks();
        ResetHost();
    }

    // A fresh window stand-in with the five units' code tables.
    void ResetHost() {
        // Replacing the host destroys the previous one. The loops call this at the top of each
        // case, after the previous case's screen has gone out of scope, so no screen outlives its
        // host. The code tables are copied into the new host's App.
        host = std::make_unique<screentest::FakeHost>();
        host->App().stCodeTables = *logtest::MakeTables();
    }

    std::unique_ptr<FLogView> Make(LogType type) {
        auto screen = std::make_unique<FLogView>(host.get(), type);
        // Shown at a fixed size so isVisible reflects the screen's own choices; while a parent is
        // unshown, every child reports invisible.
        screen->resize(808, 700);
        screen->show();
        return screen;
    }

    template <class T = QWidget>
    static T* Find(QWidget* screen, const char* name) {
        T* w = screen->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Presses EXECUTE; `during` runs inside the download window's modal wait.
    // A guard ends a wait that nothing else ends, so no test can hang.
    void Execute(FLogView& screen, std::function<void()> during = {}) {
        // Set only if the guard had to end the wait, which means the screen never closed its
        // download window itself.
        bool guarded = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (FAnimation* a = screen.Animation()) {
                guarded = true;
                a->done(FAnimation::ResultAbort);
            }
        });
        // Ten seconds of real time, far more than any scripted delivery needs.
        guard.start(10000);
        // A zero-delay single shot runs only when the event loop turns. That first happens inside
        // the modal wait the click starts, so `during` sees the download window open.
        if (during) QTimer::singleShot(0, &screen, during);
        // click returns only when the download window's wait ends, or at once if no window opens.
        Find<QPushButton>(&screen, "cmdRefresh")->click();
        guard.stop();
        EXPECT_FALSE(guarded) << "the download window was left open";
        EXPECT_EQ(screen.Animation(), nullptr);
    }

    // The counter of the download window, read after each delivery.
    void DeliverHist(FLogView& screen, const std::vector<uint8_t>& frame, int32_t result) {
        host->Deliver(PTN_HIST_DATA, result, frame);
        // Read right after each delivery. In every table case the window still exists after the
        // final answer too, so each delivered frame adds exactly one counter.
        if (FAnimation* a = screen.Animation()) counters.push_back(a->lblItemNum->text());
    }

    ScriptedDialogs dialogs;
    // Alive for every test. All the self-test lines and saved headers below expect 03-15-2024
    // 10:05:09.
    logtest::FixedClock clock;
    logtest::TempDir temp;
    std::unique_ptr<screentest::FakeHost> host;
    // Counter texts in delivery order; cleared by the cases that run several downloads.
    std::vector<QString> counters;
};

// --- the three modes and the LOG Menu -------------------------------------------

TEST_F(LogScreenTest, EachModeHasItsCaptionHeadingAndButtons) {
    struct Case {
        LogType type;
        const char* caption;
        const char* heading;
        // SAVE is visible on both download screens but disabled until a download brings records.
        bool execute, save, open, group;  // visible
    };
    const Case cases[] = {
        {LogType::HistoricalData, "RX-9 Sign Portable Test Equipment - Historical Data Screen -",
         "HISTORICAL DATA", true, true, false, true},
        {LogType::SelfTestDownload,
         "RX-9 Sign Portable Test Equipment - Self Test Execute Screen -", "SELF TEST EXECUTE",
         true, true, false, true},
        {LogType::ViewData, "RX-9 Sign Portable Test Equipment - View File Screen -", "VIEW FILE",
         false, false, true, false},
    };
    for (const Case& c : cases) {
        auto screen = Make(c.type);
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(screen->windowTitle(), c.caption);
        EXPECT_EQ(Find<QLabel>(screen.get(), "lblMain")->text(), c.heading);
        EXPECT_EQ(Find<QLabel>(screen.get(), "Label2")->text(),
                  " No.    Date        Time      Equipment   Condition    Description");
        auto* execute = Find<QPushButton>(screen.get(), "cmdRefresh");
        auto* save = Find<QPushButton>(screen.get(), "cmdSave");
        auto* open = Find<QPushButton>(screen.get(), "cmdOpen");
        auto* group = Find<UnitChoice>(screen.get(), "grpbx_EM");
        EXPECT_EQ(execute->text(), "EXECUTE");
        EXPECT_EQ(save->text(), "SAVE");
        EXPECT_EQ(open->text(), "OPEN");
        EXPECT_EQ(group->title(), "Connect Equipment");
        EXPECT_EQ(execute->isVisible(), c.execute);
        EXPECT_EQ(execute->isEnabled(), c.execute);
        EXPECT_EQ(save->isVisible(), c.save);
        EXPECT_FALSE(save->isEnabled()) << "nothing to save yet";
        EXPECT_EQ(open->isVisible(), c.open);
        EXPECT_EQ(open->isEnabled(), c.open);
        EXPECT_EQ(group->isVisible(), c.group);
        // Every mode starts with IIS1 chosen, even the viewer, whose group is hidden.
        EXPECT_EQ(group->Unit(), CNCT_IIS1);
        EXPECT_TRUE(Find<QWidget>(screen.get(), "Pnl_Abort")->isHidden());
        EXPECT_EQ(Find<QLabel>(screen.get(), "label1")->text(), "Under processing of Abort.");
    }
    // Each download screen registers its route and its part in "Save Log";
    // the viewer neither.
    EXPECT_EQ(host->routes[PTN_HIST_DATA].size(), 1u);
    EXPECT_EQ(host->routes[PTN_SELF_TEST].size(), 1u);
    EXPECT_TRUE(host->routes[PTN_SELF_TEST][0].noResponse);
    EXPECT_TRUE(host->logSavers[Index(Child::Hist)].saveLog);
    EXPECT_TRUE(host->logSavers[Index(Child::STestDL)].saveLog);
    EXPECT_FALSE(host->logSavers[Index(Child::ViewFile)].saveLog);
}

TEST_F(LogScreenTest, LogMenuLeadsToHistoricalDataAndClearsTheLocationWhenHidden) {
    FLogSelect menu(host.get());
    menu.show();
    EXPECT_EQ(menu.windowTitle(), "RX-9 Sign Portable Test Equipment - LOG Menu Screen -");
    EXPECT_EQ(Find<QLabel>(&menu, "Label4")->text(), "LOG MENU");
    EXPECT_EQ(Find<QLabel>(&menu, "Label1")->text(),
              "Historical Data in Sign System connected with ZOZ is downloaded.");
    auto* button = Find<QPushButton>(&menu, "btnHist");
    EXPECT_EQ(button->text(), "Historical Data");
    button->click();
    // The button asks the host to activate the historical screen and records the location
    // "ChangeLogSelect". Hiding the menu records "ChildScrEND".
    EXPECT_EQ(host->activated, std::vector<Child>{Child::Hist});
    EXPECT_EQ(host->locations, std::vector<std::string>{"ChangeLogSelect"});
    menu.hide();
    EXPECT_EQ(host->locations.back(), "ChildScrEND");

    // With no historical screen in the host's existing list, EnableControls(1) leaves the way to
    // it disabled.
    host->existing = {Child::MainMenu, Child::LogSelect};
    menu.EnableControls(1);
    EXPECT_FALSE(button->isEnabled()) << "no historical screen, no way to it";
}

TEST_F(LogScreenTest, HidingReportsTheEndAndClosingOnlyHidesWithNA) {
    auto screen = Make(LogType::HistoricalData);
    screen->hide();
    EXPECT_EQ(host->locations, std::vector<std::string>{"ChildScrEND"});
    screen->show();
    // close() returns false and the screen ends up hidden instead of closed.
    EXPECT_FALSE(screen->close()) << "the close is refused";
    EXPECT_FALSE(screen->isVisible());
    // Across one hide and one refused close, the host received a single saved-status indication,
    // 255.
    EXPECT_EQ(host->indicatedSavedStatus, std::vector<int32_t>{255});
}

// --- historical data -------------------------------------------------------------

TEST_F(LogScreenTest, HistoricalAnswersBecomeLinesCounterSaveAndStatus) {
    using Frames = std::vector<std::pair<int, int32_t>>;  // entries, iResult
    // frames pairs an entry count with an iResult. A count of -1 delivers an empty frame; -2
    // delivers a three-entry frame of another kind.
    struct Case {
        const char* name;
        Frames frames;
        int lines;
        std::vector<QString> counters;
        bool save;
        std::vector<int32_t> status;
        std::vector<QString> boxes;
    };
    const int32_t P = RSP_PARTIAL, C = RSP_COMPLETE;
    Frames hundredTwenty;
    // Eight partial frames of 14 (112 entries) plus a final 8 make 120.
    for (int i = 0; i < 8; ++i)
        hundredTwenty.push_back({14, P});
    hundredTwenty.push_back({8, C});
    // Counters follow the running total, capped at 100: 98 after seven frames, then 112 and 120
    // both show 100, and the warning appears once. Status gets 255 for the run and 0 only when the
    // run ends with records to save.
    const Case cases[] = {
        {"30 entries in 14 + 14 + 2", {{14, P}, {14, P}, {2, C}}, 30, {"14", "28", "30"}, true,
         {255, 0}, {}},
        {"no entries", {{0, C}}, 0, {"0"}, false, {255}, {}},
        {"120 entries: 100 kept, the operator told once",
         hundredTwenty,
         100,
         {"14", "28", "42", "56", "70", "84", "98", "100", "100"},
         true,
         {255, 0},
         {"Warning: The unit sent 120 log entries, more than the 100 that can be kept. Only the "
          "first 100 entries are shown and saved."}},
        {"no answer", {{-1, RSP_NO_RESPONSE}}, 0, {"0"}, false, {255}, {kNoResponseBox}},
        {"an answer of another kind ends the download with what came before",
         {{14, P}, {-2, C}},
         14,
         {"14", "14"},
         true,
         {255, 0},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHost();
        dialogs.Clear();
        counters.clear();
        auto screen = Make(LogType::HistoricalData);
        Find<QRadioButton>(screen.get(), "rdo_IIS2")->setChecked(true);
        // Keeps entry numbering running across frames; only frames that carry entries advance it.
        int first = 0;
        Execute(*screen, [&] {
            for (auto [n, result] : c.frames) {
                std::vector<uint8_t> frame;
                if (n >= 0) frame = logtest::HistFrame(2, Entries(first, n));
                // For -2, the frame is replaced by one built with a different last argument; the
                // screen ends the download there and keeps the 14 entries that came before.
                if (n == -2) frame = logtest::HistFrame(2, Entries(first, 3), 0x1B);
                if (n > 0) first += n;
                DeliverHist(*screen, frame, result);
            }
        });
        ASSERT_EQ(host->sent.size(), 1u);
        EXPECT_EQ(host->sent[0].CNCT, CNCT_IIS2);
        EXPECT_EQ(host->sent[0].command_ptn, PTN_HIST_DATA);
        EXPECT_EQ(host->sent[0].iPriority, 1);
        // The historical request carries no data and goes out with priority 1 to the unit chosen
        // when EXECUTE was pressed.
        EXPECT_TRUE(host->sent[0].data.empty());

        std::vector<std::string> lines = Lines(Find<QListWidget>(screen.get(), "ListBox1"));
        ASSERT_EQ(int(lines.size()), c.lines);
        for (int i = 0; i < c.lines; ++i) {
            char seq[16];
            // %05d gives the five-digit sequence each line starts with, "00001" for the first
            // entry, counted across all frames.
            std::snprintf(seq, sizeof seq, "%05d", i + 1);
            EXPECT_EQ(lines[i].substr(0, 5), seq);
        }
        EXPECT_EQ(counters, c.counters);
        EXPECT_EQ(Find<QPushButton>(screen.get(), "cmdSave")->isEnabled(), c.save);
        EXPECT_EQ(host->logSavers[Index(Child::Hist)].saveEnabled(), c.save);
        EXPECT_EQ(host->refreshedLogStatus, c.status);
        EXPECT_EQ(dialogs.MessageTexts(), c.boxes);
        EXPECT_TRUE(Find<QPushButton>(screen.get(), "cmdRefresh")->isEnabled());
        EXPECT_TRUE(Find<QWidget>(screen.get(), "grpbx_EM")->isEnabled());
    }
}

TEST_F(LogScreenTest, HistoricalLineShowsTheEntryAsTheLogCodeFormatsIt) {
    auto screen = Make(LogType::HistoricalData);
    Execute(*screen, [&] {
        host->Deliver(PTN_HIST_DATA, RSP_COMPLETE,
                     logtest::HistFrame(1, {{2024, 3, 14, 22, 41, 7, 1, 3}, {2024, 3, 5, 8, 0, 0, 2, 45}}));
    });
    // Each line holds, in fixed columns, the sequence, the date as month-day-year, the zero-padded
    // time, the equipment, the condition and the description.
    EXPECT_EQ(Lines(Find<QListWidget>(screen.get(), "ListBox1")),
              (std::vector<std::string>{
                  "00001  03-14-2024  22:41:07    IIS-1     Failure     IIS1 ID 3 ",
                  "00002  03-05-2024  08:00:00    IIS-1    Exception    No Reference (ID:45)"}));
}

TEST_F(LogScreenTest, AbortKeepsNothingAndLateAnswersAddNothing) {
    for (LogType type : {LogType::HistoricalData, LogType::SelfTestDownload}) {
        SCOPED_TRACE(int(type));
        ResetHost();
        // Set beforehand, so the test can see the abort clear it and let the poll continue.
        host->cnctSendingFlag = true;
        const int32_t ptn = type == LogType::HistoricalData ? PTN_HIST_DATA : PTN_SELF_TEST;
        auto screen = Make(type);
        // Answers the abort confirmation with yes, so Cancel really aborts.
        dialogs.AnswerConfirm(platform::MSG_YES);
        Execute(*screen, [&] {
            // Part of the log has come in when the operator aborts.
            if (ptn == PTN_HIST_DATA)
                host->Deliver(ptn, RSP_PARTIAL, logtest::HistFrame(1, Entries(0, 14)));
            // Cancel inside the wait, after part of the log arrived, starts the abort.
            screen->Animation()->btnCancel->click();
        });
        EXPECT_EQ(host->aborts, 1);
        EXPECT_FALSE(host->cnctSendingFlag) << "the poll may go on";
        EXPECT_TRUE(Find<QWidget>(screen.get(), "Pnl_Abort")->isHidden());
        // The unit's answers that were already on their way.
        if (ptn == PTN_HIST_DATA)
            host->Deliver(ptn, RSP_PARTIAL, logtest::HistFrame(1, Entries(14, 14)));
        // Answers still on their way after the abort must add nothing to the list or the log data.
        host->Deliver(ptn, RSP_COMPLETE,
                     ptn == PTN_HIST_DATA ? logtest::HistFrame(1, Entries(28, 2)) : SelfFrame(1, 0));
        EXPECT_EQ(Find<QListWidget>(screen.get(), "ListBox1")->count(), 0);
        EXPECT_EQ(screen->LogData().LogCount(), 0) << "nothing kept that the list does not show";
        EXPECT_FALSE(Find<QPushButton>(screen.get(), "cmdSave")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(screen.get(), "cmdRefresh")->isEnabled());
        // Only the run's 255 is reported; no 0, since nothing was kept.
        EXPECT_EQ(host->refreshedLogStatus, std::vector<int32_t>{255});
    }
}

TEST_F(LogScreenTest, RefusedRequestLeavesTheScreenIdleWithoutAWindow) {
    auto screen = Make(LogType::HistoricalData);
    host->acceptRequests = false;
    Execute(*screen);
    // The host records the refused attempt. No download window opens, so Execute returns at once
    // without the guard.
    EXPECT_EQ(host->sent.size(), 1u);
    EXPECT_TRUE(Find<QPushButton>(screen.get(), "cmdRefresh")->isEnabled());
    EXPECT_TRUE(Find<QWidget>(screen.get(), "grpbx_EM")->isEnabled());
    EXPECT_EQ(dialogs.Count(), 0u);
    // A late answer of the refused request is not taken for a log.
    host->Deliver(PTN_HIST_DATA, RSP_COMPLETE, logtest::HistFrame(1, Entries(0, 2)));
    EXPECT_EQ(screen->LogData().LogCount(), 0);
}

TEST_F(LogScreenTest, AnAnswerBeforeTheWindowIsShownDoesNotLeaveItWaiting) {
    auto screen = Make(LogType::HistoricalData);
    // onSend runs inside the send, so the complete answer arrives before the download window is
    // shown. The screen must still close the window, or the guard in Execute would abort it and
    // the test would fail.
    host->onSend = [&](const screentest::SentRequest&) {
        host->Deliver(PTN_HIST_DATA, RSP_COMPLETE, logtest::HistFrame(1, Entries(0, 2)));
    };
    Execute(*screen);
    EXPECT_EQ(Find<QListWidget>(screen.get(), "ListBox1")->count(), 2);
    EXPECT_TRUE(Find<QPushButton>(screen.get(), "cmdSave")->isEnabled());
}

TEST_F(LogScreenTest, ActivationMakesExecuteUsable) {
    auto screen = Make(LogType::HistoricalData);
    // After a full disable, EnableControls(1) must enable both the screen and EXECUTE again.
    screen->EnableControls(false);
    screen->EnableControls(1);
    EXPECT_TRUE(Find<QPushButton>(screen.get(), "cmdRefresh")->isEnabled());
    EXPECT_TRUE(screen->isEnabled());
}

// --- self test -------------------------------------------------------------------

TEST_F(LogScreenTest, SelfTestResultBitsGiveTheConditions) {
    struct Case {
        uint8_t result;
        const char* conditions[3];
    };
    // From the table, bit 0 gives the first check, bit 1 the second and bit 2 the third. For
    // example, 5 is binary 101, so Flash-ROM and VRAM fail while Battery Backup SRAM passes. Both
    // 8 and 0xFF show NG for all three checks.
    const Case cases[] = {
        {0, {"   Pass  ", "   Pass  ", "   Pass  "}},
        {7, {" Failure ", " Failure ", " Failure "}},
        {5, {" Failure ", "   Pass  ", " Failure "}},
        {8, {"    NG   ", "    NG   ", "    NG   "}},
        {0xFF, {"    NG   ", "    NG   ", "    NG   "}},
    };
    const char* checks[3] = {"Flash-ROM Check", "Battery Backup SRAM Check", "VRAM Check"};
    // One screen serves every case: each run replaces the list, so it always has three lines, and
    // each case sends exactly one request.
    auto screen = Make(LogType::SelfTestDownload);
    Find<QRadioButton>(screen.get(), "rdo_SDS1")->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.result));
        Execute(*screen, [&] { host->Deliver(PTN_SELF_TEST, RSP_COMPLETE, SelfFrame(3, c.result)); });
        std::vector<std::string> lines = Lines(Find<QListWidget>(screen.get(), "ListBox1"));
        ASSERT_EQ(lines.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            char seq[8];
            std::snprintf(seq, sizeof seq, "%05d", k + 1);
            EXPECT_EQ(lines[k], std::string(seq) + "  03-15-2024  10:05:09    SDS-1    " +
                                    c.conditions[k] + "    " + checks[k]);
        }
    }
    ASSERT_EQ(host->sent.size(), std::size(cases));
    EXPECT_EQ(host->sent[0].CNCT, CNCT_SDS1);
    EXPECT_EQ(host->sent[0].command_ptn, PTN_SELF_TEST);
    EXPECT_EQ(host->sent[0].iPriority, 1);
    // The self-test request carries the single byte 0x80 at priority 1.
    EXPECT_EQ(host->sent[0].data, std::vector<uint8_t>{0x80});
    EXPECT_TRUE(host->logSavers[Index(Child::STestDL)].saveEnabled());
    EXPECT_EQ(host->refreshedLogStatus.back(), 0);
}

TEST_F(LogScreenTest, SelfTestWaitsForTheFinalAnswer) {
    auto screen = Make(LogType::SelfTestDownload);
    bool openAfterPartial = false;
    Execute(*screen, [&] {
        host->Deliver(PTN_SELF_TEST, RSP_PARTIAL, SelfFrame(1, 0));
        // Checked between the two answers: a partial answer must leave the download window open.
        openAfterPartial = screen->Animation() && screen->Animation()->isVisible();
        host->Deliver(PTN_SELF_TEST, RSP_COMPLETE, SelfFrame(1, 2));
    });
    EXPECT_TRUE(openAfterPartial) << "a partial frame is not the result";
    std::vector<std::string> lines = Lines(Find<QListWidget>(screen.get(), "ListBox1"));
    ASSERT_EQ(lines.size(), 3u);
    // The final result 2 sets bit 1, so only the second line, Battery Backup SRAM, fails.
    EXPECT_NE(lines[1].find(" Failure "), std::string::npos) << "the final answer is shown";
    EXPECT_EQ(screen->LogData().LogCount(), 3) << "and it is what SAVE writes";
}

TEST_F(LogScreenTest, SelfTestExecuteTwiceStartsAgainAtOne) {
    auto screen = Make(LogType::SelfTestDownload);
    for (int run = 0; run < 2; ++run)
        Execute(*screen, [&] { host->Deliver(PTN_SELF_TEST, RSP_COMPLETE, SelfFrame(1, 0)); });
    std::vector<std::string> lines = Lines(Find<QListWidget>(screen.get(), "ListBox1"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 5), "00001");
    EXPECT_EQ(lines[2].substr(0, 5), "00003");
    // Each run reports 255, then 0 once its three records are in.
    EXPECT_EQ(host->refreshedLogStatus, (std::vector<int32_t>{255, 0, 255, 0}));
}

TEST_F(LogScreenTest, SelfTestWithoutAnswerOrWithAnotherAnswerShowsNothing) {
    struct Case {
        const char* name;
        int32_t result;
        std::vector<uint8_t> frame;
        std::vector<QString> boxes;
    };
    const Case cases[] = {
        {"no answer", RSP_NO_RESPONSE, {}, {kNoResponseBox}},
        {"another command code", RSP_COMPLETE, SelfFrame(1, 0, 0x14), {}},
        {"a frame too short for the result", RSP_COMPLETE, Cut(SelfFrame(1, 0), 21), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHost();
        dialogs.Clear();
        auto screen = Make(LogType::SelfTestDownload);
        bool enabledBeforeBox = false;
        Execute(*screen, [&] {
            // Wraps the route's no-response handler. The original is copied into the lambda, so
            // the new handler calls it rather than itself, then records EXECUTE's state just after
            // it returns. Only the no-response case runs this handler, so the other cases leave
            // enabledBeforeBox false.
            host->routes[PTN_SELF_TEST][0].noResponse = [&, inner = host->routes[PTN_SELF_TEST][0].noResponse] {
                inner();
                enabledBeforeBox = Find<QPushButton>(screen.get(), "cmdRefresh")->isEnabled();
            };
            host->Deliver(PTN_SELF_TEST, c.result, c.frame);
        });
        EXPECT_EQ(enabledBeforeBox, c.result == RSP_NO_RESPONSE) << "InitEnable before the box";
        EXPECT_EQ(Find<QListWidget>(screen.get(), "ListBox1")->count(), 0);
        EXPECT_FALSE(Find<QPushButton>(screen.get(), "cmdSave")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(screen.get(), "cmdRefresh")->isEnabled());
        EXPECT_EQ(host->refreshedLogStatus, std::vector<int32_t>{255});
        // Only the missing answer shows a box; a wrong command or a short frame ends quietly with
        // nothing kept.
        EXPECT_EQ(dialogs.MessageTexts(), c.boxes);
    }
}

// --- saving ----------------------------------------------------------------------

TEST_F(LogScreenTest, SaveWritesTheLogCodesFileAndOnlyThenReportsSaved) {
    auto screen = Make(LogType::HistoricalData);
    Find<QRadioButton>(screen.get(), "rdo_IIS2")->setChecked(true);
    const std::vector<std::vector<uint8_t>> frames = {logtest::HistFrame(2, Entries(0, 14)),
                                                      logtest::HistFrame(2, Entries(14, 14)),
                                                      logtest::HistFrame(2, Entries(28, 2))};
    Execute(*screen, [&] {
        for (size_t i = 0; i < frames.size(); ++i)
            host->Deliver(PTN_HIST_DATA, i + 1 < frames.size() ? RSP_PARTIAL : RSP_COMPLETE,
                         frames[i]);
    });
    // The same answers through the log code alone give the reference file.
    Logs::HistoricalLogData reference(host->App().stCodeTables);
    for (const auto& f : frames)
        logtest::Decode(reference, f);
    // The reference is what the screen's SAVE must reproduce byte for byte.
    ASSERT_TRUE(reference.SaveLogs(temp.File("reference.txt")));

    struct Case {
        const char* name;
        QString chosen;  // empty: cancel
        bool written;
        std::vector<QString> boxes;
    };
    // Both names fail to open: one lies in a missing folder, the other is a folder itself.
    const QString missing = QString::fromStdString(temp.File("no/such/folder/LOG.TXT"));
    const QString folder = QString::fromStdString(temp.File(""));
    const Case cases[] = {
        {"cancel", "", false, {}},
        {"a folder that does not exist", missing, false,
         {"Error: Could not open file.\n" + missing + "\n"}},
        {"a folder as the name", folder, false, {"Error: Could not open file.\n" + folder + "\n"}},
        {"a file", QString::fromStdString(temp.File("LOG_IIS-2_HST.TXT")), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        host->refreshedLogStatus.clear();
        // The queued name answers the next file dialog; an empty name makes that dialog a cancel.
        dialogs.QueueFile(c.chosen);
        Find<QPushButton>(screen.get(), "cmdSave")->click();
        std::vector<ScriptedDialogs::Shown> shown = dialogs.Recorded();
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].type, ScriptedDialogs::Shown::SaveFile);
        EXPECT_EQ(shown[0].caption, "Save Historical Data As");
        // The save dialog opens in the log start folder.
        EXPECT_EQ(shown[0].text.toStdString(), Logs::LogStartFolder());
        std::vector<QString> boxes = dialogs.MessageTexts();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].startsWith(c.boxes[i])) << boxes[i].toStdString();
        EXPECT_EQ(host->refreshedLogStatus,
                  c.written ? std::vector<int32_t>{1} : std::vector<int32_t>{});
        if (c.written) {
            const std::string bytes = logtest::ReadAll(c.chosen.toStdString());
            EXPECT_EQ(bytes, logtest::ReadAll(temp.File("reference.txt")));
            // The header holds HST, the entry count 30, the date, the time with dashes, and the
            // unit.
            EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), "HST,30,03-15-2024,10-05-09,IIS-2");
        }
    }
}

TEST_F(LogScreenTest, SaveLogOfTheFileMenuIsTheSameProcedureAndOnlyWithRecords) {
    auto screen = Make(LogType::SelfTestDownload);
    // The saver the self-test screen registered with the host for the File menu's Save Log.
    const ScreenHost::LogSaver& saver = host->logSavers[Index(Child::STestDL)];
    EXPECT_FALSE(saver.saveEnabled());
    // With nothing downloaded, saveLog returns without opening a dialog.
    saver.saveLog();
    EXPECT_EQ(dialogs.Count(), 0u) << "nothing to save, no dialog";

    Execute(*screen, [&] { host->Deliver(PTN_SELF_TEST, RSP_COMPLETE, SelfFrame(7, 1)); });
    ASSERT_TRUE(saver.saveEnabled());
    const std::string name = temp.File("self.TXT");
    dialogs.QueueFile(QString::fromStdString(name));
    saver.saveLog();
    ASSERT_EQ(dialogs.Recorded().size(), 1u);
    EXPECT_EQ(dialogs.Recorded()[0].caption, "Save Self Test Result As");
    EXPECT_EQ(host->refreshedLogStatus.back(), 1);
    // The self-test header writes the time with colons, unlike the historical header's dashes.
    // Result 1 fails only the first check.
    EXPECT_EQ(logtest::ReadAll(name),
              "SLF,3,03-15-2024,10:05:09\r\n"
              " EDS ,00001,03-15-2024,10:05:09,Flash-ROM Check, Failure \r\n"
              " EDS ,00002,03-15-2024,10:05:09,Battery Backup SRAM Check,   Pass  \r\n"
              " EDS ,00003,03-15-2024,10:05:09,VRAM Check,   Pass  \r\n");
}

// --- view file -------------------------------------------------------------------

TEST_F(LogScreenTest, OpenShowsLogFilesAndRefusesOthersKeepingTheList) {
    // A historical log as the historical screen saved it.
    auto hist = Make(LogType::HistoricalData);
    Execute(*hist, [&] {
        host->Deliver(PTN_HIST_DATA, RSP_COMPLETE, logtest::HistFrame(4, Entries(0, 12)));
    });
    const std::string hst = temp.File("hist.TXT");
    dialogs.QueueFile(QString::fromStdString(hst));
    // Writes the historical log through the file name queued just above, the same procedure as
    // SAVE.
    hist->SaveLog();
    const std::vector<std::string> histLines = Lines(Find<QListWidget>(hist.get(), "ListBox1"));

    // A self-test header with four fields is accepted; the five-field variant below is refused.
    const std::string slf = temp.Write(
        "self.TXT", "SLF,3,03-15-2024,10:05:09\r\nSDS-1,00001,03-15-2024,10:05:09,VRAM Check,   Pass  \r\n");
    const std::string slf5 = temp.Write(
        "self5.TXT",
        "SLF,3,03-15-2024,10:05:09,SDS-1\r\nSDS-1,00001,03-15-2024,10:05:09,VRAM Check,   Pass  \r\n");
    const std::string other = temp.Write("notes.TXT", "shopping list\r\nmilk,eggs\r\n");

    struct Case {
        const char* name;
        std::string file;  // empty: cancel
        std::vector<std::string> lines;  // the list afterwards
        std::vector<QString> boxes;
    };
    const std::vector<std::string> slfLines = {
        "00001  03-15-2024  10:05:09    SDS-1       Pass      VRAM Check"};
    // Run in order on one viewer. A refused, foreign or missing file shows the kind box and leaves
    // the list of the last good open; cancel leaves it too, with no box.
    const Case cases[] = {
        {"a saved historical log", hst, histLines, {}},
        {"a self-test file with 4 header fields", slf, slfLines, {}},
        {"a self-test header with 5 fields", slf5, slfLines, {kKindBox}},
        {"not a log file", other, slfLines, {kKindBox}},
        {"a file that is not there", temp.File("gone.TXT"), slfLines, {kKindBox}},
        {"cancel", "", slfLines, {}},
    };
    auto view = Make(LogType::ViewData);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        dialogs.QueueFile(QString::fromStdString(c.file));
        Find<QPushButton>(view.get(), "cmdOpen")->click();
        std::vector<ScriptedDialogs::Shown> shown = dialogs.Recorded();
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].type, ScriptedDialogs::Shown::OpenFile);
        EXPECT_EQ(shown[0].caption, "Open File");
        EXPECT_EQ(Lines(Find<QListWidget>(view.get(), "ListBox1")), c.lines);
        EXPECT_EQ(dialogs.MessageTexts(), c.boxes);
    }
    // These come only from the historical screen: 255 and 0 from its download, 1 from its save.
    EXPECT_EQ(host->refreshedLogStatus, (std::vector<int32_t>{255, 0, 1}))
        << "the viewer reports no saved status";
}

TEST(LogDialogHooksTest, TheLogFilterBecomesAQtNameFilter) {
    EXPECT_EQ(QtNameFilter(Logs::kLogFileFilter), "Log Files(*.TXT)");
    // Each description|patterns pair becomes "description (patterns)", with semicolons turned into
    // spaces. Pairs are joined by ";;", and the trailing "||" ends the list.
    EXPECT_EQ(QtNameFilter("Text|*.txt;*.log|All|*.*||"), "Text (*.txt *.log);;All (*.*)");
}

}  // namespace
