// The log screens inside the main window against the simulated sign network:
// a historical log fetched, saved through "File / Save Log" and opened again
// in View File; a self test run and one aborted.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "logs/LogTestSupport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/FAnimation.h"
#include "screens/FChildBaseForm.h"
#include "screens/FMainMenu.h"
#include "screens/logs/FLogView.h"
#include "shell/ShellTestUtil.h"
#include "shell/ZOZMain.h"
#include "signsim/SimBackends.h"

using namespace ZOZ;
using platform::ui::ScriptedDialogs;
using shelltest::WaitUntil;

namespace {

// Name the simulated network is registered under in Open and unregistered under in TearDown; the
// config folder is built with the same name.
constexpr const char* kSim = "SIMLOGS";

// Copies the text of every row in display order, so two lists can be compared as a whole; an empty
// list gives an empty vector.
std::vector<std::string> Lines(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Each test calls Open once before it touches the window. TearDown also runs when Open was never
// reached: a null network and an empty saved directory are then skipped.
class LogWindowTest : public ::testing::Test {
protected:
    // The scenario is taken by value, so setting bitRate to 0 here leaves the caller's copy
    // unchanged. The network is registered and the working directory changed before ZOZMain is
    // built, because the window is created with these already in place.
    void Open(signsim::Scenario scenario) {
        scenario.bitRate = 0;
        network = std::make_shared<signsim::Network>(scenario);
        signsim::RegisterNetwork(kSim, network);
        config = std::make_unique<shelltest::ConfigFolder>(kSim);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(config->root);  // the trace log goes below it
        window = std::make_unique<ZOZMain>(config->Path());
        window->show();
    }

    // The window is destroyed first, while its network is still registered and the working
    // directory is still the config root. Only then is the network unregistered and the old
    // directory restored.
    void TearDown() override {
        window.reset();
        if (network) signsim::UnregisterNetwork(kSim);
        if (!oldCwd.empty()) std::filesystem::current_path(oldCwd);
    }

    // findChild searches the whole subtree. A missing name is reported as a non-fatal failure with
    // that name, and the pointer is returned as found.
    template <class T = QWidget>
    T* Find(QWidget* in, const char* name) {
        T* w = in->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* Button(const char* name) { return Find<QPushButton>(window.get(), name); }
    QString Text(const char* name) { return Find<QLabel>(window.get(), name)->text(); }
    // The static_cast holds only for children whose form is an FLogView, which are the only ones
    // the tests pass: Hist, ViewFile and STestDL.
    FLogView* Screen(Child child) { return static_cast<FLogView*>(window->ChildForm(child)); }

    // Finds the "&File" top-level menu and looks for its "Save Log" item. It returns nullptr when
    // either is absent.
    QAction* SaveLogAction() {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text() != "&File") continue;
            // The items take their state when the menu opens.
            Q_EMIT top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions())
                if (a->text() == "Save Log") return a;
        }
        return nullptr;
    }

    // Presses EXECUTE and waits in the download window as the operator does;
    // `during` runs once the window is up. A guard aborts a wait that the
    // network never ends.
    void Execute(FLogView* screen, std::function<void()> during = {}) {
        // The click on cmdRefresh returns only once the download window has closed, so both timers
        // fire from inside that window's event loop. If the window is still up after 30 s, the
        // guard aborts it and marks the wait as failed instead of letting the test hang.
        bool guarded = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (FAnimation* a = screen->Animation()) {
                guarded = true;
                a->done(FAnimation::ResultAbort);
            }
        });
        guard.start(30000);
        // The zero-delay call runs `during` only if the download window is open at that moment;
        // otherwise `during` is skipped without a failure.
        if (during)
            QTimer::singleShot(0, screen, [screen, during] {
                if (screen->Animation()) during();
            });
        Find<QPushButton>(screen, "cmdRefresh")->click();
        guard.stop();
        EXPECT_FALSE(guarded) << "the download window was left open";
    }

    ScriptedDialogs dialogs;
    std::shared_ptr<signsim::Network> network;
    std::unique_ptr<shelltest::ConfigFolder> config;
    std::filesystem::path oldCwd;
    std::unique_ptr<ZOZMain> window;
};

