// The progress window: the three requests one answer at a time, the byte
// count and texts, the abort point, completion, abort, and every way back to
// the download screen with the poll running again.

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <cstring>

#include "SoftScreenTest.h"
#include "link/ComDefs.h"
#include "link/DownloadStore.h"
#include "screens/software/FProgress.h"
#include "screens/software/FSoftDLfromZOZ.h"
#include "screens/software/FSoftDownSelect.h"

namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;
using namespace softscreentest;

// Final information box, expected both after OK on a completed download and after a confirmed
// abort; each of those two paths also counts one host exit.
constexpr const char* kRestart =
    "Information: Reboot ZOZ-connected Sign System, and restart ZOZ for Sign.";

// Answers every confirmation Yes, after running `during` as if answers had
// arrived while the question was open.
class AnswerDuringQuestion : public platform::ui::DialogBackend {
public:
    // Called inside Message while the confirmation is still open, so blocks delivered here reach
    // the window before the Yes is returned; left empty, the Yes comes back at once.
    std::function<void()> during;
    std::vector<QString> texts;
    int Message(QWidget*, platform::MsgKind kind, const QString& text) override {
        // Records the text as given, so this test compares against "Abort download?" without the
        // kind prefix that the scripted dialogs' list carries.
        texts.push_back(text);
        // Only confirmations run `during`; any other kind of message is answered OK and leaves the
        // hook unused.
        if (kind != platform::MsgKind::Confirm) return platform::MSG_OK;
        if (during) during();
        return platform::MSG_YES;
    }
    // File and folder choosers are never expected here and return an empty name.
    QString OpenFile(QWidget*, const platform::ui::FileDialogRequest&) override { return {}; }
    QString SaveFile(QWidget*, const platform::ui::FileDialogRequest&) override { return {}; }
    QString Folder(QWidget*, const QString&, const QString&) override { return {}; }
};

class ProgressTest : public ScreenFixture {
protected:
    // The menu is built before the screen because constructing it registers the set check with the
    // host, which GetDownloadFileCheck in Open uses; the window is taken from the screen, so the
    // fixture keeps only a plain pointer.
    void SetUp() override {
        ScreenFixture::SetUp();
        menu = std::make_unique<FSoftDownSelect>(&host);
        screen = std::make_unique<FSoftDLfromZOZ>(&host);
        progress = screen->Progress();
    }
    // Destroys screen, then menu, in the reverse order of SetUp, before the base restores the
    // message handler and removes the scratch folder.
    void TearDown() override {
        screen.reset();
        menu.reset();
        ScreenFixture::TearDown();
    }

    // Opens the window for a set of `bytes` bytes of kind `FilePtn` to SDS2,
    // as the download screen does, and waits for the start request.
    void Open(int FilePtn = 4, size_t bytes = 0x1234) {
        // With the default 0x1234 bytes the counter reads "0 / 4660" until the first block is
        // counted.
        const std::string set = WriteSet("set", FilePtn, bytes);
        ASSERT_EQ(host.GetDownloadFileCheck(set, FilePtn), kSetComplete);
        host.connectPtn = CNCT_SDS2;
        host.filePtn = FilePtn;
        progress->Initialize();
        progress->show();
        // A hidden window also ends the wait, so an open that fails before any request is sent
        // does not hang here; the caller then checks how it closed.
        ASSERT_TRUE(WaitUntil([&] { return host.sent.size() == 1 || !progress->isVisible(); }));
    }
    // Answers the last request and waits for the next one.
    void AnswerAndWaitNext(int32_t result) {
        // Counted before the delivery, so the wait ends only on a request sent in reply to this
        // answer.
        const size_t before = host.sent.size();
        // Answers the command of the last request sent, whichever stage that is.
        host.Deliver(host.sent.back().command_ptn, result);
        ASSERT_TRUE(WaitUntil([&] { return host.sent.size() > before; }));
    }
    // Runs to the data request: start and information acknowledged.
    void ToData() {
        // Start and ready answers in turn; after them the data request must be the last one sent.
        AnswerAndWaitNext(RSP_DL_STARTED);
        AnswerAndWaitNext(RSP_DL_READY);
        ASSERT_EQ(host.sent.back().command_ptn, PTN_DOWN_DATA);
    }
    void Block(uint16_t n) {
        // Progress answer: block number `n` high byte first, then 0x00 0x16, a total of 22 that
        // matches iDownBlockCnt. Each block adds 217 bytes, so block 21 reads 4557 and block 22
        // shows the full 4660.
        host.Deliver(PTN_DOWN_DATA, RSP_DL_PROGRESS,
                     {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0x00, 0x16});
    }
    void Status(uint8_t code) {
        // Final answer frame with COM 0x0E whose single data byte is the stage: 1 erasing, 2
        // writing, 3 completed.
        host.Deliver(PTN_DOWN_DATA, RSP_DL_FINAL, Answer(0x0E, {code}, 0x34));
    }
    QString Label(const char* name) { return progress->findChild<QLabel*>(name)->text(); }
    QPushButton* Abort() { return progress->findChild<QPushButton*>("btnAbort"); }
    // True once the window is hidden and both the sending and downloading flags are cleared, which
    // lets the poll run again.
    bool BackOnScreenWithPoll() {
        return !progress->isVisible() && !host.cnctSendingFlag && !host.downloadingFlag;
    }

