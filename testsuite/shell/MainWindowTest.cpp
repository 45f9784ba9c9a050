// The main window against the simulated sign network: the connect poll and
// the unit display, the open failure, answer hand-over, navigation, menus,
// the About box and closing.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ShellTestUtil.h"
#include "app/Navigation.h"
#include "link/CZComManage.h"
#include "platform/Trace.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/FAbout.h"
#include "screens/FMainMenu.h"
#include "shell/ZOZMain.h"
#include "signsim/SimBackends.h"
#include "software/zSoftImage.h"

using namespace ZOZ;
using namespace ZOZ::Communication;
using platform::ui::ScriptedDialogs;
using shelltest::WaitUntil;

namespace {

// The name the simulated network is registered under. OpenSim passes it to Open as the device.
constexpr const char* kSim = "SIMSHELL";
const char* const kStatusLabels[] = {"lblIIS1", "lblIIS2", "lblSDS1", "lblSDS2", "lblEDS"};

// Opens the main window over either a simulated network or a device that cannot be opened. Boxes
// are recorded by the scripted dialogs.
class MainWindowTest : public ::testing::Test {
protected:
    // The device becomes the config folder's interface. The working folder moves to the config
    // root so that the trace log is written there, and TearDown moves it back.
    void Open(const std::string& device) {
        config = std::make_unique<shelltest::ConfigFolder>(device);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(config->root);  // the trace log goes below it
        window = std::make_unique<ZOZMain>(config->Path());
        window->show();
    }

    // The scenario's bitRate is set to 0 before the network is built and registered. The window
    // opens only after that, so its link finds the network.
    void OpenSim() {
        signsim::Scenario scenario = signsim::Scenario::Default();
        scenario.bitRate = 0;
        network = std::make_shared<signsim::Network>(scenario);
        signsim::RegisterNetwork(kSim, network);
        Open(kSim);
    }

    // The window goes before the network is unregistered, so its link never loses the network
    // while still running.
    void TearDown() override {
        window.reset();
        if (network) signsim::UnregisterNetwork(kSim);
        if (!oldCwd.empty()) std::filesystem::current_path(oldCwd);
    }

    QLabel* Label(const char* name) { return window->findChild<QLabel*>(name); }
    QString Text(const char* name) { return Label(name)->text(); }
    QString Location() { return Text("lblLocation2"); }
    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(name); }
    // A form's parent is its MDI sub-window. Yields nullptr when no form exists for that child.
    QMdiSubWindow* WindowOf(Child child) {
        FChildBaseForm* form = window->ChildForm(child);
        return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
    }
    bool AllUnits(const QString& text) {
        for (const char* name : kStatusLabels)
            if (Text(name) != text) return false;
        return true;
    }
    // A top-level action without a menu is returned whatever `item` is. That is how "ShowMenu" is
    // found with an empty item.
    QAction* Action(const QString& menu, const QString& item) {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text() != menu) continue;
            if (!top->menu()) return top;
            for (QAction* a : top->menu()->actions())
                if (a->text() == item) return a;
        }
        return nullptr;
    }

    ScriptedDialogs dialogs;
    std::shared_ptr<signsim::Network> network;
    std::unique_ptr<shelltest::ConfigFolder> config;
    std::filesystem::path oldCwd;
    std::unique_ptr<ZOZMain> window;
};