// One double click, delivered as the window system reports it.
void DoubleClick(QWidget* widget) {
    // The point is the widget's centre, given both locally and mapped to screen coordinates.
    // sendEvent delivers the event synchronously before returning.
    QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(LogWindowTest, HistoricalLogIsFetchedSavedAndOpenedAgainInViewFile) {
    const signsim::Scenario scenario = signsim::Scenario::Default();
    const size_t entries = scenario.Unit(2).history.size();
    Open(scenario);
    ASSERT_GT(entries, 28u) << "three answers or more";

    // The hidden LOG button, then the LOG Menu.
    Button("cmdOtherFunctions")->click();
    // Double-clicking Label3 on the main menu is what makes cmdLogs reachable.
    DoubleClick(window->MainMenuScreen()->findChild<QLabel*>("Label3"));
    Button("cmdLogs")->click();
    EXPECT_EQ(window->ActiveChild(), Child::LogSelect);
    Button("btnHist")->click();
    EXPECT_EQ(window->ActiveChild(), Child::Hist);
    EXPECT_EQ(Text("lblLocation2"), "/LOG\n/HISTORICAL DATA");
    // Before anything has been fetched, the menu item is disabled.
    EXPECT_FALSE(SaveLogAction()->isEnabled());

    FLogView* hist = Screen(Child::Hist);
    // Selecting IIS-2 matches the history of Unit(2), whose size is `entries`.
    Find<QRadioButton>(hist, "rdo_IIS2")->setChecked(true);
    Execute(hist);
    const std::vector<std::string> lines = Lines(Find<QListWidget>(hist, "ListBox1"));
    ASSERT_EQ(lines.size(), entries);
    // Rows are numbered from 00001 with five digits.
    EXPECT_EQ(lines.front().substr(0, 5), "00001");
    EXPECT_NE(lines.front().find("IIS-2"), std::string::npos);
    EXPECT_EQ(Text("lblFileSave"), "UNSAVED");
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<QString>{});

    // The save dialog is answered from the queue with a path below the config root, so the file is
    // removed together with the folder.
    const std::string saved = (config->root / "LOG_IIS-2_HST.TXT").string();
    dialogs.QueueFile(QString::fromStdString(saved));
    QAction* saveLog = SaveLogAction();
    ASSERT_TRUE(saveLog->isEnabled());
    saveLog->trigger();
    EXPECT_EQ(Text("lblFileSave"), "SAVED");
    const std::string bytes = logtest::ReadAll(saved);
    // rfind(prefix, 0) only matches at position 0, so this checks that the file starts with, for
    // example, "HST,30," when there are 30 entries.
    EXPECT_EQ(bytes.rfind("HST," + std::to_string(entries) + ",", 0), 0u) << bytes.substr(0, 40);
    size_t lineEnds = 0;
    // Each search resumes two bytes past the previous CRLF, so the pairs are counted without
    // overlap; the header line plus one line per entry gives entries + 1.
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++lineEnds;
    EXPECT_EQ(lineEnds, entries + 1) << "a header and one line an entry";

    // View File, from the maintenance other menu.
    Button("cmdOtherFunctions")->click();
    Button("cmdViewFile")->click();
    EXPECT_EQ(window->ActiveChild(), Child::ViewFile);
    EXPECT_EQ(Text("lblLocation2"), "/OTHER FUNCTIONS\n/VIEW FILE");
    EXPECT_EQ(Text("lblFileSave"), "N/A");
    EXPECT_FALSE(SaveLogAction()->isEnabled()) << "never from the viewer";
    FLogView* view = Screen(Child::ViewFile);
    // The same file is queued for the viewer's open dialog. The viewer must then list exactly the
    // rows the historical screen fetched.
    dialogs.QueueFile(QString::fromStdString(saved));
    Find<QPushButton>(view, "cmdOpen")->click();
    EXPECT_EQ(Lines(Find<QListWidget>(view, "ListBox1")), lines);

    // Back on the historical screen its status is still the saved one.
    window->ActivateChild(Child::Hist);
    EXPECT_EQ(Text("lblFileSave"), "SAVED");
}

TEST_F(LogWindowTest, SelfTestOfSds1ShowsItsThreeResults) {
    signsim::Scenario scenario = signsim::Scenario::Default();
    // A result of 5 with a 200 ms test duration is what the three expected rows below are derived
    // from.
    scenario.Unit(3).selfTestResult = 5;
    scenario.Unit(3).selfTestMs = 200;
    Open(scenario);
    window->ActivateChild(Child::STestDL);
    FLogView* self = Screen(Child::STestDL);
    Find<QRadioButton>(self, "rdo_SDS1")->setChecked(true);
    Execute(self);
    const std::vector<std::string> lines = Lines(Find<QListWidget>(self, "ListBox1"));
    ASSERT_EQ(lines.size(), 3u);
    // The spacing inside each expected substring is significant: find must match the unit name,
    // the condition and the check name with exactly these gaps.
    const char* conditions[3] = {" Failure ", "   Pass  ", " Failure "};
    const char* checks[3] = {"Flash-ROM Check", "Battery Backup SRAM Check", "VRAM Check"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NE(lines[k].find(std::string("SDS-1    ") + conditions[k] + "    " + checks[k]),
                  std::string::npos)
            << lines[k];
    }
    // Choosing rdo_SDS1 must start exactly one self test, on unit 3 of the simulator.
    EXPECT_EQ(network->Unit(3).selfTestsStarted, 1);
    EXPECT_EQ(Text("lblFileSave"), "UNSAVED");
    EXPECT_TRUE(SaveLogAction()->isEnabled());
}

TEST_F(LogWindowTest, AbortedSelfTestIsAbortedOnTheUnitAndLeavesTheListEmpty) {
    signsim::Scenario scenario = signsim::Scenario::Default();
    // Three seconds on the unit leaves time to cancel while the test is running.
    scenario.Unit(1).selfTestMs = 3000;
    Open(scenario);
    window->ActivateChild(Child::STestDL);
    FLogView* self = Screen(Child::STestDL);
    // The Yes is queued before EXECUTE, because any confirmation asked during the run is shown
    // from inside the download window.
    dialogs.AnswerConfirm(platform::MSG_YES);
    Execute(self, [&] {
        // Once the unit has started its test, the operator gives up.
        WaitUntil([&] { return network->Unit(1).selfTestsStarted == 1; }, 5000);
        self->Animation()->btnCancel->click();
    });
    // The abort reaches the simulated unit asynchronously, so it is polled for rather than read at
    // once.
    EXPECT_TRUE(WaitUntil([&] { return network->Unit(1).selfTestsAborted == 1; }, 5000));
    EXPECT_EQ(Find<QListWidget>(self, "ListBox1")->count(), 0);
    EXPECT_FALSE(Find<QPushButton>(self, "cmdSave")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(self, "cmdRefresh")->isEnabled());
    // After the abort the window must no longer report that it is sending, and the list, Save
    // button and status all return to their state before any fetch.
    EXPECT_FALSE(window->CnctSendingFlag());
    EXPECT_EQ(Text("lblFileSave"), "N/A");
}

}  // namespace
