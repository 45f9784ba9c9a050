// The version screen: the request for each unit and kind, and what each
// answer lists.

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "SoftScreenTest.h"
#include "link/ComDefs.h"
#include "screens/software/FSoftVer.h"

namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;
using namespace softscreentest;

// The two rows a software answer with the digits 1, 2, 3, 4 lists. The last two digits give the
// application version (3.4) and the first two give the boot version (1.2). Each row has the part
// number padded to 16 columns, then the version padded to 10, then the notes.
constexpr const char* kApp34 = "ZUNSIGN10xx     3.4       SIGN Application";
constexpr const char* kBoot12 = "ZUNSIGN10xx     1.2       SIGN Boot";

// The fixture's host records each request a screen sends in `sent` and hands answers back to the
// screen through `Deliver`. Each test builds its own screen on that host.
class SoftVerTest : public ScreenFixture {
protected:
    // Clicks the unit first, then the kind. The unit's radio button is named after the unit, so
    // CNCT_SDS1 clicks rdo_SDS1.
    void Choose(FSoftVer& screen, int32_t unit, bool data) {
        Find(&screen, QString("rdo_%1").arg(zUnitName(unit)).toLatin1().constData())->click();
        Find(&screen, data ? "rdo_Data" : "rdo_Soft")->click();
    }
    // Yields true only when all four controls are enabled. The tests expect all four to go off
    // together while an answer is awaited and to come back once it arrives.
    bool Enabled(FSoftVer& screen) {
        for (const char* name : {"btn_GetVerInf", "grpbx_EM", "grpbx_DType", "listBox_Version"})
            if (!screen.findChild<QWidget*>(name)->isEnabled()) return false;
        return true;
    }
};

TEST_F(SoftVerTest, EachUnitAndKindAsksItsUnitAndListsItsRows) {
    // EDS 1.6, SDS 2.4, IIS 3.0 in the data answer.
    const std::vector<uint8_t> data = Answer(0x06, {1, 6, 2, 4, 3, 0});
    // Software answer with the digits 1, 2, 3, 4. As a worked case, it lists kApp34 and then
    // kBoot12 for every unit.
    const std::vector<uint8_t> soft = Answer(0x04, {1, 2, 3, 4});
    const struct {
        int32_t unit;
        bool data;
        QStringList rows;
    } cases[] = {
        {CNCT_IIS1, false, {kApp34, kBoot12}},
        {CNCT_IIS2, false, {kApp34, kBoot12}},
        {CNCT_SDS1, false, {kApp34, kBoot12}},
        {CNCT_SDS2, false, {kApp34, kBoot12}},
        {CNCT_EDS, false, {kApp34, kBoot12}},
        {CNCT_IIS1, true, {"ZUNSIGN10xx     3.0       SIGN IIS Data"}},
        {CNCT_IIS2, true, {"ZUNSIGN10xx     3.0       SIGN IIS Data"}},
        {CNCT_SDS1, true, {"ZUNSIGN10xx     2.4       SIGN SDS Data"}},
        {CNCT_SDS2, true, {"ZUNSIGN10xx     2.4       SIGN SDS Data"}},
        {CNCT_EDS, true, {"ZUNSIGN10xx     1.6       SIGN EDS Data"}},
    };
    // One screen serves all ten cases. Each expected list therefore also shows that the previous
    // case's rows were replaced, not appended.
    FSoftVer screen(&host);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(zUnitName(c.unit)) + (c.data ? " data" : " soft"));
        // Cleared so that `sent` holds only the request this case's button press makes.
        host.sent.clear();
        Choose(screen, c.unit, c.data);
        Find(&screen, "btn_GetVerInf")->click();
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].CNCT, c.unit);
        // The kind decides the command pattern. Both kinds go out at priority 2 and carry no data.
        EXPECT_EQ(host.sent[0].command_ptn, c.data ? PTN_DATA_VER : PTN_SOFT_VER);
        EXPECT_EQ(host.sent[0].iPriority, 2);
        EXPECT_TRUE(host.sent[0].data.empty());
        EXPECT_FALSE(Enabled(screen)) << "waiting for the answer";
        // The answer goes back under the pattern and unit the screen itself sent. Data cases get
        // the data frame and the others get the software frame.
        host.Deliver(host.sent[0].command_ptn, RSP_COMPLETE, c.data ? data : soft, c.unit);
        EXPECT_EQ(Rows(&screen, "listBox_Version"), c.rows);
        EXPECT_TRUE(Enabled(screen));
    }
}

