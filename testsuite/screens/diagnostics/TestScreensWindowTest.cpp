// The test screens in the whole window against the simulated sign network:
// the Unit-ID screen filled by the alternating poll, a silent unit, a
// refused Unit-ID request, a visual test started and stopped, a pattern sent.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "link/ComDefs.h"
#include "link/CZComManage.h"
#include "link/ComParam.h"
#include "platform/Trace.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/diagnostics/FMonitoring.h"
#include "screens/diagnostics/FVisualTest.h"
#include "shell/ShellTestUtil.h"
#include "shell/ZOZMain.h"
#include "signsim/SimBackends.h"

using namespace ZOZ;
using namespace ZOZ::Communication;
using platform::ui::ScriptedDialogs;
using shelltest::WaitUntil;

namespace {

// Name the simulated network is registered under; the config folder is built with the same name.
constexpr const char* kSim = "SIMTESTSCREENS";
// Expected statuses of all five rows once every unit has answered.
const std::vector<QString> kAllIds = {"IIS 1", "IIS 2", "SDS 1", "SDS 2", "EDS"};

class TestScreensWindow : public ::testing::Test {
protected:
    // Each test calls this first. It registers the network, moves the working directory into the
    // config folder and builds the window, and TearDown undoes these steps in reverse order.
    void Open(signsim::Scenario scenario = signsim::Scenario::Default()) {
        scenario.bitRate = 0;
        network = std::make_shared<signsim::Network>(scenario);
        signsim::RegisterNetwork(kSim, network);
        config = std::make_unique<shelltest::ConfigFolder>(kSim);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(config->root);  // the trace log goes below it
        window = std::make_unique<ZOZMain>(config->Path());
        window->show();
        monitoring = dynamic_cast<FMonitoring*>(window->ChildForm(Child::Monitoring));
        visual = dynamic_cast<FVisualTest*>(window->ChildForm(Child::VisualTest));
        // Stops the test at once if either screen is missing, since later checks dereference these
        // pointers.
        ASSERT_NE(monitoring, nullptr);
        ASSERT_NE(visual, nullptr);
    }

    void TearDown() override {
        // The window goes first, before the network it was built against is unregistered and the
        // old directory is restored.
        window.reset();
        if (network) signsim::UnregisterNetwork(kSim);
        // oldCwd stays empty when Open never reached that step, so the directory is then left
        // alone.
        if (!oldCwd.empty()) std::filesystem::current_path(oldCwd);
    }

