// The download menu and the download-from-ZOZ screen: the menu's set check,
// the store list for every unit and kind, the unit's versions, and what a
// press of "DOWNLOAD SELECTED SOFTWARE" hands to the progress window.

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "SoftScreenTest.h"
#include "link/ComDefs.h"
#include "screens/software/FProgress.h"
#include "screens/software/FSoftDLfromZOZ.h"
#include "screens/software/FSoftDownSelect.h"

namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;
using namespace softscreentest;

using DownloadMenuTest = ScreenFixture;

TEST_F(DownloadMenuTest, CheckAnswersOneWhenAFileOfTheSetIsMissing) {
    FSoftDownSelect menu(&host);
    // Constructing the menu hands its set check to the host.
    ASSERT_TRUE(host.downloadFileCheck) << "registered with the window";
    const std::string set = WriteSet("set", 4);
    // A kind 4 set is complete and raises no box.
    EXPECT_EQ(host.GetDownloadFileCheck(set, 4), kSetComplete);
    EXPECT_EQ(kSetComplete, 0);
    EXPECT_EQ(dialogs.Count(), 0u);
    // Checked as kind 5, the same folder lacks EDS.mot, so the check warns with the full file name
    // and answers 1.
    EXPECT_EQ(host.GetDownloadFileCheck(set, 5), kSetFileMissing);
    EXPECT_EQ(kSetFileMissing, 1);
    EXPECT_EQ(dialogs.MessageTexts(),
              std::vector<QString>{QString::fromStdString("Warning: Could not open [ " + set +
                                                          "/EDS.mot ] file.")});
}

TEST_F(DownloadMenuTest, ButtonLeadsToTheDownloadScreenWithThePollStoppedMeanwhile) {
    FSoftDownSelect menu(&host);
    EXPECT_EQ(menu.windowTitle(), "RX-9 Sign Portable Test Equipment - Software Download Screen -");
    EXPECT_EQ(Text(&menu, "Label4"), "SOFTWARE DOWNLOAD");
    EXPECT_EQ(Text(&menu, "Label1"), "Download is performed from ZOZ.");
    // The click switches the host to the download screen, logs its location and stops, then
    // restarts the timer, in that order.
    Find(&menu, "Button_FromZoz")->click();
    EXPECT_EQ(host.activated, std::vector<Child>{Child::SoftDLfromZOZ});
    EXPECT_EQ(host.locations, std::vector<std::string>{"ChangeSoftDNSelect"});
    EXPECT_EQ(host.timerCalls, (std::vector<bool>{false, true}));

    // Showing the menu suspends periodic sends; hiding it resumes them and logs the child screen's
    // end.
    menu.show();
    EXPECT_TRUE(host.noPeriodicSendFlag);
    menu.hide();
    EXPECT_FALSE(host.noPeriodicSendFlag);
    EXPECT_EQ(host.locations.back(), "ChildScrEND");
}

class DownloadScreenTest : public ScreenFixture {
protected:
    // The menu lends its set check to the screen through the window.
    void SetUp() override {
        ScreenFixture::SetUp();
        menu = std::make_unique<FSoftDownSelect>(&host);
    }
    void TearDown() override {
        menu.reset();
        ScreenFixture::TearDown();
    }
    void Choose(FSoftDLfromZOZ& screen, int32_t unit, const char* kind) {
        // Unit buttons are named rdo_ plus the unit's name; the kind button is clicked after the
        // unit.
        Find(&screen, QString("rdo_%1").arg(zUnitName(unit)).toLatin1().constData())->click();
        Find(&screen, kind)->click();
    }
    void Select(FSoftDLfromZOZ& screen, int row) {
        auto* list = Find<QListWidget>(&screen, "listBox_Version2");
        list->setCurrentRow(row);
    }

    std::unique_ptr<FSoftDownSelect> menu;
};