TEST_F(MainWindowTest, AllFiveUnitsConnectWithinOnePollCycleAndFailedPollsStaySilent) {
    OpenSim();
    EXPECT_EQ(window->windowTitle(), "RX-9 Sign Portable Test Equipment Version 0.5");
    EXPECT_EQ(window->size(), QSize(1024, 768));
    EXPECT_TRUE(AllUnits("DISCONNECT"));
    // Five units within 6 s, which is one poll cycle.
    ASSERT_TRUE(WaitUntil([&] { return AllUnits("CONNECT"); }, 6000));
    for (const char* name : kStatusLabels)
        EXPECT_EQ(Label(name)->palette().color(QPalette::WindowText), FMainMenu::kConnectColor);

    // EDS falls silent: one failed poll is forgiven, the second shows it lost.
    network->UpdateFaults(7, [](signsim::Faults& f) { f.absent = true; });
    FMainMenu* menu = window->MainMenuScreen();
    // After one miss the label still reads CONNECT.
    ASSERT_TRUE(WaitUntil([&] { return menu->MissField(CNCT_EDS) == 1; }));
    EXPECT_EQ(Text("lblEDS"), "CONNECT");
    ASSERT_TRUE(WaitUntil([&] { return Text("lblEDS") == "DISCONNECT"; }));
    // Once the loss is shown, the miss count starts over at 0.
    EXPECT_EQ(menu->MissField(CNCT_EDS), 0);
    EXPECT_EQ(Label("lblEDS")->palette().color(QPalette::WindowText), FMainMenu::kDisconnectColor);
    EXPECT_EQ(Text("lblIIS1"), "CONNECT");
    EXPECT_EQ(dialogs.Count(), 0u) << "failed polls show no box";

    // Back on the network, it reads CONNECT again.
    network->UpdateFaults(7, [](signsim::Faults& f) { f.absent = false; });
    EXPECT_TRUE(WaitUntil([&] { return Text("lblEDS") == "CONNECT"; }));
}

TEST_F(MainWindowTest, PollCycleIsOneQuietTickThenEachUnitInTurnAndWaitsForTheAnswer) {
    OpenSim();
    // The test ticks the poll by hand. Clearing the sending flag and the counter starts the cycle
    // from a known point.
    window->EnableTimer(false);
    window->Poll().mCnctSendingFlag = false;
    window->Poll().mConnectCnt = 0;
    std::vector<int32_t> answered;
    // Records the unit of each connect answer in arrival order.
    window->AddRoute(PTN_CONNECT,
                     {nullptr, [&](_tCOM_RESPONSE_PARAM* rsp) { answered.push_back(rsp->CNCT); }});
    std::vector<int32_t> perTick;
    for (int tick = 0; tick < 12; ++tick) {
        size_t before = answered.size();
        window->Timer500_Tick();
        // A tick that sends nothing records 0. No unit is numbered 0, so 0 always stands for the
        // quiet tick.
        if (!window->Poll().mCnctSendingFlag) {
            perTick.push_back(0);
            continue;
        }
        // While the answer is outstanding a tick sends nothing more.
        window->Timer500_Tick();
        // Waits until the answer is handled. Exactly one answer per sending tick shows that the
        // second tick sent nothing.
        ASSERT_TRUE(WaitUntil([&] { return !window->Poll().mCnctSendingFlag; }));
        ASSERT_EQ(answered.size(), before + 1);
        perTick.push_back(answered.back());
    }
    // Two cycles of six ticks: a quiet tick, then IIS1 (1), IIS2 (2), SDS1 (3), SDS2 (4) and EDS
    // (7).
    const std::vector<int32_t> expected = {0, 1, 2, 3, 4, 7, 0, 1, 2, 3, 4, 7};
    EXPECT_EQ(perTick, expected);
    EXPECT_TRUE(AllUnits("CONNECT"));
}

// A frame that names another unit than the one asked is nobody's answer on
// the link: it changes neither unit, and the unit asked answers for itself
// on the resend.
TEST_F(MainWindowTest, AFrameNamingAnotherUnitChangesNeitherUnit) {
    OpenSim();
    ASSERT_TRUE(WaitUntil([&] { return AllUnits("CONNECT"); }, 6000));
    // IIS2 is unit 2 of the simulation.
    const int before = network->Unit(2).requests;
    // IIS2's next answer carries SDS2's EM.
    network->UpdateFaults(2, [](signsim::Faults& f) {
        f.foreignNode = 4;
        f.foreignCount = 1;
    });
    // The foreign answer has been sent once the count drops to 0.
    ASSERT_TRUE(WaitUntil([&] { return network->GetFaults(2).foreignCount == 0; }));
    const int sds1 = network->Unit(3).requests;
    // The connect request written again, and the poll gone on past IIS2.
    ASSERT_TRUE(WaitUntil([&] { return network->Unit(3).requests > sds1; }, 6000));
    // At least two requests: the one answered by the foreign frame and the resend.
    EXPECT_GE(network->Unit(2).requests, before + 2);
    EXPECT_EQ(Text("lblIIS2"), "CONNECT");
    EXPECT_EQ(Text("lblSDS2"), "CONNECT");
    // SDS2, whose node the frame named, gets no miss either.
    EXPECT_EQ(window->MainMenuScreen()->MissField(CNCT_SDS2), 0);
}