    std::unique_ptr<FSoftDownSelect> menu;
    std::unique_ptr<FSoftDLfromZOZ> screen;
    FProgress* progress = nullptr;
};

TEST_F(ProgressTest, DownloadRunsRequestByRequestToCompletionAndRestart) {
    EXPECT_EQ(progress->windowTitle(), "Download");
    Open();
    // Until the unit answers, the start request is the only one sent.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].command_ptn, PTN_DOWN_START);
    EXPECT_EQ(host.sent[0].CNCT, CNCT_SDS2);
    EXPECT_EQ(host.sent[0].iPriority, 1);
    EXPECT_TRUE(host.sent[0].data.empty());
    EXPECT_TRUE(host.cnctSendingFlag) << "the poll waits during the download";
    EXPECT_TRUE(host.downloadingFlag);
    EXPECT_EQ(Label("lblMessage"), "Connecting...");
    EXPECT_EQ(Label("lblValue1"), "0 / 4660");
    EXPECT_EQ(Label("lblUnit1"), "Bytes");
    EXPECT_EQ(Abort()->text(), "&Abort");
    // Abort stays disabled until the start is acknowledged.
    EXPECT_FALSE(Abort()->isEnabled());

    AnswerAndWaitNext(RSP_DL_STARTED);
    EXPECT_EQ(Label("lblMessage"), "ROM Data Connecting...");
    EXPECT_TRUE(Abort()->isEnabled());
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].command_ptn, PTN_DOWN_INFO);
    // The first four bytes are the set size, 0x1234 = 4660, high byte first.
    EXPECT_EQ(host.sent[1].data, (std::vector<uint8_t>{0x00, 0x00, 0x12, 0x34, 0x00, 0x48, 0x00, 0x00}));

    AnswerAndWaitNext(RSP_DL_READY);
    EXPECT_EQ(Label("lblMessage"), "ROM Data Downloading...");
    // Block 1 is counted on the ready answer: 217 of 4660 bytes.
    EXPECT_EQ(Label("lblValue1"), "217 / 4660");
    ASSERT_EQ(host.sent.size(), 3u);
    // The data request carries the whole download record.
    EXPECT_EQ(host.sent[2].command_ptn, PTN_DOWN_DATA);
    // The record is copied byte for byte, so the payload must be exactly the struct's size; its
    // store pointer is compared by address with the host's store.
    ASSERT_EQ(host.sent[2].data.size(), sizeof(tSOFT_DOWN_ZOZ_INFO));
    tSOFT_DOWN_ZOZ_INFO record;
    std::memcpy(&record, host.sent[2].data.data(), sizeof record);
    EXPECT_EQ(record.iDownBlockCnt, 22);
    EXPECT_EQ(record.pStore, &host.App().stDownStore);

    // Blocks 2 to 21 bring the count to 21 × 217 = 4557 bytes.
    for (uint16_t n = 2; n <= 21; ++n)
        Block(n);
    EXPECT_EQ(Label("lblValue1"), "4557 / 4660");
    EXPECT_TRUE(Abort()->isEnabled()) << "not yet past 4566";
    // The last block completes the count; 4660 is past 4566, so Abort is disabled from here on.
    Block(22);
    EXPECT_EQ(Label("lblValue1"), "4660 / 4660");
    EXPECT_EQ(progress->findChild<QProgressBar*>("progressBar1")->value(), 4660);
    EXPECT_FALSE(Abort()->isEnabled());

    const struct {
        uint8_t code;
        const char* text;
    } steps[] = {{1, "Flash ROM Erasing..."}, {2, "Flash ROM Writing..."}, {3, "Download completed."}};
    // Each status answer only changes the message; no request follows, as the size check below
    // confirms.
    for (const auto& s : steps) {
        Status(s.code);
        EXPECT_EQ(Label("lblMessage"), s.text);
    }
    EXPECT_EQ(Abort()->text(), "OK");
    EXPECT_TRUE(Abort()->isEnabled());
    EXPECT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(dialogs.Count(), 0u);

    // After completion the button reads OK: clicking it shows the restart box, exits the host once
    // and closes with OK.
    Abort()->click();
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<QString>{kRestart});
    EXPECT_EQ(host.exits, 1);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(progress->result(), FProgress::OK);
}