    // A control by name, in the window or in one screen (names repeat across screens).
    template <class T = QPushButton>
    T* Find(const char* name, Child in = Child::Max) {
        // Child::Max, the default, searches the whole window. Otherwise only that one screen is
        // searched, because names such as btn_Exec repeat.
        QWidget* scope = in == Child::Max ? static_cast<QWidget*>(window.get())
                                          : window->ChildForm(in);
        T* widget = scope ? scope->findChild<T*>(name) : nullptr;
        // A missing control is recorded as a test failure, and null is returned.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Location() { return Find<QLabel>("lblLocation2")->text(); }
    std::vector<QString> Ids() {
        std::vector<QString> out;
        for (int row = 0; row < 5; ++row)
            out.push_back(monitoring->Status(row));
        return out;
    }
    // Menu titles are matched with their ampersand, e.g. "&Maintenance". Returns null if the menu
    // or item is absent.
    QAction* MenuItem(const QString& menu, const QString& item) {
        for (QAction* top : window->menuBar()->actions())
            if (top->text() == menu && top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == item) return a;
        return nullptr;
    }
    // Stops the window's timer once nothing is outstanding, so a test can tick by hand.
    void HoldThePoll() {
        window->EnableTimer(false);
        // Waits for any request already under way to finish, so from here on only Timer500_Tick
        // starts polls.
        ASSERT_TRUE(WaitUntil([&] { return !window->Poll().mCnctSendingFlag; }));
    }
    // The visual or pattern test screen, through the test menu.
    void OpenTest(const char* button) {
        // Opens the test menu first, since the visual and pattern screens are reached through its
        // buttons.
        Find("cmdTest")->click();
        Find(button)->click();
    }

    ScriptedDialogs dialogs;
    std::shared_ptr<signsim::Network> network;
    std::unique_ptr<shelltest::ConfigFolder> config;
    std::filesystem::path oldCwd;
    std::unique_ptr<ZOZMain> window;
    FMonitoring* monitoring = nullptr;
    FVisualTest* visual = nullptr;
};

TEST_F(TestScreensWindow, TestAndUnitIdAreReachableFromButtonsAndMenus) {
    Open();
    window->EnableTimer(false);
    EXPECT_TRUE(Find("cmdTest")->isEnabled());
    EXPECT_TRUE(Find("cmdMonitoring")->isEnabled());
    ASSERT_NE(MenuItem("&Maintenance", "Test"), nullptr);
    EXPECT_TRUE(MenuItem("&Maintenance", "Test")->isEnabled());
    EXPECT_TRUE(MenuItem("&Maintenance", "Unit-ID")->isEnabled());

    MenuItem("&Maintenance", "Unit-ID")->trigger();
    EXPECT_TRUE(monitoring->isVisible());
    EXPECT_EQ(Location(), "/UNIT ID");
    MenuItem("&Maintenance", "Test")->trigger();
    EXPECT_FALSE(monitoring->isVisible());
    EXPECT_EQ(window->ActiveChild(), Child::STestSelect);
    EXPECT_EQ(Location(), "/TEST");
    // The self-test button is enabled exactly when the window has that screen.
    EXPECT_EQ(Find("btn_STestDL")->isEnabled(), window->HasChild(Child::STestDL));
    Find("btn_VTestExec")->click();
    EXPECT_EQ(window->ActiveChild(), Child::VisualTest);
    // The location label stacks the menu's path and the test's path, separated by a newline.
    EXPECT_EQ(Location(), "/TEST\n/VISUAL TEST EXECUTED");
    Find("cmdTest")->click();
    Find("btn_PTestExec")->click();
    EXPECT_EQ(window->ActiveChild(), Child::PatternTest);
    EXPECT_EQ(Location(), "/TEST\n/PATTERN TEST EXECUTED");
}

// The timer first fills all rows, allowed up to 20 s. The poll is then held and ticked by hand
// with mConnectCnt reset, and both connect and I/O-status answers are routed into answered.
TEST_F(TestScreensWindow, UnitIdScreenIsFilledByPassesAlternatingWithTheConnectPoll) {
    Open();
    Find("cmdMonitoring")->click();
    ASSERT_TRUE(WaitUntil([&] { return Ids() == kAllIds; }, 20000));
    EXPECT_EQ(dialogs.Count(), 0u);

    HoldThePoll();
    window->Poll().mConnectCnt = 0;
    std::vector<std::pair<int32_t, int32_t>> answered;  // pattern, unit
    for (int32_t ptn : {PTN_CONNECT, PTN_IO_STATUS})
        window->AddRoute(ptn, {nullptr, [&answered](_tCOM_RESPONSE_PARAM* rsp) {
                                   answered.emplace_back(rsp->command_ptn, rsp->CNCT);
                               }});
    // run records one entry per tick: (0, 0) when the tick sent nothing, otherwise the pattern and
    // unit of the single answer it produced.
    auto run = [&](int ticks) {
        std::vector<std::pair<int32_t, int32_t>> perTick;
        for (int tick = 0; tick < ticks; ++tick) {
            const size_t before = answered.size();
            // Half a second apart, the link has long finished the last exchange
            // (its ACK after the answer) when the next tick comes.
            EXPECT_TRUE(WaitUntil([&] { return window->ComManage()->LinkState() == LINK_IDLE; }));
            window->Timer500_Tick();
            if (!window->Poll().mCnctSendingFlag) {
                perTick.emplace_back(0, 0);
                continue;
            }
            EXPECT_TRUE(WaitUntil([&] { return !window->Poll().mCnctSendingFlag; }));
            EXPECT_EQ(answered.size(), before + 1);
            perTick.push_back(answered.back());
        }
        return perTick;
    };
    // 24 ticks make four passes of six: a quiet tick, then the five units in row order, all with
    // one pattern. Pass 1, for instance, is seen[6] quiet and seen[7] to seen[11] answers, and
    // each pass uses the other pattern from the one before.
    const std::vector<std::pair<int32_t, int32_t>> seen = run(24);
    const int32_t units[5] = {CNCT_IIS1, CNCT_IIS2, CNCT_SDS1, CNCT_SDS2, CNCT_EDS};
    int32_t previous = 0;
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_EQ(seen[pass * 6].first, 0) << "a quiet tick opens pass " << pass;
        const int32_t ptn = seen[pass * 6 + 1].first;
        EXPECT_TRUE(ptn == PTN_CONNECT || ptn == PTN_IO_STATUS);
        EXPECT_NE(ptn, previous) << "pass " << pass << " is of the other kind";
        previous = ptn;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(seen[pass * 6 + 1 + i].first, ptn) << pass << " " << i;
            EXPECT_EQ(seen[pass * 6 + 1 + i].second, units[i]) << pass << " " << i;
        }
    }

