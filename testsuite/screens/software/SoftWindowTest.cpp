// The software screens in the whole window against the simulated sign
// network: a version query end to end, and downloads through the progress
// window to completion, to an abort, and to a unit that falls silent.

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "SoftScreenTest.h"
#include "shell/ShellTestUtil.h"
#include "link/CZComManage.h"
#include "link/ComDefs.h"
#include "screens/software/FProgress.h"
#include "screens/software/FSoftDLfromZOZ.h"
#include "shell/ZOZMain.h"
#include "signsim/Network.h"
#include "signsim/SimBackends.h"
#include "platform/Trace.h"
#include "software/SoftVersion.h"

namespace {

using namespace ZOZ;
using namespace ZOZ::Communication;
using softscreentest::Rows;
using softscreentest::SRecords;
using softscreentest::WaitUntil;

// The name the simulated network is registered under. The config folder also names it as its
// device, so the window's link reaches that network.
constexpr const char* kSim = "SIMSOFTSCREENS";
constexpr const char* kRestart =
    "Information: Reboot ZOZ-connected Sign System, and restart ZOZ for Sign.";
constexpr const char* kConfirm = "Confirm: Are you sure you want to download software?";

// Runs the whole main window against a simulated sign network. Files for downloads are written
// into the config folder's software store.
class SoftWindowTest : public ::testing::Test {
protected:
    // The scenario's bitRate is 0 unless a test passes another value. The working folder moves to
    // the config root and TearDown restores it. The wait means the poll has reached unit 7 (EDS),
    // the last unit of a cycle, before the test acts.
    void Open(uint32_t bitRate = 0) {
        signsim::Scenario scenario = signsim::Scenario::Default();
        scenario.bitRate = bitRate;
        network = std::make_shared<signsim::Network>(scenario);
        signsim::RegisterNetwork(kSim, network);
        config = std::make_unique<shelltest::ConfigFolder>(kSim);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(config->root);
        window = std::make_unique<ZOZMain>(config->Path());
        window->show();
        // The units answer the poll before the test asks anything.
        ASSERT_TRUE(WaitUntil([&] { return network->Unit(7).requests > 0; }, 10000));
    }
    // The driver stops first, so its step never runs against a window that is being destroyed. The
    // network is unregistered only after the window that uses it is gone.
    void TearDown() override {
        if (driver) driver->stop();
        window.reset();
        if (network) signsim::UnregisterNetwork(kSim);
        if (!oldCwd.empty()) std::filesystem::current_path(oldCwd);
    }
    // Finds an item by the top-level menu's text and the item's text. Top-level actions without a
    // menu are never returned. Yields nullptr when nothing matches.
    QAction* Action(const QString& menu, const QString& item) {
        for (QAction* top : window->menuBar()->actions())
            if (top->text() == menu && top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == item) return a;
        return nullptr;
    }
    FChildBaseForm* Screen(Child child) { return window->ChildForm(child); }
    // Looks a named child up in the screen's form as type T, which is a button unless stated
    // otherwise.
    template <class T = QAbstractButton>
    T* In(Child child, const char* name) {
        return softscreentest::Find<T>(Screen(child), name);
    }
    // The software store lies below the config root, so every test writes its sets into a fresh
    // folder.
    std::string Store() const { return (config->root / "data/Software").string(); }
    void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        // Opened in binary mode, so the text reaches the file byte for byte.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A whole application set: 0x20000 bytes of application and 0x8000 of NRI data.
    std::string WriteAppSet(const std::string& version) {
        // Sets are found as Store/SIGNAPP/<version>. The application is written as S-records from
        // address 0x200000.
        const std::filesystem::path set = std::filesystem::path(Store()) / "SIGNAPP" / version;
        WriteFile(set / "qm37app.mot",
                  SRecords('2', 0x200000, softtest::RandomBytes(0x20000, 11)));
        const std::vector<uint8_t> sn = softtest::RandomBytes(0x8000, 12);
        std::string nri;
        // 32-byte Intel hex records over 0x8000 bytes make 1024 records. The last one starts at
        // 0x7FE0 and ends exactly at the buffer's end.
        for (size_t at = 0; at < sn.size(); at += 32)
            nri += softtest::IhexRec(static_cast<uint16_t>(at),
                                     std::vector<uint8_t>(sn.begin() + static_cast<long>(at),
                                                          sn.begin() + static_cast<long>(at + 32))) +
                   "\n";
        // Ends with the end-of-file record. Together with the application, the set holds 0x20000 +
        // 0x8000 = 0x28000 = 163840 bytes.
        WriteFile(set / "ORVA_SN.NRI", nri + ":00000001FF\n");
        return set.string();
    }
    std::string WriteSdsSet(const std::string& version, size_t bytes) {
        // An SDS set of `bytes` random bytes, written as S-records from address 0. Its seed
        // differs from the application set's seeds.
        const std::filesystem::path set = std::filesystem::path(Store()) / "SIGNSDS" / version;
        WriteFile(set / "SDS.mot", SRecords('1', 0, softtest::RandomBytes(bytes, 13)));
        return set.string();
    }
    // Works out a stored set's CRC through the program's own file check and CRC check, each
    // expected to yield 1. The counter passed as busy starts at zero.
    uint16_t SetCrc(const std::string& folder, int FilePtn) {
        auto info = std::make_unique<_tCRC_INFO>();
        std::atomic<int32_t> busy{0};
        EXPECT_EQ(zDownloadFileCheck(*info, folder, 1, FilePtn), 1);
        EXPECT_EQ(zCheckCRC(*info, busy, FilePtn), 1);
        return info->wCRC;
    }
    // Through the main menu's "SW DOWNLOAD" and "Download from ZOZ" to the
    // download screen, with `unit` and `kind` chosen and `version` selected.
    void ChooseStored(int32_t unit, const char* kind, const QString& version) {
        window->findChild<QPushButton*>("cmdSWDownload")->click();
        ASSERT_EQ(window->ActiveChild(), Child::SoftDown);
        In(Child::SoftDown, "Button_FromZoz")->click();
        ASSERT_EQ(window->ActiveChild(), Child::SoftDLfromZOZ);
        In(Child::SoftDLfromZOZ,
           QString("rdo_%1").arg(zUnitName(unit)).toLatin1().constData())->click();
        In(Child::SoftDLfromZOZ, kind)->click();
        auto* list = In<QListWidget>(Child::SoftDLfromZOZ, "listBox_Version2");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().mid(16, 6).trimmed() == version) list->setCurrentRow(i);
        ASSERT_NE(list->currentItem(), nullptr) << version.toStdString();
    }
    FProgress* Progress() {
        // The progress window belongs to the download-from-store screen, so it is reached through
        // that screen.
        return static_cast<FSoftDLfromZOZ*>(Screen(Child::SoftDLfromZOZ))->Progress();
    }
    QString ProgressText(const char* name) { return Progress()->findChild<QLabel*>(name)->text(); }
    QPushButton* AbortButton() { return Progress()->findChild<QPushButton*>("btnAbort"); }
    // Presses "DOWNLOAD SELECTED SOFTWARE"; while the modal window runs,
    // `step` is called every 20 ms from the event loop.
    void StartDownload(std::function<void()> step) {
        // The driver timer ticks the step while the modal progress window runs its own event loop.
        driver = std::make_unique<QTimer>();
        driver->setInterval(20);
        QObject::connect(driver.get(), &QTimer::timeout, [step] { step(); });
        driver->start();
        // Clicked from the event loop, not here. The click starts a modal window, so a direct call
        // would not return until the download ends. The caller's WaitUntil runs the loop that
        // makes this click.
        QTimer::singleShot(0, [this] { In(Child::SoftDLfromZOZ, "btn_DLSlctSW")->click(); });
    }