TEST_F(ProgressTest, AbortBeforeTheAbortPointStopsTheLinkAndHasTheOperatorRestart) {
    Open();
    ToData();
    // Block 2 leaves the count at 434, far below the abort point, so a Yes still stops the link.
    Block(2);
    dialogs.AnswerConfirm(platform::MSG_YES);
    Abort()->click();
    EXPECT_EQ(host.aborts, 1);
    // The exit is awaited because it need not have happened yet when click returns.
    ASSERT_TRUE(WaitUntil([&] { return host.exits == 1; }));
    EXPECT_EQ(dialogs.MessageTexts(),
              (std::vector<QString>{"Confirm: Abort download?", "Information: Download is Aborted.",
                                    kRestart}));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(progress->result(), FProgress::Abort);
}

TEST_F(ProgressTest, NoToTheAbortQuestionGoesOn) {
    Open();
    ToData();
    // No leaves the link untouched, with the window open and Abort still offered.
    dialogs.AnswerConfirm(platform::MSG_NO);
    Abort()->click();
    EXPECT_EQ(host.aborts, 0);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(Abort()->isEnabled());
}

TEST_F(ProgressTest, AYesThatComesAfterTheCountPassedTheAbortPointIsIgnored) {
    Open();
    ToData();
    // Replaces the scripted dialogs for this one click so blocks can arrive while the question is
    // open.
    AnswerDuringQuestion backend;
    // All blocks up to 22 arrive before the Yes, taking the count to 4660, past the abort point.
    backend.during = [&] {
        for (uint16_t n = 2; n <= 22; ++n)
            Block(n);
    };
    platform::ui::DialogBackend* previous = platform::ui::SetDialogBackend(&backend);
    Abort()->click();
    // Put back right after the click so the rest of the test and the fixture use the previous
    // backend.
    platform::ui::SetDialogBackend(previous);
    // Only the question is shown; the late Yes brings no "aborted" box.
    EXPECT_EQ(backend.texts, std::vector<QString>{"Abort download?"});
    EXPECT_EQ(host.aborts, 0);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(Abort()->isEnabled());
    // The download then finishes normally.
    Status(3);
    EXPECT_EQ(Abort()->text(), "OK");
}

TEST_F(ProgressTest, AOneBlockSetNeverOffersAbortOnceItsBlockIsCounted) {
    // 100 bytes fit in the first 217-byte block, so the ready answer already counts them all.
    Open(5, 100);
    AnswerAndWaitNext(RSP_DL_STARTED);
    // Between the start and ready answers Abort is still offered.
    EXPECT_TRUE(Abort()->isEnabled());
    AnswerAndWaitNext(RSP_DL_READY);
    EXPECT_EQ(Label("lblValue1"), "100 / 100");
    EXPECT_FALSE(Abort()->isEnabled());
}

