// The main menu on its own: the unit display and its miss fields, the saved
// status and the location texts.

#include <gtest/gtest.h>

#include <QLabel>
#include <vector>

#include "link/ComDefs.h"
#include "link/ComParam.h"
#include "screens/FMainMenu.h"

using namespace ZOZ;
using namespace ZOZ::Communication;

namespace {

// One answer fed to the menu: the unit that was polled, the result code, the EM byte put into a
// complete frame, and the pattern, which is connect unless given.
struct Answer {
    int32_t asked;   // the unit polled
    int32_t result;  // iResult
    uint8_t em;      // EM of the answer frame (complete answers)
    int32_t ptn = PTN_CONNECT;
};

// One scenario: answers fed in order, then the expected text of the unit's label and its miss
// field.
struct UnitCase {
    const char* name;
    std::vector<Answer> answers;
    int32_t unit;
    const char* display;
    int32_t miss;
};

// A connect answer frame: STX LEN(2) TYPE BLOCK(2) NODE EM COM ETX BCC.
std::vector<uint8_t> Frame(uint8_t em) {
    // Only em varies; every other byte is the same in each test frame.
    return {0x02, 0x00, 0x03, 0x80, 0x80, 0x01, 0x1F, em, 0x02, 0x03, 0x00};
}

QString Display(FMainMenu& menu, int32_t unit) {
    // Label names indexed by unit number; only units 1 to 4 and 7 have a label here.
    const char* names[8] = {nullptr,   "lblIIS1", "lblIIS2", "lblSDS1",
                            "lblSDS2", nullptr,   nullptr,   "lblEDS"};
    return menu.findChild<QLabel*>(names[unit])->text();
}

void Feed(FMainMenu& menu, const Answer& a) {
    menu.SendConnectRequest(a.asked);  // no window: only remembers the unit
    std::vector<uint8_t> frame = Frame(a.em);
    _tCOM_RESPONSE_PARAM rsp;
    rsp.CNCT = a.asked;
    rsp.command_ptn = a.ptn;
    rsp.iResult = a.result;
    // Only complete answers carry a frame; every other result arrives with length 0 and a null
    // pointer.
    rsp.dwDataLen = a.result == RSP_COMPLETE ? int32_t(frame.size()) : 0;
    rsp.pbyData = a.result == RSP_COMPLETE ? frame.data() : nullptr;
    menu.ReceiveResponse(&rsp);
}

TEST(MainMenuUnits, AnswersChangeDisplayAndMissFieldsAsTheRulesSay) {
    const int32_t NR = RSP_NO_RESPONSE, OK = RSP_COMPLETE;
    // Worked EDS case: an answer shows CONNECT with miss 0. One miss keeps CONNECT with miss 1,
    // and a second miss in a row gives DISCONNECT with miss back to 0. RSP_REPLACED changes
    // neither value, and a complete answer of another pattern is ignored.
    const UnitCase cases[] = {
        {"own answer connects", {{CNCT_IIS1, OK, 0x31}}, CNCT_IIS1, "CONNECT", 0},
        {"answer naming IIS2 to IIS1's poll disconnects IIS2",
         {{CNCT_IIS2, OK, 0x32}, {CNCT_IIS1, OK, 0x32}},
         CNCT_IIS2,
         "DISCONNECT",
         0},
        {"... and leaves IIS1 as it was",
         {{CNCT_IIS1, OK, 0x31}, {CNCT_IIS1, NR, 0}, {CNCT_IIS1, OK, 0x32}},
         CNCT_IIS1,
         "CONNECT",
         1},
        {"EM naming no unit disconnects the polled one",
         {{CNCT_SDS2, OK, 0x34}, {CNCT_SDS2, OK, 0x35}},
         CNCT_SDS2,
         "DISCONNECT",
         0},
        {"EM 0x36 names no unit either",
         {{CNCT_SDS1, OK, 0x33}, {CNCT_SDS1, OK, 0x36}},
         CNCT_SDS1,
         "DISCONNECT",
         0},
        {"one miss is forgiven", {{CNCT_EDS, OK, 0x37}, {CNCT_EDS, NR, 0}}, CNCT_EDS, "CONNECT", 1},
        {"two misses in a row disconnect",
         {{CNCT_EDS, OK, 0x37}, {CNCT_EDS, NR, 0}, {CNCT_EDS, NR, 0}},
         CNCT_EDS,
         "DISCONNECT",
         0},
        {"an answer in between resets the count",
         {{CNCT_EDS, OK, 0x37}, {CNCT_EDS, NR, 0}, {CNCT_EDS, OK, 0x37}, {CNCT_EDS, NR, 0}},
         CNCT_EDS,
         "CONNECT",
         1},
        {"a partial answer counts as a failure",
         {{CNCT_IIS2, OK, 0x32}, {CNCT_IIS2, RSP_PARTIAL, 0}, {CNCT_IIS2, RSP_UNEXPECTED, 0}},
         CNCT_IIS2,
         "DISCONNECT",
         0},
        {"a poll replaced by a more urgent request is no miss",
         {{CNCT_EDS, OK, 0x37}, {CNCT_EDS, NR, 0}, {CNCT_EDS, RSP_REPLACED, 0},
          {CNCT_EDS, RSP_REPLACED, 0}},
         CNCT_EDS,
         "CONNECT",
         1},
        {"a complete answer of another pattern changes nothing",
         {{CNCT_SDS1, OK, 0x33}, {CNCT_SDS1, OK, 0x35, PTN_SOFT_VER}},
         CNCT_SDS1,
         "CONNECT",
         0},
    };
    for (const UnitCase& c : cases) {
        // A fresh menu per case keeps displays and miss counts from carrying over between
        // scenarios.
        FMainMenu menu;
        for (const Answer& a : c.answers)
            Feed(menu, a);
        EXPECT_EQ(Display(menu, c.unit), c.display) << c.name;
        EXPECT_EQ(menu.MissField(c.unit), c.miss) << c.name;
    }
}

TEST(MainMenuUnits, AllDisConnectKeepsTheMissFields) {
    FMainMenu menu;
    // One answer and then one miss leave IIS1 connected with miss field 1.
    Feed(menu, {CNCT_IIS1, RSP_COMPLETE, 0x31});
    Feed(menu, {CNCT_IIS1, RSP_NO_RESPONSE, 0});
    // AllDisConnect sets every label and its colour to the disconnected look but leaves the miss
    // counts.
    menu.AllDisConnect();
    for (int32_t unit : kAllUnits)
        EXPECT_EQ(Display(menu, unit), "DISCONNECT");
    EXPECT_EQ(menu.MissField(CNCT_IIS1), 1);
    EXPECT_EQ(menu.findChild<QLabel*>("lblIIS1")->palette().color(QPalette::WindowText),
              FMainMenu::kDisconnectColor);
}

TEST(MainMenuStatus, SavedStatusFollowsTheActiveLogScreen) {
    FMainMenu menu;
    QLabel* saved = menu.findChild<QLabel*>("lblFileSave");
    EXPECT_EQ(saved->text(), "N/A");
    // Given a state, RefreshLogStatus stores it for that child and shows it; without one, it shows
    // the child's stored state. 0 shows UNSAVED, 1 SAVED and 255 N/A. A screen that keeps no log
    // shows N/A, and the main menu leaves the text alone.
    menu.RefreshLogStatus(Child::Hist, 0);
    EXPECT_EQ(saved->text(), "UNSAVED");
    menu.RefreshLogStatus(Child::LogSelect);
    EXPECT_EQ(saved->text(), "N/A") << "another screen shows N/A whatever Hist holds";
    menu.RefreshLogStatus(Child::MainMenu);
    EXPECT_EQ(saved->text(), "N/A") << "the main menu leaves the display alone";
    menu.RefreshLogStatus(Child::Hist);
    EXPECT_EQ(saved->text(), "UNSAVED");
    menu.RefreshLogStatus(Child::STestDL, 1);
    EXPECT_EQ(saved->text(), "SAVED");
    menu.RefreshLogStatus(Child::STestDL, 255);
    EXPECT_EQ(saved->text(), "N/A");
    // SetSavedStatus changes only the text, so the later refresh of STestDL shows its stored 255
    // again.
    menu.SetSavedStatus(0);
    EXPECT_EQ(saved->text(), "UNSAVED");
    menu.RefreshLogStatus(Child::STestDL);
    EXPECT_EQ(saved->text(), "N/A") << "SetSavedStatus stores nothing";
}

TEST(MainMenuStatus, LocationTextsOfTheWholeFamily) {
    struct Case {
        // A pointer to one location method, the child that is active when it is called, and the
        // expected text.
        void (FMainMenu::*member)(Child);
        Child active;
        const char* text;  // nullptr: unchanged
    };
    // Each call shows one screen name, or a parent and child pair joined by a newline. The
    // selection screen itself leaves the text alone, and ChildScrEND empties it.
    const Case cases[] = {
        {&FMainMenu::ChangeSWVer, Child::SoftVer, "/SYSTEM SW VERSION"},
        {&FMainMenu::ChangeTest, Child::STestSelect, "/TEST"},
        {&FMainMenu::ChangeMonitoring, Child::Monitoring, "/UNIT ID"},
        {&FMainMenu::ChangeOtherMainte, Child::OtherMainte, "/OTHER FUNCTIONS"},
        {&FMainMenu::ChangeSoftDown, Child::SoftDown, "/SW DOWNLOAD"},
        {&FMainMenu::ChangeAdminMainte, Child::OtherAdmin, "/ADMIN OTHER FUNCTIONS"},
        {&FMainMenu::ChangeAddToSW, Child::AddToSW,
         "/ADMIN OTHER FUNCTIONS\n/ADD TO AVAILABLE SOFTWARE"},
        {&FMainMenu::ChangeSoftDNSelect, Child::SoftDLfromZOZ, "/SW DOWNLOAD\n/DOWNLOAD FROM ZOZ"},
        {&FMainMenu::ChangeOtherFunctions, Child::ViewFile, "/OTHER FUNCTIONS\n/VIEW FILE"},
        {&FMainMenu::ChangeOtherFunctions, Child::CRC, "/OTHER FUNCTIONS\n/CRC VERIFICATION"},
        {&FMainMenu::ChangeOtherFunctions, Child::OtherMainte, nullptr},
        {&FMainMenu::ChangeLogSelect, Child::Hist, "/LOG\n/HISTORICAL DATA"},
        {&FMainMenu::ChangeLogSelect, Child::LogSelect, nullptr},
        {&FMainMenu::ChangeTestSelect, Child::STestDL, "/TEST\n/SELF TEST DOWNLOAD"},
        {&FMainMenu::ChangeTestSelect, Child::VisualTest, "/TEST\n/VISUAL TEST EXECUTED"},
        {&FMainMenu::ChangeTestSelect, Child::PatternTest, "/TEST\n/PATTERN TEST EXECUTED"},
        {&FMainMenu::ChangeTestSelect, Child::STestSelect, nullptr},
        {&FMainMenu::ChildScrEND, Child::OtherMainte, ""},
    };
    FMainMenu menu;
    QLabel* location = menu.findChild<QLabel*>("lblLocation2");
    for (const Case& c : cases) {
        // A marker set before each call shows whether the call left the text untouched.
        location->setText("before");
        (menu.*c.member)(c.active);
        EXPECT_EQ(location->text(), c.text ? QString(c.text) : QString("before"))
            << Index(c.active) << " " << (c.text ? c.text : "(unchanged)");
    }
    location->setText("before");
    // Enabling the menu also clears the location text.
    menu.EnableControls(1);
    EXPECT_EQ(location->text(), "") << "activation clears the location";
}

}  // namespace

// Every control lives inside the panel: a control left without a parent
// would be a window of its own, never closed with the program.
TEST(MainMenuControls, EveryControlIsInsideThePanel) {
    FMainMenu menu;
    const QList<QWidget*> controls = menu.findChildren<QWidget*>();
    // More than 20 children rules out an empty search passing with nothing checked.
    ASSERT_GT(controls.size(), 20);
    for (QWidget* w : controls)
        EXPECT_EQ(w->window(), &menu) << w->objectName().toStdString();
    // The location prefix is part of the panel too, though never shown.
    EXPECT_NE(menu.findChild<QLabel*>("lblLocation"), nullptr);
}