    // Elsewhere, only the connect poll runs.
    Find("cmdTest")->click();
    // With the test menu shown instead of the Unit-ID screen, 12 ticks send no I/O-status request.
    for (const auto& [ptn, unit] : run(12))
        EXPECT_NE(ptn, PTN_IO_STATUS);
    EXPECT_EQ(Ids(), kAllIds) << "the rows keep their last status";
}

TEST_F(TestScreensWindow, ASilentUnitShowsDashesWithoutABox) {
    signsim::Scenario scenario = signsim::Scenario::Default();
    // SDS-1 is absent from the simulation, so its row turns to dashes without a box; the wait
    // allows 30 s.
    scenario.Unit(CNCT_SDS1).faults.absent = true;
    Open(scenario);
    Find("cmdMonitoring")->click();
    const std::vector<QString> expected = {"IIS 1", "IIS 2", "-----", "SDS 2", "EDS"};
    ASSERT_TRUE(WaitUntil([&] { return Ids() == expected; }, 30000));
    EXPECT_EQ(dialogs.Count(), 0u);
}

TEST_F(TestScreensWindow, AUnitIdRequestTheLinkRefusesDoesNotStopThePoll) {
    Open();
    Find("cmdMonitoring")->click();
    HoldThePoll();
    // A self test keeps the link busy; the poll's lower-priority requests are refused.
    const uint8_t start = 0x80;
    _tCOM_REQUEST_PARAM selfTest;
    selfTest.CNCT = CNCT_EDS;
    selfTest.command_ptn = PTN_SELF_TEST;
    selfTest.iPriority = 1;
    selfTest.dwDataLen = 1;
    selfTest.pbyData = &start;
    ASSERT_TRUE(window->SendRequest(&selfTest));
    window->Poll().mConnectCnt = 1;
    window->Poll().mMonitoringCnt = 1;

    window->Timer500_Tick();
    // A refused request leaves nothing outstanding, yet mIOCC already names the unit asked. The
    // next tick moves on to IIS-2 instead of retrying IIS-1, and the trace log records the
    // failure.
    EXPECT_EQ(monitoring->mIOCC, CNCT_IIS1);
    EXPECT_FALSE(window->Poll().mCnctSendingFlag) << "nothing is outstanding";
    window->Timer500_Tick();
    EXPECT_EQ(monitoring->mIOCC, CNCT_IIS2) << "the next tick asks the next unit";
    std::ifstream trace(config->root / platform::TraceLog::Path());
    const std::string text((std::istreambuf_iterator<char>(trace)), {});
    EXPECT_NE(text.find("IO Status Request Failed."), std::string::npos);

    // Once the link is free again, the next unit is asked and answers.
    window->SendAbortRequest();
    // After the abort frees the link, the third unit, SDS-1, is asked and its row fills.
    window->Timer500_Tick();
    EXPECT_EQ(monitoring->mIOCC, CNCT_SDS1);
    ASSERT_TRUE(window->Poll().mCnctSendingFlag);
    EXPECT_TRUE(WaitUntil([&] { return monitoring->Status(2) == "SDS 1"; }));
}