TEST_F(DownloadScreenTest, StoreListAndTargetFollowTheUnitAndKind) {
    // Two application versions, and one version in each data folder.
    for (const char* v : {"1.00", "2.01"})
        WriteSet(std::string("store/SIGNAPP/") + v, 1);
    WriteSet("store/SIGNIIS/3.00", 3);
    WriteSet("store/SIGNSDS/1.05", 4);
    WriteSet("store/SIGNEDS/0.90", 5);
    // Application rows come from SIGNAPP whatever the unit; data rows come from SIGNIIS for either
    // IIS, SIGNSDS for either SDS and SIGNEDS for EDS, with kinds 3, 4 and 5.
    const struct {
        int32_t unit;
        const char* kind;
        QStringList rows;
        int FilePtn;
    } cases[] = {
        {CNCT_IIS1, "rdo_Soft",
         {"ZUNSIGN10xx     1.00      SIGN Application", "ZUNSIGN10xx     2.01      SIGN Application"},
         1},
        {CNCT_EDS, "rdo_Soft",
         {"ZUNSIGN10xx     1.00      SIGN Application", "ZUNSIGN10xx     2.01      SIGN Application"},
         1},
        {CNCT_IIS1, "rdo_Data", {"ZUNSIGN10xx     3.00      SIGN IIS Data"}, 3},
        {CNCT_IIS2, "rdo_Data", {"ZUNSIGN10xx     3.00      SIGN IIS Data"}, 3},
        {CNCT_SDS1, "rdo_Data", {"ZUNSIGN10xx     1.05      SIGN SDS Data"}, 4},
        {CNCT_SDS2, "rdo_Data", {"ZUNSIGN10xx     1.05      SIGN SDS Data"}, 4},
        {CNCT_EDS, "rdo_Data", {"ZUNSIGN10xx     0.90      SIGN EDS Data"}, 5},
    };
    FSoftDLfromZOZ screen(&host);
    screen.EnableControls(1);  // the window activates it
    // The start request is refused, so the progress window closes at once.
    host.acceptRequests = false;
    // Every download question is answered Yes.
    dialogs.SetConfirmDefault(platform::MSG_YES);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(zUnitName(c.unit)) + " " + c.kind);
        Choose(screen, c.unit, c.kind);
        EXPECT_EQ(Rows(&screen, "listBox_Version2"), c.rows);
        // The last row is chosen, which for applications is version 2.01.
        Select(screen, int(c.rows.size()) - 1);
        // Cleared per case so each press must send exactly one start.
        host.sent.clear();
        Find(&screen, "btn_DLSlctSW")->click();
        // The press stores the chosen unit and the set's kind on the host before the start goes
        // out.
        EXPECT_EQ(host.connectPtn, c.unit);
        EXPECT_EQ(host.filePtn, c.FilePtn);
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].command_ptn, PTN_DOWN_START);
        EXPECT_EQ(host.sent[0].CNCT, c.unit);
        EXPECT_EQ(host.sent[0].iPriority, 1);
        EXPECT_FALSE(host.cnctSendingFlag) << "the poll resumes after the failed start";
    }
    // The first box of the whole run is the download question.
    EXPECT_EQ(dialogs.MessageTexts().front(), "Confirm: Are you sure you want to download software?");
}