    // Records every box the program shows and gives the answers a test queues with AnswerConfirm.
    platform::ui::ScriptedDialogs dialogs;
    std::shared_ptr<signsim::Network> network;
    std::unique_ptr<shelltest::ConfigFolder> config;
    std::filesystem::path oldCwd;
    std::unique_ptr<ZOZMain> window;
    std::unique_ptr<QTimer> driver;
};

TEST_F(SoftWindowTest, VersionQueryListsWhatTheUnitsHold) {
    Open();
    QAction* item = Action("&Maintenance", "System SW Version");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << "the screen exists";
    item->trigger();
    ASSERT_EQ(window->ActiveChild(), Child::SoftVer);
    const signsim::Scenario& scenario = network->GetScenario();
    // Formats a simulated version as "major.minor" through zVersionChar, the way the screen shows
    // it.
    auto ver = [](const signsim::Version& v) {
        return std::string{zVersionChar(v.major), '.', zVersionChar(v.minor)};
    };
    for (int32_t unit : {CNCT_SDS1, CNCT_EDS}) {
        SCOPED_TRACE(zUnitName(unit));
        const signsim::UnitConfig& u = scenario.Unit(unit);
        In(Child::SoftVer, QString("rdo_%1").arg(zUnitName(unit)).toLatin1().constData())->click();
        In(Child::SoftVer, "rdo_Soft")->click();
        In(Child::SoftVer, "btn_GetVerInf")->click();
        // Two rows are expected: application and boot.
        ASSERT_TRUE(WaitUntil([&] { return Rows(Screen(Child::SoftVer), "listBox_Version").size() == 2; }));
        EXPECT_EQ(Rows(Screen(Child::SoftVer), "listBox_Version"),
                  (QStringList{QString::fromStdString(zVersionRow(ver(u.app), 1)),
                               QString::fromStdString(zVersionRow(ver(u.boot), 2))}));
        In(Child::SoftVer, "rdo_Data")->click();
        In(Child::SoftVer, "btn_GetVerInf")->click();
        // A data answer lists one row, the data version of the unit's own kind.
        ASSERT_TRUE(WaitUntil([&] { return Rows(Screen(Child::SoftVer), "listBox_Version").size() == 1; }));
        // EDS shows its EDS data version. SDS1 shows the SDS data version.
        const std::string data = unit == CNCT_EDS ? zVersionRow(ver(u.edsData), 5)
                                                  : zVersionRow(ver(u.sdsData), 4);
        EXPECT_EQ(Rows(Screen(Child::SoftVer), "listBox_Version"),
                  QStringList{QString::fromStdString(data)});
        EXPECT_TRUE(In(Child::SoftVer, "btn_GetVerInf")->isEnabled());
    }
    // A successful query shows no box at all.
    EXPECT_EQ(dialogs.Count(), 0u);
}