TEST_F(ProgressTest, FailuresTakeTheOperatorBackToTheScreenWithThePollRunning) {
    const struct {
        const char* name;
        int32_t result;
        bool inData;  // during the block transfer, else answering the start
        std::vector<QString> boxes;
    } cases[] = {
        {"unit stops answering mid-download", RSP_NO_RESPONSE, true,
         {"Error: No response. Check communication cable and the equipment connected."}},
        {"no answer to the start", RSP_NO_RESPONSE, false,
         {"Error: No response. Check communication cable and the equipment connected."}},
        {"a complete answer", RSP_COMPLETE, true, {}},
        {"an unexpected answer", RSP_UNEXPECTED, true, {}},
    };
    // Each case reopens the window on the same fixture, so requests and boxes are cleared first;
    // exits are never reset and must stay 0 through all cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.sent.clear();
        dialogs.Clear();
        Open();
        // Data cases fail after block 2; the others fail on the start request itself.
        if (c.inData) {
            ToData();
            Block(2);
        }
        // The failing answer goes to whichever request is last: PTN_DOWN_DATA or PTN_DOWN_START.
        host.Deliver(host.sent.back().command_ptn, c.result);
        EXPECT_TRUE(BackOnScreenWithPoll());
        // Each of these failures closes with OK, whereas refused requests close with Abort.
        EXPECT_EQ(progress->result(), FProgress::OK);
        EXPECT_EQ(dialogs.MessageTexts(), c.boxes);
        EXPECT_EQ(host.exits, 0);
    }
}

// The interface cannot be opened: the failure comes inside the send, as the
// link reports it (pattern 0), and the request is refused. One box; the
// window closes and the poll stays suspended as after any open failure, so
// no second box follows from the next poll.
TEST_F(ProgressTest, AnInterfaceThatCannotBeOpenedShowsOneBoxAndLeavesThePollSuspended) {
    // Every send is refused and answered at once, from within the send, with command 0 and a
    // communication error.
    host.acceptRequests = false;
    host.onSend = [&](const auto&) { host.Deliver(0, RSP_COMM_ERROR); };
    Open();
    ASSERT_TRUE(WaitUntil([&] { return !progress->isVisible(); }));
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<QString>{"Error: Could not open network interface."});
    EXPECT_EQ(progress->result(), FProgress::Abort);
    EXPECT_TRUE(host.cnctSendingFlag) << "the poll stays suspended";
    EXPECT_FALSE(host.downloadingFlag);
    EXPECT_EQ(host.exits, 0);
}

TEST_F(ProgressTest, ARefusedRequestClosesWithAbortAndThePollResumes) {
    Open();
    // The start is accepted; anything sent after it is refused.
    host.acceptRequests = false;
    host.Deliver(PTN_DOWN_START, RSP_DL_STARTED);
    // The refused information request is still recorded, and the window closes only after it.
    ASSERT_TRUE(WaitUntil([&] { return host.sent.size() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return !progress->isVisible(); }));
    EXPECT_TRUE(BackOnScreenWithPoll());
    EXPECT_EQ(progress->result(), FProgress::Abort);
}

TEST_F(ProgressTest, ASetThatCannotBeParsedSendsNothing) {
    // A kind 4 set with the default 300 bytes passes the check first.
    const std::string set = WriteSet("set", 4);
    ASSERT_EQ(host.GetDownloadFileCheck(set, 4), kSetComplete);
    // Changed on its medium after the check: data beyond the image.
    Write("set/SDS.mot", SRecords('2', 0x1F0000, softtest::RandomBytes(64, 3)));
    // Shown by hand because Open would write and check its own fresh set.
    host.connectPtn = CNCT_SDS1;
    host.filePtn = 4;
    progress->Initialize();
    progress->show();
    ASSERT_TRUE(WaitUntil([&] { return !progress->isVisible(); }));
    // Parsing fails before the start request, so nothing is sent and the poll is free again.
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(BackOnScreenWithPoll());
    EXPECT_EQ(progress->result(), FProgress::Abort);
    EXPECT_EQ(dialogs.Count(), 1u) << "the parser's message";
}

TEST_F(ProgressTest, AnActivationDuringTheStartNeitherClosesNorRestarts) {
    Open();
    ASSERT_EQ(host.sent.size(), 1u);
    // Activation and show events reach the window while the start is pending; neither may close it
    // or send the start again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(progress, &activate);
    QShowEvent shown;
    QApplication::sendEvent(progress, &shown);
    progress->activateWindow();
    AnswerAndWaitNext(RSP_DL_STARTED);
    EXPECT_TRUE(progress->isVisible());
    // A second start would have come before the information request.
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].command_ptn, PTN_DOWN_INFO);
}

}  // namespace