// Boxes that run the poll's ticks while they are open, as a real box's
// event loop does; recorded through the fixture's scripted dialogs.
class TickingBoxes : public platform::ui::DialogBackend {
public:
    // Every box is recorded by `record` first, and its answer is the one returned.
    TickingBoxes(platform::ui::DialogBackend& record, std::function<void()> tick)
        : mRecord(record), mTick(std::move(tick)) {}
    int Message(QWidget* owner, platform::MsgKind kind, const QString& text) override {
        const int answer = mRecord.Message(owner, kind, text);
        // The count is zeroed before ticking. A box opened by one of those ticks then records
        // itself without running the ticks again.
        if (mTicksLeft > 0) {
            const int ticks = mTicksLeft;
            mTicksLeft = 0;
            for (int i = 0; i < ticks; ++i)
                mTick();
        }
        return answer;
    }
    // The file and folder dialogs go straight to the recording backend.
    QString OpenFile(QWidget* o, const platform::ui::FileDialogRequest& r) override {
        return mRecord.OpenFile(o, r);
    }
    QString SaveFile(QWidget* o, const platform::ui::FileDialogRequest& r) override {
        return mRecord.SaveFile(o, r);
    }
    QString Folder(QWidget* o, const QString& t, const QString& s) override {
        return mRecord.Folder(o, t, s);
    }
    // Set by the test before the box it wants to tick through.
    int mTicksLeft = 0;  // ticks the next box runs

private:
    platform::ui::DialogBackend& mRecord;
    std::function<void()> mTick;
};

// A box shown while an answer is routed (here "No response") stays open over
// twelve poll ticks, and the interface cannot be opened: one open failure,
// one box, not one per tick.
TEST_F(MainWindowTest, TicksWhileABoxIsOpenQueueOneOpenFailureNotOnePerTick) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    // The poll is loaded and its counter set by hand because the timer is off.
    window->Poll().Load();
    window->Poll().mConnectCnt = 1;
    TickingBoxes boxes(dialogs, [&] { window->Timer500_Tick(); });
    platform::ui::DialogBackend* previous = platform::ui::SetDialogBackend(&boxes);
    boxes.mTicksLeft = 12;
    _tCOM_RESPONSE_PARAM noResponse;
    noResponse.CNCT = CNCT_SDS1;
    noResponse.command_ptn = PTN_PATTERN_TEST;
    noResponse.iResult = RSP_NO_RESPONSE;
    noResponse.iPriority = 2;
    // Only the first box shown, the no-response error, runs the twelve ticks.
    window->ReceiveResponse(&noResponse);
    // Lets the queued answer be handled, showing the box and running the ticks.
    QCoreApplication::processEvents();
    platform::ui::SetDialogBackend(previous);
    const std::vector<QString> shown = dialogs.MessageTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].toStdString(),
              "Error: No response. Check communication cable and the equipment connected.");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Error: Could not open network interface."), 1)
        << shown.size() << " boxes";
    // Only the no-response box and a single open-failure box.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(window->Poll().mCommErrFlag);
    EXPECT_TRUE(window->Poll().mCnctSendingFlag) << "the poll stays suspended";
}

// The download menu's check of a chosen set goes to the registered check; with
// none registered, no set counts as complete.
TEST_F(MainWindowTest, ASetIsCompleteOnlyWhenARegisteredCheckSaysSo) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    std::vector<std::pair<std::string, int32_t>> asked;
    // The registered check records each call and reports the set complete.
    window->SetDownloadFileCheck([&](const std::string& name, int32_t kind) {
        asked.emplace_back(name, kind);
        return kSetComplete;
    });
    EXPECT_EQ(window->GetDownloadFileCheck("/store/SIGNSDS/1.0", 4), kSetComplete);
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, int32_t>>{{"/store/SIGNSDS/1.0", 4}}));
    // Once the check is removed, every set counts as missing files.
    window->SetDownloadFileCheck(nullptr);
    EXPECT_EQ(window->GetDownloadFileCheck("/store/SIGNSDS/1.0", 4), kSetFileMissing);
}