// The same software request, answered with different results and frames. A failed result or a
// frame that does not fit lists nothing, but RSP_UNEXPECTED still lists.
TEST_F(SoftVerTest, AnswersListWhatTheyHoldUnlessTheRequestFailed) {
    const struct {
        const char* name;
        int32_t result;
        std::vector<uint8_t> frame;
        QStringList rows;
    } cases[] = {
        {"digits as bytes", RSP_COMPLETE, Answer(0x04, {1, 2, 3, 4}), {kApp34, kBoot12}},
        {"digits as characters", RSP_COMPLETE, Answer(0x04, {'1', '2', '3', '4'}),
         {kApp34, kBoot12}},
        {"letters stay letters", RSP_COMPLETE, Answer(0x04, {'B', 0, 'A', 7}),
         {"ZUNSIGN10xx     A.7       SIGN Application", "ZUNSIGN10xx     B.0       SIGN Boot"}},
        // A no-response report carries the last frame received: an earlier answer.
        {"no response with an earlier frame", RSP_NO_RESPONSE, Answer(0x04, {1, 2, 3, 4}), {}},
        {"interface failure", RSP_COMM_ERROR, Answer(0x04, {1, 2, 3, 4}), {}},
        {"an unexpected result still lists its rows", RSP_UNEXPECTED, Answer(0x04, {1, 2, 3, 4}),
         {kApp34, kBoot12}},
        {"another command", RSP_COMPLETE, Answer(0x08, {1, 2, 3, 4}), {}},
        {"cut short before its versions", RSP_COMPLETE, {0x02, 0, 0, 0x80, 0x80, 1, 1, 0x31, 0x04, 1, 2},
         {}},
        {"no frame at all", RSP_COMPLETE, {}, {}},
    };
    // The screen keeps its defaults, IIS1 and Application / Boot, because no case chooses anything
    // else.
    FSoftVer screen(&host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pressed each time so that the screen is waiting when the answer arrives.
        Find(&screen, "btn_GetVerInf")->click();
        host.Deliver(PTN_SOFT_VER, c.result, c.frame, CNCT_IIS1);
        // For the failing cases, an empty list also shows that the rows of the case before were
        // cleared.
        EXPECT_EQ(Rows(&screen, "listBox_Version"), c.rows);
        EXPECT_TRUE(Enabled(screen));
    }
}

TEST_F(SoftVerTest, NoResponseReenablesAndTheWindowsBoxIsShown) {
    FSoftVer screen(&host);
    Find(&screen, "btn_GetVerInf")->click();
    // A no-response result with no frame leaves the list empty and shows exactly one error box.
    host.Deliver(PTN_SOFT_VER, RSP_NO_RESPONSE);
    EXPECT_TRUE(Enabled(screen));
    EXPECT_TRUE(Rows(&screen, "listBox_Version").isEmpty());
    EXPECT_EQ(dialogs.MessageTexts(),
              std::vector<QString>{
                  "Error: No response. Check communication cable and the equipment connected."});
}

TEST_F(SoftVerTest, ARefusedRequestLeavesTheScreenUsableAndEmpty) {
    // The host turns the request down. It is still recorded, as `sent` holding one entry shows,
    // but the screen must not wait for an answer that never comes.
    host.acceptRequests = false;
    FSoftVer screen(&host);
    Find(&screen, "btn_GetVerInf")->click();
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_TRUE(Enabled(screen));
    EXPECT_TRUE(Rows(&screen, "listBox_Version").isEmpty());
}

TEST_F(SoftVerTest, PressingAgainListsOnlyTheNewAnswerAndHidingEmptiesTheList) {
    FSoftVer screen(&host);
    // Shown so that the hide at the end really hides the screen.
    screen.show();
    Find(&screen, "btn_GetVerInf")->click();
    // The first answer lists other versions. The second press must drop those rows before listing
    // the new answer.
    host.Deliver(PTN_SOFT_VER, RSP_COMPLETE, Answer(0x04, {5, 6, 7, 8}));
    Find(&screen, "btn_GetVerInf")->click();
    host.Deliver(PTN_SOFT_VER, RSP_COMPLETE, Answer(0x04, {1, 2, 3, 4}));
    EXPECT_EQ(Rows(&screen, "listBox_Version"), (QStringList{kApp34, kBoot12}));
    // Cleared so that only what hiding reports is counted: "ChildScrEND", once.
    host.locations.clear();
    screen.hide();
    EXPECT_TRUE(Rows(&screen, "listBox_Version").isEmpty());
    EXPECT_EQ(host.locations, std::vector<std::string>{"ChildScrEND"});
}

// Checks the fixed texts, the default choices (Application / Boot and IIS1) and the list's
// extended selection mode.
TEST_F(SoftVerTest, ShowsTheControlsAndTextsOfTheScreen) {
    FSoftVer screen(&host);
    EXPECT_EQ(screen.windowTitle(),
              "RX-9 Sign Portable Test Equipment - Sysytem Software Version Screen -");
    EXPECT_EQ(Text(&screen, "Label1"), "SYSTEM SOFTWARE VERSION");
    EXPECT_EQ(Text(&screen, "Label3"), "SOFTWARE LOADED INTO THE TRAIN");
    EXPECT_EQ(Text(&screen, "Label2"), "PART.NO   VERSION   NOTES");
    EXPECT_EQ(Find<QGroupBox>(&screen, "grpbx_DType")->title(), "Version Information Type");
    EXPECT_EQ(Find(&screen, "rdo_Soft")->text(), "Application / Boot");
    EXPECT_TRUE(Find(&screen, "rdo_Soft")->isChecked());
    EXPECT_EQ(Find(&screen, "rdo_Data")->text(), "Data");
    EXPECT_TRUE(Find(&screen, "rdo_IIS1")->isChecked());
    EXPECT_EQ(Find(&screen, "btn_GetVerInf")->text(), "Get Version Info.");
    EXPECT_EQ(Find<QListWidget>(&screen, "listBox_Version")->selectionMode(),
              QAbstractItemView::ExtendedSelection);
}

}  // namespace