TEST_F(SoftWindowTest, WholeApplicationSetDownloadsAndTheUnitsCrcIsTheSets) {
    Open();
    const std::string set = WriteAppSet("1.00");
    ChooseStored(CNCT_SDS1, "rdo_Soft", "1.00");
    // Answers the download confirmation, which is the first box.
    dialogs.AnswerConfirm(platform::MSG_YES);
    bool pressedOk = false;
    StartDownload([&] {
        // The flag ensures the step acts only once. Once the download has completed, the same
        // button closes the progress window.
        if (!pressedOk && Progress()->isVisible() && ProgressText("lblMessage") == "Download completed.") {
            pressedOk = true;
            // 163840 bytes is the whole set: 0x20000 of application plus 0x8000 of NRI data.
            EXPECT_EQ(ProgressText("lblValue1"), "163840 / 163840");
            AbortButton()->click();
        }
    });
    // A completed download ends with the restart box and the main window closing. The message and
    // the count are printed if that never happens within 90 s.
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 90000))
        << ProgressText("lblMessage").toStdString() << " " << ProgressText("lblValue1").toStdString();
    EXPECT_TRUE(pressedOk);
    EXPECT_EQ(dialogs.MessageTexts(), (std::vector<QString>{kConfirm, kRestart}));
    // The window still holds the file pattern and the unit of the download.
    EXPECT_EQ(window->FilePtn(), 1);
    EXPECT_EQ(window->ConnectPtn(), CNCT_SDS1);
    // The unit's CRC for area 0x01 must equal the CRC the program computes for the stored set with
    // file pattern 1.
    const std::optional<uint16_t> board = network->AreaCrc(CNCT_SDS1, 0x01);
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(*board, SetCrc(set, 1));
}