TEST_F(MainWindowTest, UnknownDeviceShowsOneBoxDisconnectsAllAndStopsPolling) {
    Open("NO_SUCH_INTERFACE");
    // Opening the unknown interface fails at start, and one box follows within 5 s.
    ASSERT_TRUE(WaitUntil([&] { return dialogs.Count() >= 1; }, 5000));
    EXPECT_TRUE(window->Poll().mCommErrFlag);
    EXPECT_TRUE(AllUnits("DISCONNECT"));
    // The poll stays suspended: further ticks send nothing and show nothing.
    for (int i = 0; i < 12; ++i)
        window->Timer500_Tick();
    QCoreApplication::processEvents();
    std::vector<QString> boxes = dialogs.MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Could not open network interface.");
    EXPECT_TRUE(window->Poll().mCnctSendingFlag);
}

// Forty answers arrive from another thread. Each must be copied at once and handled later on the
// UI thread in the order it came.
TEST_F(MainWindowTest, AnswersFromAnotherThreadAreCopiedAndHandledInArrivalOrder) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    struct Seen {
        int32_t cnct, result;
        std::vector<uint8_t> data;
        bool onUiThread;
    };
    std::vector<Seen> seen;
    window->AddRoute(
        PTN_HIST_DATA,
        {nullptr, [&](_tCOM_RESPONSE_PARAM* rsp) {
             seen.push_back({rsp->CNCT, rsp->iResult,
                             std::vector<uint8_t>(rsp->pbyData, rsp->pbyData + rsp->dwDataLen),
                             QThread::currentThread() == qApp->thread()});
         }});
    constexpr int kCount = 40;
    // Stands in for the link thread and reuses one 16-byte buffer for every answer.
    std::thread link([&] {
        uint8_t frame[16];
        for (int i = 0; i < kCount; ++i) {
            std::fill(std::begin(frame), std::end(frame), uint8_t(i));
            _tCOM_RESPONSE_PARAM rsp;
            rsp.CNCT = i;
            rsp.command_ptn = PTN_HIST_DATA;
            // Answer 5 reports no response. Every other answer is partial.
            rsp.iResult = (i == 5) ? RSP_NO_RESPONSE : RSP_PARTIAL;
            rsp.dwDataLen = sizeof frame;
            rsp.pbyData = frame;
            window->ReceiveResponse(&rsp);
            // The link reuses its buffer at once.
            std::fill(std::begin(frame), std::end(frame), uint8_t(0xEE));
        }
    });
    link.join();
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(seen[i].cnct, i);
        EXPECT_EQ(seen[i].data, std::vector<uint8_t>(16, uint8_t(i)));
        EXPECT_TRUE(seen[i].onUiThread);
    }
    EXPECT_EQ(seen[5].result, RSP_NO_RESPONSE);
    // Only the no-response answer shows a box. Partial answers show none.
    std::vector<QString> boxes = dialogs.MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Error: No response. Check communication cable and the equipment connected.");
}