TEST_F(TestScreensWindow, VisualTestOfEdsStartedAndStoppedByTheTimer) {
    Open();
    OpenTest("btn_VTestExec");
    constexpr Child kScreen = Child::VisualTest;
    // EDS is chosen with 3 seconds, and the screen's timer is expected at 5000 ms.
    Find<QRadioButton>("rdo_EDS", kScreen)->click();
    Find<QSpinBox>("nUD_Second", kScreen)->setValue(3);
    Find("btn_Exec", kScreen)->click();
    EXPECT_EQ(visual->VTestTime->interval(), 5000);
    // Flg_Start_Stop turns true once the start is acknowledged, and the simulated EDS then reports
    // the test running for 3 seconds.
    ASSERT_TRUE(WaitUntil([&] { return visual->Flg_Start_Stop; }));
    EXPECT_EQ(Find<QLabel>("lblInfo", kScreen)->text(), "Visual test executed.");
    signsim::UnitState eds = network->Unit(CNCT_EDS);
    EXPECT_TRUE(eds.visualTestRunning);
    EXPECT_EQ(eds.visualSeconds, 3);

    ASSERT_TRUE(visual->VTestTime->isActive());
    // Invoking timeout directly plays the part of the timer firing. The button reads START at
    // once, and Flg_Start_Stop clears when the unit acknowledges the stop.
    ASSERT_TRUE(QMetaObject::invokeMethod(visual->VTestTime, "timeout"));
    EXPECT_EQ(Find("btn_Exec", kScreen)->text(), "START");
    ASSERT_TRUE(WaitUntil([&] { return !visual->Flg_Start_Stop; })) << "stop acknowledged";
    EXPECT_FALSE(network->Unit(CNCT_EDS).visualTestRunning);
    EXPECT_EQ(network->Unit(CNCT_EDS).lastCommand, 0x13);
    EXPECT_EQ(dialogs.Count(), 0u);
}

TEST_F(TestScreensWindow, PatternTextReachesSds2AsWindows1252Bytes) {
    Open();
    OpenTest("btn_PTestExec");
    constexpr Child kScreen = Child::PatternTest;
    Find<QRadioButton>("rdo_SDS2", kScreen)->click();
    Find<QLineEdit>("txt_Rq_TXT", kScreen)->setText(QString::fromUtf8("Grüße 5€"));
    Find("btn_Exec", kScreen)->click();
    ASSERT_TRUE(WaitUntil([&] { return dialogs.Count() >= 1; }));
    EXPECT_EQ(dialogs.MessageTexts(),
              std::vector<QString>{"Information: Send message was completed."});
    // "Grüße 5€" arrives as one byte per character: G r 0xFC 0xDF e space 5 0x80. The literal is
    // split after \xDF so that the e is not read as part of the hex escape.
    EXPECT_EQ(network->Unit(CNCT_SDS2).lastPattern, std::string("Gr\xFC\xDF" "e 5\x80"));
    // Only the chosen unit receives the pattern.
    EXPECT_FALSE(network->Unit(CNCT_SDS1).lastPattern.has_value());
    EXPECT_TRUE(Find("btn_Exec", kScreen)->isEnabled());
}

// A pattern waiting on a silent unit, replaced by a self test from another
// screen: the pattern screen is usable again at once, with no box.
TEST_F(TestScreensWindow, APatternTestReplacedByASelfTestLeavesTheScreenUsable) {
    signsim::Scenario scenario = signsim::Scenario::Default();
    // SDS-2 is absent, so the pattern request waits for an answer that never comes.
    scenario.Unit(CNCT_SDS2).faults.absent = true;
    Open(scenario);
    HoldThePoll();
    OpenTest("btn_PTestExec");
    constexpr Child kScreen = Child::PatternTest;
    Find<QRadioButton>("rdo_SDS2", kScreen)->click();
    Find<QLineEdit>("txt_Rq_TXT", kScreen)->setText("HELLO");
    Find("btn_Exec", kScreen)->click();
    ASSERT_FALSE(Find("btn_Exec", kScreen)->isEnabled());

    const uint8_t start = 0x80;
    _tCOM_REQUEST_PARAM selfTest;
    selfTest.CNCT = CNCT_EDS;
    selfTest.command_ptn = PTN_SELF_TEST;
    selfTest.iPriority = 1;
    selfTest.dwDataLen = 1;
    selfTest.pbyData = &start;
    // The self test replaces the pending pattern request. The pattern screen enables its controls
    // at once, before the link is idle, and the trace log notes the replaced result.
    ASSERT_TRUE(window->SendRequest(&selfTest));
    EXPECT_TRUE(Find("btn_Exec", kScreen)->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("txt_Rq_TXT", kScreen)->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return window->ComManage()->LinkState() == LINK_IDLE; }));
    EXPECT_TRUE(Find("btn_Exec", kScreen)->isEnabled());
    EXPECT_EQ(dialogs.Count(), 0u);
    std::ifstream trace(config->root / platform::TraceLog::Path());
    const std::string text((std::istreambuf_iterator<char>(trace)), {});
    EXPECT_NE(text.find("Result Replaced"), std::string::npos);
}

}  // namespace