TEST_F(SoftWindowTest, AbortBeforeTheAbortPointEndsTheProgram) {
    Open();
    WriteAppSet("2.00");
    ChooseStored(CNCT_IIS2, "rdo_Soft", "2.00");
    // Answers are used in order: the first box confirms the download, the second confirms the
    // abort.
    dialogs.AnswerConfirm(platform::MSG_YES);  // download
    dialogs.AnswerConfirm(platform::MSG_YES);  // abort
    bool pressed = false;
    StartDownload([&] {
        // Pressed only while the button is enabled and the ROM data stage is shown, so the abort
        // is accepted.
        if (!pressed && Progress()->isVisible() && AbortButton()->isEnabled() &&
            ProgressText("lblMessage") == "ROM Data Downloading...") {
            pressed = true;
            AbortButton()->click();
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 30000));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(dialogs.MessageTexts(),
              (std::vector<QString>{kConfirm, "Confirm: Abort download?",
                                    "Information: Download is Aborted.", kRestart}));
    // The unit received less than the whole set of 0x28000 bytes.
    EXPECT_LT(network->Unit(CNCT_IIS2).downloadReceived, 0x28000u);
}

TEST_F(SoftWindowTest, AUnitThatFallsSilentMidDownloadLeavesThePollRunning) {
    Open();
    // 0x1234 bytes of SDS data. The unit stops answering after block 5 of the transfer.
    WriteSdsSet("1.05", 0x1234);
    network->UpdateFaults(CNCT_SDS2, [](signsim::Faults& f) { f.stallAfterBlock = 5; });
    ChooseStored(CNCT_SDS2, "rdo_Data", "1.05");
    dialogs.AnswerConfirm(platform::MSG_YES);
    StartDownload([] {});
    // The error box is the second one shown, after the confirmation, and the progress window has
    // closed by then.
    ASSERT_TRUE(WaitUntil([&] { return dialogs.Count() >= 2 && !Progress()->isVisible(); }, 30000));
    EXPECT_EQ(dialogs.MessageTexts(),
              (std::vector<QString>{
                  kConfirm, "Error: No response. Check communication cable and the equipment connected."}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ActiveChild(), Child::SoftDLfromZOZ);
    // The window neither closes nor stays in the downloading state.
    EXPECT_FALSE(window->DownloadingFlag());
    // The poll takes up again: every unit is asked once more.
    const int before = network->Unit(CNCT_IIS1).requests;
    EXPECT_TRUE(WaitUntil([&] { return network->Unit(CNCT_IIS1).requests > before; }, 10000));
    // The screen can start another download.
    EXPECT_TRUE(In(Child::SoftDLfromZOZ, "btn_DLSlctSW")->isEnabled());
}

// A request stopped for a more urgent one (a priority-1 request such as a
// download or a log transfer) gets its screen back at once: controls enabled,
// nothing listed or shown, a trace line. The unit asked is silent, so the
// request is still waiting when it is replaced.
TEST_F(SoftWindowTest, ScreensWhoseRequestIsReplacedAreUsableAgain) {
    Open();
    // The timer is stopped and no poll exchange is in flight, so only the screens' requests and
    // the urgent one use the link.
    window->EnableTimer(false);
    ASSERT_TRUE(WaitUntil([&] { return !window->Poll().mCnctSendingFlag; }));
    // SDS1 never answers, so each screen's request is still waiting when the urgent one arrives.
    network->UpdateFaults(CNCT_SDS1, [](signsim::Faults& f) { f.absent = true; });
    const struct {
        Child screen;
        const char* button;
        const char* result;  // list or text box that must stay empty
    } cases[] = {
        {Child::CRC, "btnExec", "txbBoardCrcResult"},
        {Child::SoftVer, "btn_GetVerInf", "listBox_Version"},
        {Child::SoftDLfromZOZ, "btn_GetVerInf", "listBox_Version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Screen(c.screen)->objectName().toStdString());
        window->ActivateChild(c.screen);
        // Each screen asks SDS1, the silent unit.
        In(c.screen, "rdo_SDS1")->click();
        In(c.screen, c.button)->click();
        ASSERT_FALSE(In(c.screen, c.button)->isEnabled()) << "waiting for the unit";
        // The screen's request is the one on the link, at priority 2.
        ASSERT_EQ(window->ComManage()->RunningPriority(), 2);

        // Priority 1 outranks the waiting request and replaces it.
        _tCOM_REQUEST_PARAM urgent;
        urgent.CNCT = CNCT_IIS1;
        urgent.command_ptn = PTN_HIST_DATA;
        urgent.iPriority = 1;
        ASSERT_TRUE(window->SendRequest(&urgent));
        // The screen is usable again as soon as SendRequest returns, before the urgent request has
        // run.
        EXPECT_TRUE(In(c.screen, c.button)->isEnabled());
        // And it stays so once the replacing request has run to its end.
        ASSERT_TRUE(WaitUntil([&] { return window->ComManage()->LinkState() == LINK_IDLE; }));
        EXPECT_TRUE(In(c.screen, c.button)->isEnabled());
        QWidget* result = Screen(c.screen)->findChild<QWidget*>(c.result);
        ASSERT_NE(result, nullptr);
        if (auto* list = qobject_cast<QListWidget*>(result))
            EXPECT_EQ(list->count(), 0);
        else
            EXPECT_TRUE(result->property("text").toString().isEmpty());
    }
    EXPECT_EQ(dialogs.Count(), 0u) << "not an error, not a success";
    // The trace log's path is relative to the working folder, which Open set to the config root.
    std::ifstream trace(config->root / platform::TraceLog::Path());
    const std::string text((std::istreambuf_iterator<char>(trace)), {});
    size_t lines = 0;
    // Counts every occurrence of the marker text, not lines. Three means one per case.
    for (size_t at = text.find("Result Replaced"); at != std::string::npos;
         at = text.find("Result Replaced", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
}

}  // namespace