TEST_F(MainWindowTest, NavigationButtonsAndMenusSetTheLocation) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    ASSERT_TRUE(WaitUntil([&] { return WindowOf(Child::MainMenu)->isVisible(); }));
    // The status bar text once the main menu shows.
    EXPECT_EQ(window->statusBar()->findChild<QLabel*>("lblStatus")->text(), "Selected Functions");

    Button("cmdOtherFunctions")->click();
    EXPECT_TRUE(WindowOf(Child::OtherMainte)->isVisible());
    EXPECT_EQ(window->ActiveChild(), Child::OtherMainte);
    EXPECT_EQ(Location(), "/OTHER FUNCTIONS");

    // Leaving one menu for the other hides it and shows only the new place.
    Button("cmdAdminOthers")->click();
    EXPECT_FALSE(WindowOf(Child::OtherMainte)->isVisible());
    EXPECT_TRUE(WindowOf(Child::OtherAdmin)->isVisible());
    EXPECT_EQ(Location(), "/ADMIN OTHER FUNCTIONS");
    // A shown screen takes the window's child place and size.
    EXPECT_EQ(
        WindowOf(Child::OtherAdmin)->geometry(),
        QRect(window->mChildLeft, window->mChildTop, window->mChildWidth, window->mChildHeight));

    Action("&Maintenance", "Other functions")->trigger();
    EXPECT_TRUE(WindowOf(Child::OtherMainte)->isVisible());
    EXPECT_EQ(Location(), "/OTHER FUNCTIONS");
    Action("&Administration", "Other functions")->trigger();
    EXPECT_EQ(Location(), "/ADMIN OTHER FUNCTIONS");

    // Activating the main menu clears the location; the other screen stays.
    window->findChild<QMdiArea*>("mdiArea")->setActiveSubWindow(WindowOf(Child::MainMenu));
    EXPECT_EQ(window->ActiveChild(), Child::MainMenu);
    EXPECT_EQ(Location(), "");
    EXPECT_TRUE(WindowOf(Child::OtherAdmin)->isVisible());
}

TEST_F(MainWindowTest, ANavigationButtonKeepsItsLocationWhenTheWindowIsActivatedAfterTheClick) {
    OpenSim();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }, 5000));
    // Right after start the desktop may give the window the focus only after
    // the operator's first click has been handled.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return !window->isActiveWindow(); }, 5000));

    QPushButton* button = Button("cmdOtherFunctions");
    // A real click would give the button the focus, so the test gives it first.
    button->setFocus();  // a click gives a button the focus
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Location(), "/OTHER FUNCTIONS");

    // Activating the window later must not take it back to the main menu.
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ActiveChild(), Child::OtherMainte);
    EXPECT_EQ(Location(), "/OTHER FUNCTIONS");
    EXPECT_TRUE(WindowOf(Child::OtherMainte)->isVisible());
}

TEST_F(MainWindowTest, EveryScreenIsReachableAndOnlyEditAndSaveLogAreOff) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    struct Item {
        const char* menu;
        const char* item;
        bool enabled;
    };
    const Item items[] = {
        {"&File", "Save Log", false},
        {"&File", "Exit", true},
        {"&Edit", "Copy", false},
        {"&Edit", "Paste", false},
        {"&Edit", "Select All", false},
        {"&Maintenance", "System SW Version", true},
        {"&Maintenance", "Test", true},
        {"&Maintenance", "Unit-ID", true},
        {"&Maintenance", "Other functions", true},
        {"&Administration", "Software Download", true},
        {"&Administration", "Other functions", true},
        {"&Help", "Contents", true},
        {"&Help", "About", true},
        {"ShowMenu", "", true},
    };
    for (const Item& i : items) {
        QAction* action = Action(i.menu, i.item);
        ASSERT_NE(action, nullptr) << i.menu << " " << i.item;
        EXPECT_EQ(action->isEnabled(), i.enabled) << i.menu << " " << i.item;
    }
    struct ButtonState {
        const char* name;
        bool enabled;
    };
    const ButtonState buttons[] = {
        {"cmdSystemSWVersion", true},
        {"cmdTest", true},
        {"cmdMonitoring", true},
        {"cmdOtherFunctions", true},
        {"cmdSWDownload", true},
        {"cmdAdminOthers", true},
        {"cmdHelp", true},
        {"cmdExit", true},
        {"cmdViewFile", true},
        {"btnCrcVerify", true},
        {"button1", true},
    };
    // All these buttons are enabled at start.
    for (const ButtonState& b : buttons)
        EXPECT_EQ(Button(b.name)->isEnabled(), b.enabled) << b.name;
    // A form exists for every child screen.
    for (int i = 0; i < kChildCount; ++i)
        EXPECT_NE(window->ChildForm(static_cast<Child>(i)), nullptr) << i;
}