TEST_F(DownloadScreenTest, NothingIsDownloadedWithoutSelectionCompleteSetAndYes) {
    WriteSet("store/SIGNAPP/1.00", 1);
    // An empty folder and one with a long name both become rows besides the complete set, three in
    // all.
    fs::create_directories(Path("store/SIGNAPP/empty"));
    fs::create_directories(Path("store/SIGNAPP/toolong7"));
    FSoftDLfromZOZ screen(&host);
    screen.EnableControls(1);
    ASSERT_EQ(Rows(&screen, "listBox_Version2").size(), 3);

    // No row selected.
    Find(&screen, "btn_DLSlctSW")->click();
    // Without a selection the press neither asks nor warns.
    EXPECT_EQ(dialogs.Count(), 0u);

    // An incomplete set warns; a folder name longer than the version column
    // is cut, so its set is not found either.
    for (int row : {1, 2}) {
        dialogs.Clear();
        Select(screen, row);
        Find(&screen, "btn_DLSlctSW")->click();
        ASSERT_EQ(dialogs.Count(), 1u);
        EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("Warning: Could not open [ "))
            << dialogs.MessageTexts()[0].toStdString();
    }
    // After the last Clear only row 2's warning remains: the folder toolong7 is looked up as
    // toolon.
    EXPECT_TRUE(dialogs.MessageTexts()[0].contains("SIGNAPP/toolon/qm37app.mot"));

    // No to the question: mFilePtn stays as it was.
    dialogs.Clear();
    // A sentinel kind that only a confirmed press would overwrite.
    host.filePtn = 77;
    dialogs.AnswerConfirm(platform::MSG_NO);
    Select(screen, 0);
    Find(&screen, "btn_DLSlctSW")->click();
    EXPECT_EQ(dialogs.MessageTexts(),
              std::vector<QString>{"Confirm: Are you sure you want to download software?"});
    EXPECT_EQ(host.filePtn, 77);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(DownloadScreenTest, VersionAnswersListTheRowOfTheChosenKind) {
    // Software answer with COM 0x04; the application row shows 3.4, from its third and fourth data
    // bytes.
    const std::vector<uint8_t> soft = Answer(0x04, {1, 2, 3, 4});
    // Data answer with COM 0x06: EDS reads 1.6 from the first pair and SDS 2.4 from the second.
    const std::vector<uint8_t> data = Answer(0x06, {1, 6, 2, 4, 3, 0});
    const struct {
        const char* name;
        int32_t unit;
        const char* kind;
        int32_t result;
        std::vector<uint8_t> frame;
        QStringList rows;
    } cases[] = {
        {"application only", CNCT_IIS1, "rdo_Soft", RSP_COMPLETE, soft,
         {"ZUNSIGN10xx     3.4       SIGN Application"}},
        {"data of SDS2", CNCT_SDS2, "rdo_Data", RSP_COMPLETE, data,
         {"ZUNSIGN10xx     2.4       SIGN SDS Data"}},
        {"data of EDS", CNCT_EDS, "rdo_Data", RSP_COMPLETE, data,
         {"ZUNSIGN10xx     1.6       SIGN EDS Data"}},
        {"a software answer while Data is chosen", CNCT_EDS, "rdo_Data", RSP_COMPLETE, soft, {}},
        {"no response carrying an earlier frame", CNCT_IIS1, "rdo_Soft", RSP_NO_RESPONSE, soft, {}},
        {"interface failure", CNCT_IIS1, "rdo_Soft", RSP_COMM_ERROR, soft, {}},
    };
    FSoftDLfromZOZ screen(&host);
    // Each case sends one version request for the chosen unit and kind; the download button stays
    // off until the answer is delivered, and any answer, even a failure, enables both buttons
    // again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.sent.clear();
        Choose(screen, c.unit, c.kind);
        Find(&screen, "btn_GetVerInf")->click();
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].CNCT, c.unit);
        EXPECT_EQ(host.sent[0].command_ptn,
                  std::string(c.kind) == "rdo_Data" ? PTN_DATA_VER : PTN_SOFT_VER);
        EXPECT_FALSE(Find(&screen, "btn_DLSlctSW")->isEnabled());
        host.Deliver(host.sent[0].command_ptn, c.result, c.frame, c.unit);
        EXPECT_EQ(Rows(&screen, "listBox_Version"), c.rows);
        EXPECT_TRUE(Find(&screen, "btn_DLSlctSW")->isEnabled());
        EXPECT_TRUE(Find(&screen, "btn_GetVerInf")->isEnabled());
    }
    // Activation empties the unit's list.
    screen.EnableControls(1);
    // An answer delivered after activation, with no request pending.
    host.Deliver(PTN_SOFT_VER, RSP_COMPLETE, soft);
    Find(&screen, "rdo_Soft")->click();
    // A second activation must leave the list empty, whatever the stray answer left.
    screen.EnableControls(1);
    EXPECT_TRUE(Rows(&screen, "listBox_Version").isEmpty());
}

TEST_F(DownloadScreenTest, ShowsTheControlsAndTextsOfTheScreen) {
    FSoftDLfromZOZ screen(&host);
    EXPECT_EQ(screen.windowTitle(),
              "RX-9 Sign Portable Test Equipment - Sysytem Software Download from ZOZ Screen -");
    EXPECT_EQ(Text(&screen, "Label1"), "SOFTWARE DOWNLOAD FROM ZOZ");
    EXPECT_EQ(Text(&screen, "Label3"), "SOFTWARE LOADED INTO THE TRAIN");
    EXPECT_EQ(Text(&screen, "Label2"), "PART.NO   VERSION   NOTES");
    EXPECT_EQ(Text(&screen, "label4"), "DOWNLOADABLE SOFTWARE");
    EXPECT_EQ(Text(&screen, "label5"), "PART.NO   VERSION   NOTES");
    EXPECT_EQ(Find(&screen, "rdo_Soft")->text(), "Application");
    EXPECT_TRUE(Find(&screen, "rdo_Soft")->isChecked());
    EXPECT_TRUE(Find(&screen, "rdo_IIS1")->isChecked());
    // The boot kind is neither offered nor shown.
    EXPECT_FALSE(Find(&screen, "rdo_Boot")->isEnabled());
    EXPECT_TRUE(Find(&screen, "rdo_Boot")->isHidden());
    EXPECT_EQ(Find(&screen, "btn_DLSlctSW")->text(), "DOWNLOAD SELECTED SOFTWARE");
    // Only one downloadable row can be chosen at a time.
    EXPECT_EQ(Find<QListWidget>(&screen, "listBox_Version2")->selectionMode(),
              QAbstractItemView::SingleSelection);
}

}  // namespace