// Every button and menu item of the navigation table shows its screen, and
// the location that screen's entry gives, whatever was shown before.
TEST_F(MainWindowTest, EveryNavigationEntryShowsItsScreenAndLocation) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    ASSERT_TRUE(WaitUntil([&] { return WindowOf(Child::MainMenu)->isVisible(); }));
    // The LOG button shows only after the heading click from this menu. Its entry can be pressed
    // only once it is visible.
    Button("cmdOtherFunctions")->click();  // the LOG button shows from this menu only
    window->MainMenuScreen()->Label3_Click();
    ASSERT_TRUE(Button("cmdLogs")->isVisible());
    for (const NavEntry& nav : NavTable()) {
        for (int way = 0; way < 2; ++way) {
            if (way == 0 && !nav.button) continue;
            if (way == 1 && !nav.menuItem) continue;
            // Another screen is shown first, so each entry must change the screen and the
            // location.
            Button("cmdSWDownload")->click();  // something else first
            if (way == 0) {
                Button(nav.button)->click();
            } else {
                // Menu entries are under either Maintenance or Administration.
                const char* menu = nav.menu == MenuBar::Maintenance ? "&Maintenance" : "&Administration";
                Action(menu, nav.menuItem)->trigger();
            }
            EXPECT_EQ(window->ActiveChild(), nav.child) << nav.screen << " way " << way;
            EXPECT_TRUE(WindowOf(nav.child)->isVisible()) << nav.screen;
            EXPECT_EQ(Location().toStdString(), nav.location) << nav.screen << " way " << way;
        }
    }
}

// One double click, delivered as the window system reports it.
void DoubleClick(QWidget* widget) {
    // The event is aimed at the widget's centre. sendEvent delivers it before returning.
    QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(MainWindowTest, DoubleClickOnMaintenanceTogglesTheLogButtonOnlyFromTheMaintenanceMenu) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    QLabel* heading = window->MainMenuScreen()->findChild<QLabel*>("Label3");
    QPushButton* logs = Button("cmdLogs");
    // The LOG button starts hidden.
    ASSERT_TRUE(logs->isHidden());

    DoubleClick(heading);
    // The double click does nothing until the maintenance menu is shown.
    EXPECT_TRUE(logs->isHidden()) << "nothing happens while the maintenance menu is not shown";

    Button("cmdOtherFunctions")->click();
    DoubleClick(heading);
    EXPECT_FALSE(logs->isHidden());

    Button("cmdAdminOthers")->click();
    DoubleClick(heading);
    EXPECT_TRUE(logs->isHidden()) << "a further double click hides it from any screen";
}

TEST_F(MainWindowTest, ShowMenuRestoresTheMainMenuPlaceAndSize) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    QMdiSubWindow* menu = WindowOf(Child::MainMenu);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    const QRect initial = menu->geometry();
    // At start the main menu sits at the top left and spans the MDI area's full height.
    EXPECT_EQ(initial.topLeft(), QPoint(0, 0));
    EXPECT_EQ(initial.height(), window->findChild<QMdiArea*>("mdiArea")->height());

    Button("cmdOtherFunctions")->click();
    // Moved and resized by hand after another screen was shown.
    menu->setGeometry(300, 120, 150, 400);
    Action("ShowMenu", "")->trigger();
    EXPECT_EQ(menu->geometry(), initial);
    EXPECT_EQ(window->ActiveChild(), Child::MainMenu);
}

TEST_F(MainWindowTest, AboutBoxShowsTheReleaseAndWhereTheTraceLogIs) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    QString title, release, traceLog;
    // Runs inside the About box's modal event loop. The OK click ends that loop, so trigger
    // returns.
    QTimer::singleShot(0, [&] {
        auto* about = dynamic_cast<FAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        release = about->Label3->text();
        traceLog = about->lblTraceLog->text();
        about->cmdOK->click();
    });
    Action("&Help", "About")->trigger();
    EXPECT_EQ(title, "About this RX-9 ZOZ Software");
    EXPECT_EQ(release, "Release 0.5");
    const std::filesystem::path log = config->root / "log";
    ASSERT_TRUE(traceLog.startsWith("Trace log: " + QString::fromStdString(log.string()) + "/Log_"))
        << traceLog.toStdString();
    // "Trace log: " is 11 characters long, so the rest is the log file's path.
    EXPECT_TRUE(std::filesystem::exists(traceLog.mid(11).toStdString()));
}

// Without a PDF viewer the operator learns which file to open and what is
// missing, whether the viewer itself is absent or the desktop's opener finds
// none (xdg-open ends with 3).
TEST_F(MainWindowTest, HelpWithoutAPdfViewerNamesTheManualAndTheViewer) {
    Open("NO_SUCH_INTERFACE");
    window->EnableTimer(false);
    const std::filesystem::path opener = config->root / "xdg-open-without-method";
    // The opener prints an error and ends with 3.
    std::ofstream(opener) << "#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n";
    // Makes the script executable for its owner.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const QString manual = QString::fromStdString(platform::ProgramFolder() + "/HELP.pdf");
    struct Case {
        const char* viewer;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"/nonexistent/viewer", [&] { Button("cmdHelp")->click(); }},
        {opener.c_str(), [&] { Action("&Help", "Contents")->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewer);
        dialogs.Clear();
        // The variable is set only around the request. The viewer is read when help is asked for.
        qputenv("ZOZ_HELP_VIEWER", c.viewer);
        c.ask();
        qunsetenv("ZOZ_HELP_VIEWER");
        ASSERT_TRUE(WaitUntil([&] { return dialogs.Count() >= 1; }, 10000));
        std::vector<ScriptedDialogs::Shown> shown = dialogs.Recorded();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, platform::MsgKind::Error);
        EXPECT_TRUE(shown[0].text.contains(manual)) << shown[0].text.toStdString();
        EXPECT_TRUE(shown[0].text.contains("A PDF viewer is needed")) << shown[0].text.toStdString();
    }

    // A viewer that opens the manual: no box.
    dialogs.Clear();
    // "true" ends with 0, so the manual counts as opened.
    qputenv("ZOZ_HELP_VIEWER", "true");
    Action("&Help", "Contents")->trigger();
    qunsetenv("ZOZ_HELP_VIEWER");
    // The help process is looked up by its object name, so its end can be awaited.
    auto* process = window->findChild<QProcess*>("mHelpProcess");
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return process->state() == QProcess::NotRunning; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_EQ(dialogs.Count(), 0u);
}

TEST_F(MainWindowTest, ClosingDeletesTheTemporaryFilesAndStopsTheLinkFirst) {
    OpenSim();
    ASSERT_TRUE(WaitUntil([&] { return AllUnits("CONNECT"); }, 6000));
    const std::filesystem::path tmp = config->root / "tmp";
    ASSERT_TRUE(std::filesystem::is_directory(tmp)) << "the configured folders are made at start";
    EXPECT_TRUE(std::filesystem::is_directory(config->root / "data/Hist"));
    std::ofstream(tmp / "SELF.TMP") << "x";
    std::ofstream(tmp / "HIST.TMP") << "x";
    // Keep answers coming while the window closes.
    window->SendAbortRequestAsync();
    Button("cmdExit")->click();
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_FALSE(std::filesystem::exists(tmp / "SELF.TMP"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "HIST.TMP"));
    // Once closed, the link manager is gone and requests are refused.
    EXPECT_EQ(window->ComManage(), nullptr);
    EXPECT_EQ(ZOZMain::pApp, nullptr);
    EXPECT_FALSE(window->SendRequest(nullptr));
    window->Timer500_Tick();  // a late tick does nothing
}

TEST_F(MainWindowTest, TraceLogIsCreatedBelowTheWorkingFolder) {
    Open("NO_SUCH_INTERFACE");
    ASSERT_TRUE(WaitUntil([&] { return dialogs.Count() >= 1; }, 5000));
    std::string path = platform::TraceLog::Path();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(config->root / path));
    QString name = QString::fromStdString(std::filesystem::path(path).filename().string());
    // The file name is Log_, six digits, an underscore, a two-digit number from 01 to 12, two
    // two-digit numbers from 00 to 59, and ".txt".
    EXPECT_TRUE(QRegularExpression("^Log_\\d{6}_(0[1-9]|1[0-2])[0-5]\\d[0-5]\\d\\.txt$")
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    std::ifstream in(config->root / path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The failed open at start was written to the trace log.
    EXPECT_NE(text.find("Result Com Open Error"), std::string::npos);
}

}  // namespace
