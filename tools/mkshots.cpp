// Makes the operator's manual's pictures of the screens: the real main window
// against the simulated sign network, offscreen, every screen reached through
// the window's own buttons and filled by really asking the simulated units.
// Message boxes are scripted so nothing waits for an operator. Every wait is
// bounded; a screen that cannot be reached ends the run with its name.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Paths.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/FAbout.h"
#include "screens/FAnimation.h"
#include "screens/FChildBaseForm.h"
#include "screens/FMainMenu.h"
#include "screens/diagnostics/FVisualTest.h"
#include "shell/ZOZMain.h"
#include "signsim/SimBackends.h"
#include "software/DownloadFlow.h"
#include "software/SoftStore.h"
#include "diagnostics/TestRequests.h"

namespace fs = std::filesystem;
using namespace ZOZ;
using platform::ui::ScriptedDialogs;

namespace {

// main writes this as Device_Name in ZOZ.ini and also registers the simulated network under it, so
// both uses stay tied to this one constant.
constexpr const char* kDevice = "SIMSHOTS";
constexpr int kStepBoundMs = 15000;   // any one wait
constexpr int kWholeRunBoundS = 120;  // the whole run, whatever blocks

// These are globals rather than Shooter members because Fail reads them, and Fail may run on the
// watchdog's thread with no Shooter at hand. gStep is set by Shooter::Step and names the current
// screen.
std::string gStep = "start";
fs::path gScratch;
ScriptedDialogs* gDialogs = nullptr;

// Reports the step and every message box text the scripted dialogs recorded. It then removes the
// scratch folder and exits with status 1, without running destructors or atexit handlers.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "mkshots: cannot make the picture of %s: %s\n", gStep.c_str(),
                 why.c_str());
    if (gDialogs)
        for (const QString& box : gDialogs->MessageTexts())
            std::fprintf(stderr, "mkshots: a box said \"%s\"\n", box.toUtf8().constData());
    // The error_code form of remove_all reports a failure instead of throwing, so cleanup cannot
    // escape a function that must not return.
    std::error_code ec;
    if (!gScratch.empty()) fs::remove_all(gScratch, ec);
    std::fflush(stderr);
    // The window's link threads may be mid-request: leave without unwinding.
    std::_Exit(1);
}

// Ends the run from its own thread when the event loop is stuck in a modal
// loop or a blocking call.
class Watchdog {
public:
    // The thread waits up to `seconds` for mStop. The predicate handles a stop set before the wait
    // begins, and spurious wakeups. Only a timeout with mStop still false calls Fail.
    explicit Watchdog(int seconds)
        : mThread([this, seconds] {
              std::unique_lock lk(mMutex);
              if (!mDone.wait_for(lk, std::chrono::seconds(seconds), [this] { return mStop; }))
                  Fail("the run took longer than " + std::to_string(seconds) + " s");
          }) {}
    // mStop is set under the mutex before notifying, so the waiting thread either sees it at once
    // or is woken. join keeps the thread from outliving the members it uses.
    ~Watchdog() {
        {
            std::lock_guard lk(mMutex);
            mStop = true;
        }
        mDone.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mStop = false;
    // This is declared last because members are built in declaration order. The mutex, condition
    // and flag therefore exist before the thread started in the constructor touches them.
    std::thread mThread;
};

// Runs the event loop until `done` holds; fails the step after `boundMs`.
// `tick` runs every few ms meanwhile (the poll driven faster than its timer).
void WaitFor(const std::function<bool()>& done, const std::string& what,
             const std::function<void()>& tick = nullptr, int boundMs = kStepBoundMs) {
    // done is tested before any event is processed, so an already-true condition returns at once.
    // The bound is checked only between passes, so a long event or tick can overrun it by that
    // pass.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs) Fail("no " + what + " within " + std::to_string(boundMs) + " ms");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (tick) tick();
    }
}

// A sample SDS data set: S2 records of a repeatable pattern.
void WriteSdsSet(const fs::path& folder, size_t size) {
    // Each record holds S2, a count byte of n + 4 (three address bytes, n data bytes, one
    // checksum), the 24-bit address, the data, then the ones' complement of the low byte of the
    // sum of count, address and data. For 0x4000 bytes that is 512 records of 32, each with count
    // 0x24.
    fs::create_directories(folder);
    std::ofstream mot(folder / "SDS.mot", std::ios::binary);
    auto hex2 = [](unsigned v) {
        static const char* d = "0123456789ABCDEF";
        return std::string{d[(v >> 4) & 15], d[v & 15]};
    };
    // A fixed seed gives the same bytes on each run. Bits 16 to 23 of each new state become the
    // data byte.
    uint32_t seed = 0x5D5u;
    for (size_t at = 0; at < size; at += 32) {
        const size_t n = std::min<size_t>(32, size - at);
        unsigned sum = static_cast<unsigned>(n + 4);
        std::string line = "S2" + hex2(static_cast<unsigned>(n + 4));
        for (int i = 2; i >= 0; --i) {
            sum += (at >> (8 * i)) & 0xFF;
            line += hex2(static_cast<unsigned>(at >> (8 * i)));
        }
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            const unsigned byte = (seed >> 16) & 0xFF;
            sum += byte;
            line += hex2(byte);
        }
        mot << line << hex2(~sum & 0xFF) << "\n";
    }
    // A stream failure stays set, so one check after the last record catches any failed write.
    if (!mot) Fail("cannot write the sample set in " + folder.string());
}

// Wraps the window and the scripted dialogs with lookups and presses that call Fail instead of
// returning null or doing nothing. It records each picture written, so later checks can ask
// whether a shot was taken.
class Shooter {
public:
    Shooter(fs::path out, ZOZMain& window, ScriptedDialogs& dialogs)
        : mOut(std::move(out)), mWindow(window), mDialogs(dialogs) {}

    void Step(const std::string& name) {
        gStep = name;
        QCoreApplication::processEvents();
    }

    // Gives the named screen's form. A missing one ends the run rather than returning null.
    FChildBaseForm* Form(Child child) {
        FChildBaseForm* form = mWindow.ChildForm(child);
        if (!form) Fail("the window has no such screen");
        return form;
    }

    // findChild searches all descendants by object name, so a control nested in frames is found. W
    // narrows the type, and a control of another type counts as missing.
    template <typename W = QWidget>
    W* Find(QObject* in, const char* name) {
        W* w = in->findChild<W*>(name);
        if (!w) Fail(std::string("no control ") + name);
        return w;
    }
    QPushButton* Button(QObject* in, const char* name) { return Find<QPushButton>(in, name); }
    QPushButton* MenuButton(const char* name) { return Button(mWindow.MainMenuScreen(), name); }

    // A hidden or disabled button ends the run instead of being clicked, since an operator could
    // not press it. click() runs its handlers before returning, so a button that opens a modal
    // window returns only once that window closes.
    void Click(QAbstractButton* button) {
        if (!button->isVisible() || !button->isEnabled())
            Fail(std::string("the button ") + button->objectName().toStdString() +
                 " cannot be pressed");
        button->click();
    }

    // The chosen screen is shown and active, with its location.
    void Shown(Child child) {
        // Waits for three things together: the form visible, the form being the window's active
        // child, and the main menu's location label reading its NavFor entry. This keeps a picture
        // from being taken of a screen half switched.
        WaitFor(
            [&] {
                FChildBaseForm* form = mWindow.ChildForm(child);
                return form && form->isVisible() && mWindow.ActiveChild() == child &&
                       mWindow.MainMenuScreen()->findChild<QLabel*>("lblLocation2")->text() ==
                           QString::fromLatin1(NavFor(child).location);
            },
            "screen with its location");
    }

    // Matches the top menu and the item by exact text, mnemonic ampersand included, and only
    // enabled items. trigger() runs synchronously, so an item that opens a modal window returns
    // after it closes.
    void TriggerMenu(const QString& menu, const QString& item) {
        for (QAction* top : mWindow.menuBar()->actions()) {
            if (top->text() != menu || !top->menu()) continue;
            for (QAction* a : top->menu()->actions())
                if (a->text() == item && a->isEnabled()) {
                    a->trigger();
                    return;
                }
        }
        Fail(("no menu item " + menu + " > " + item).toStdString());
    }

    // Pending events are handled first, so layouts and repaints land before grab(). The name is
    // recorded only after the file is written.
    void Save(QWidget* widget, const char* name) {
        QCoreApplication::processEvents();
        const QPixmap picture = widget->grab();
        const QString path = QString::fromStdString((mOut / (std::string(name) + ".png")).string());
        if (picture.isNull() || !picture.save(path, "PNG")) Fail("cannot write " + path.toStdString());
        mMade.push_back(name);
    }
    void SaveWindow(const char* name) { Save(&mWindow, name); }

    // While a modal window runs its own loop: `grabWhen` decides when it
    // shows what the picture should, `then` may press its buttons afterwards.
    template <typename Dialog>
    QTimer* WatchModal(const char* name, std::function<bool(Dialog*)> grabWhen,
                       std::function<void(Dialog*)> then = nullptr) {
        // A 5 ms timer keeps firing while a modal window runs its nested event loop, so it can
        // inspect the dialog from outside. The flag lives in a shared_ptr because the lambda
        // copies its captures and the flag must last across ticks. `then` runs on every tick from
        // the grab on, including that same tick.
        auto* timer = new QTimer(&mWindow);
        auto grabbed = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, timer, [=, this] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            if (!*grabbed && grabWhen(dialog)) {
                Save(dialog, name);
                *grabbed = true;
            }
            if (*grabbed && then) then(dialog);
        });
        timer->start(5);
        return timer;
    }
    bool Made(const char* name) const {
        return std::find(mMade.begin(), mMade.end(), name) != mMade.end();
    }
    // Stops and disposes of the timer once the modal has closed. A watch that never grabbed its
    // picture ends the run.
    void EndWatch(QTimer* timer, const char* name) {
        timer->stop();
        timer->deleteLater();
        if (!Made(name)) Fail(std::string("the window ") + name + " never showed");
    }

    const std::vector<std::string>& MadeNames() const { return mMade; }
    ZOZMain& Window() { return mWindow; }
    ScriptedDialogs& Dialogs() { return mDialogs; }

    // Searches every message text recorded so far, not only this step's, for the text as a
    // substring.
    bool MessageShown(const char* text) const {
        for (const QString& m : mDialogs.MessageTexts())
            if (m.contains(QString::fromLatin1(text))) return true;
        return false;
    }

private:
    fs::path mOut;
    ZOZMain& mWindow;
    ScriptedDialogs& mDialogs;
    std::vector<std::string> mMade;
};

// One double click on the widget, as the window system delivers it.
void DoubleClick(QWidget* widget) {
    // Sends a single double-click event at the widget's centre, with no press or release before
    // it. It returns after the widget has handled the event.
    QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QRadioButton* Radio(Shooter& s, QObject* in, const char* name) {
    return s.Find<QRadioButton>(in, name);
}

void ShootAll(Shooter& s, const fs::path& scratch) {
    ZOZMain& window = s.Window();
    ScriptedDialogs& dialogs = s.Dialogs();
    // The poll at a faster pace than its timer: a tick sends nothing while an
    // answer is outstanding, so extra ticks only shorten the wait.
    auto fastPoll = [&window] { window.Timer500_Tick(); };
    // These are the five units listed in ZOZ.ini's Equipment_TBL. Each must read CONNECT before
    // the main menu is shot.
    const char* const statusLabels[] = {"lblIIS1", "lblIIS2", "lblSDS1", "lblSDS2", "lblEDS"};

    s.Step("the main menu");
    WaitFor(
        [&] {
            for (const char* name : statusLabels)
                if (s.Find<QLabel>(window.MainMenuScreen(), name)->text() != "CONNECT") return false;
            return true;
        },
        "CONNECT from all five units", fastPoll);
    s.SaveWindow("mainmenu");

    s.Step("the maintenance other menu");
    s.Click(s.MenuButton("cmdOtherFunctions"));
    s.Shown(Child::OtherMainte);
    s.SaveWindow("othermainte");

    s.Step("the LOG menu");
    // The LOG button is pressed only after it has become visible following this double click.
    DoubleClick(s.Find<QLabel>(window.MainMenuScreen(), "Label3"));
    WaitFor([&] { return s.MenuButton("cmdLogs")->isVisible(); }, "LOG button");
    s.Click(s.MenuButton("cmdLogs"));
    s.Shown(Child::LogSelect);
    s.SaveWindow("logmenu");

    s.Step("the historical data and its download window");
    s.Click(s.Button(s.Form(Child::LogSelect), "btnHist"));
    s.Shown(Child::Hist);
    FChildBaseForm* hist = s.Form(Child::Hist);
    // A machine too busy to look while the entries arrive gets another go.
    for (int attempt = 0; attempt < 3 && !s.Made("logdownload"); ++attempt) {
        QTimer* watch = s.WatchModal<FAnimation>("logdownload", [](FAnimation* a) {
            return a->lblItemNum->text().toInt() >= 8;
        });
        s.Click(s.Button(hist, "cmdRefresh"));  // returns once the download window closed
        watch->stop();
        watch->deleteLater();
    }
    if (!s.Made("logdownload")) Fail("the download window never showed the entries arriving");
    WaitFor([&] { return s.Find<QListWidget>(hist, "ListBox1")->count() > 0; }, "log entries");
    s.SaveWindow("historical");
    // This path lies in data/Hist, as set in ZOZ.ini. QueueFile answers the save dialog with it,
    // and the view-file step opens the same file again.
    const fs::path savedLog = scratch / "data/Hist/LOG_IIS-1_HST_sample.TXT";
    dialogs.QueueFile(QString::fromStdString(savedLog.string()));
    s.Click(s.Button(hist, "cmdSave"));
    WaitFor([&] { return fs::exists(savedLog); }, "saved log file");

    s.Step("the self test");
    s.Click(s.MenuButton("cmdTest"));
    s.Shown(Child::STestSelect);
    s.SaveWindow("testmenu");
    s.Click(s.Button(s.Form(Child::STestSelect), "btn_STestDL"));
    s.Shown(Child::STestDL);
    FChildBaseForm* self = s.Form(Child::STestDL);
    s.Click(s.Button(self, "cmdRefresh"));  // returns once the unit has reported
    WaitFor([&] { return s.Find<QListWidget>(self, "ListBox1")->count() == 3; },
            "three self-test lines");
    s.SaveWindow("selftest");

    s.Step("the visual test");
    s.Click(s.MenuButton("cmdTest"));
    s.Click(s.Button(s.Form(Child::STestSelect), "btn_VTestExec"));
    s.Shown(Child::VisualTest);
    FChildBaseForm* visual = s.Form(Child::VisualTest);
    s.Click(s.Button(visual, "btn_Exec"));
    WaitFor([&] { return s.Find<QLabel>(visual, "lblInfo")->text() == Diagnostics::kVisualExecutedMsg; },
            "answer to the visual test");
    s.SaveWindow("visualtest");
    // Waiting for the stop flag to clear and the button to be enabled again keeps the next step
    // from starting while the unit still answers the stop.
    s.Click(s.Button(visual, "btn_Exec"));  // STOP
    WaitFor(
        [&] {
            auto* screen = dynamic_cast<FVisualTest*>(visual);
            return screen && !screen->Flg_Start_Stop && s.Button(visual, "btn_Exec")->isEnabled();
        },
        "unit's answer to the stop");

    s.Step("the pattern test");
    s.Click(s.MenuButton("cmdTest"));
    s.Click(s.Button(s.Form(Child::STestSelect), "btn_PTestExec"));
    s.Shown(Child::PatternTest);
    FChildBaseForm* pattern = s.Form(Child::PatternTest);
    s.Find<QLineEdit>(pattern, "txt_Rq_TXT")->setText("NEXT STOP: CENTRAL STATION");
    s.Click(s.Button(pattern, "btn_Exec"));
    WaitFor([&] { return s.MessageShown(Diagnostics::kPatternDoneMsg); }, "answer to the pattern test");
    s.SaveWindow("patterntest");

    s.Step("the Unit-ID screen");
    s.Click(s.MenuButton("cmdMonitoring"));
    s.Shown(Child::Monitoring);
    auto* unitIds = s.Find<QTableWidget>(s.Form(Child::Monitoring), "listIO");
    // Every row needs a status that is neither empty nor starting with '-', and there must be
    // exactly five rows. An empty table passes the row loop but fails the count.
    WaitFor(
        [&] {
            for (int row = 0; row < unitIds->rowCount(); ++row) {
                QTableWidgetItem* status = unitIds->item(row, 1);
                if (!status || status->text().isEmpty() || status->text().startsWith('-'))
                    return false;
            }
            return unitIds->rowCount() == 5;
        },
        "identity of all five units", fastPoll);
    s.SaveWindow("unitid");

    s.Step("the system software version");
    s.Click(s.MenuButton("cmdSystemSWVersion"));
    s.Shown(Child::SoftVer);
    FChildBaseForm* version = s.Form(Child::SoftVer);
    s.Click(s.Button(version, "btn_GetVerInf"));
    WaitFor([&] { return s.Find<QListWidget>(version, "listBox_Version")->count() > 0; },
            "version list");
    s.SaveWindow("swversion");

    // A software set on a "USB stick", added to the store for the download.
    const fs::path stick = scratch / "usb/SDS-DATA-2.5";
    // 0x4000 bytes give 512 records of 32 bytes each.
    WriteSdsSet(stick, 0x4000);

    s.Step("the administrative other menu");
    s.Click(s.MenuButton("cmdAdminOthers"));
    s.Shown(Child::OtherAdmin);
    s.SaveWindow("otheradmin");

    s.Step("add software");
    s.Click(s.Button(s.Form(Child::OtherAdmin), "button1"));
    s.Shown(Child::AddToSW);
    FChildBaseForm* add = s.Form(Child::AddToSW);
    // Radio buttons are clicked directly, without the visibility and enabled check that Click
    // makes.
    Radio(s, add, "rdo_SDS")->click();
    // The queued folder answers the folder dialog that btnOpen opens. The check after it treats a
    // version box that is still disabled as a refused set.
    dialogs.QueueFolder(QString::fromStdString(stick.string()));
    s.Click(s.Button(add, "btnOpen"));
    auto* versionBox = s.Find<QLineEdit>(add, "textBox2");
    if (!versionBox->isEnabled()) Fail("the sample set was refused");
    versionBox->setText("2.5");
    s.Click(s.Button(add, "button1"));  // CREATE
    WaitFor([&] { return s.MessageShown(kSoftAddedMsg); }, "confirmation of the copy");
    s.SaveWindow("addsoftware");

    s.Step("view file");
    s.Click(s.MenuButton("cmdOtherFunctions"));
    s.Click(s.Button(s.Form(Child::OtherMainte), "cmdViewFile"));
    s.Shown(Child::ViewFile);
    FChildBaseForm* view = s.Form(Child::ViewFile);
    // This opens the log saved in the historical step, so that step must run first.
    dialogs.QueueFile(QString::fromStdString(savedLog.string()));
    s.Click(s.Button(view, "cmdOpen"));
    WaitFor([&] { return s.Find<QListWidget>(view, "ListBox1")->count() > 0; }, "lines of the file");
    s.SaveWindow("viewfile");

    s.Step("the CRC verification");
    s.Click(s.MenuButton("cmdOtherFunctions"));
    s.Click(s.Button(s.Form(Child::OtherMainte), "btnCrcVerify"));
    s.Shown(Child::CRC);
    FChildBaseForm* crc = s.Form(Child::CRC);
    Radio(s, crc, "rdo_SDS1")->click();
    Radio(s, crc, "rdo_Data")->click();
    dialogs.QueueFolder(QString::fromStdString(stick.string()));
    s.Click(s.Button(crc, "btnOpen"));
    WaitFor([&] { return !s.Find<QLineEdit>(crc, "txbCrcResult")->text().isEmpty(); },
            "CRC on the PC");
    // The board's CRC is asked for only after the PC's CRC has appeared.
    s.Click(s.Button(crc, "btnExec"));
    WaitFor([&] { return !s.Find<QLineEdit>(crc, "txbBoardCrcResult")->text().isEmpty(); },
            "CRC on the board");
    s.SaveWindow("crc");

    s.Step("the About box");
    {
        // grabWhen is always true, so the first tick with the box up takes the picture. The same
        // tick then presses OK, closing the box so that TriggerMenu returns.
        QTimer* watch = s.WatchModal<FAbout>(
            "about", [](FAbout*) { return true; }, [](FAbout* about) { about->cmdOK->click(); });
        s.TriggerMenu("&Help", "About");
        s.EndWatch(watch, "about");
    }

    s.Step("the software download menu");
    s.Click(s.MenuButton("cmdSWDownload"));
    s.Shown(Child::SoftDown);
    s.SaveWindow("swdownload");

    s.Step("the software download screen");
    s.Click(s.Button(s.Form(Child::SoftDown), "Button_FromZoz"));
    s.Shown(Child::SoftDLfromZOZ);
    FChildBaseForm* download = s.Form(Child::SoftDLfromZOZ);
    Radio(s, download, "rdo_SDS1")->click();
    Radio(s, download, "rdo_Data")->click();
    s.Click(s.Button(download, "btn_GetVerInf"));
    WaitFor([&] { return s.Find<QListWidget>(download, "listBox_Version")->count() > 0; },
            "version of the unit");
    auto* stored = s.Find<QListWidget>(download, "listBox_Version2");
    WaitFor([&] { return stored->count() > 0; }, "stored version");
    // Selects the first stored version for the download that follows.
    stored->setCurrentRow(0);
    s.SaveWindow("swdownload-zoz");

    // Last: after a download the program asks for a restart and closes.
    s.Step("the download window");
    // Answers the download's confirmation with Yes, where the default set in main is No.
    dialogs.AnswerConfirm(platform::MSG_YES);
    {
        // The picture is taken once the bar reaches 40% while the message is not yet the completed
        // text. With a maximum of 200, the value must be at least 80, since value * 10 >= maximum
        // * 4.
        QTimer* watch = s.WatchModal<QDialog>(
            "download",
            [](QDialog* d) {
                auto* bar = d->findChild<QProgressBar*>("progressBar1");
                auto* message = d->findChild<QLabel*>("lblMessage");
                // Part-way, ideally while the blocks are sent; a busy machine
                // may first look once the unit writes its flash.
                return d->objectName() == "FProgress" && bar && message &&
                       message->text() != kDlCompleted && bar->maximum() > 0 &&
                       bar->value() * 10 >= bar->maximum() * 4;
            },
            [](QDialog* d) {
                // btnAbort is pressed only when it reads OK, so it closes the finished window
                // rather than stopping a running download.
                auto* ok = d->findChild<QPushButton*>("btnAbort");
                if (ok && ok->isEnabled() && ok->text() == "OK") ok->click();
            });
        s.Click(s.Button(download, "btn_DLSlctSW"));  // returns once the window closed
        s.EndWatch(watch, "download");
    }
    // The restart message shows that the download finished. The window then closes itself, which
    // the last wait checks.
    if (!s.MessageShown(kDlRestartMsg)) Fail("the download did not complete");
    WaitFor([&] { return !window.isVisible(); }, "closing after the download");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // The offscreen platform is used unless one was chosen, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Started before anything else, so the whole run, including a modal loop that never returns,
    // ends within 120 s.
    Watchdog watchdog(kWholeRunBoundS);
    const fs::path out = fs::absolute(argv[1]);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) Fail("cannot make " + out.string() + ": " + ec.message());

    // A configuration folder of its own, the shipped code tables beside it.
    gScratch = fs::temp_directory_path() / ("zoz-mkshots-" + std::to_string(::getpid()));
    // Clearing first removes anything left under this process id's name. ec keeps that removal
    // from throwing, while the create below throws if it fails.
    fs::remove_all(gScratch, ec);
    fs::create_directories(gScratch);
    const std::string bin = platform::ProgramFolder();
    for (const char* name : {"PTEHIST.ini", "PTESELF.ini"}) {
        // ec is reused from the removal above. copy_file with an error_code reports a failure
        // rather than throwing.
        fs::copy_file(fs::path(bin) / name, gScratch / name, ec);
        if (ec) Fail(std::string("cannot copy ") + name + " from " + bin + ": " + ec.message());
    }
    {
        // The block closes the file, flushing it, before the window below reads the configuration.
        std::ofstream ini(gScratch / "ZOZ.ini");
        ini << "[LON]\nDevice_Name=" << kDevice << "\n[Files]\n"
            << "Self_File=" << (gScratch / "data/Self").string() << "\n"
            << "Hist_File=" << (gScratch / "data/Hist").string() << "\n"
            << "Open_File=" << (gScratch / "data/Software").string() << "\n"
            << "Tmp_Dir=" << (gScratch / "tmp").string() << "\n"
            << "Tmp_hst_File=" << (gScratch / "tmp/HIST.TMP").string() << "\n"
            << "Tmp_Slf_File=" << (gScratch / "tmp/SELF.TMP").string() << "\n"
            << "[Equipment_TBL]\n1=IIS1,Interior Information Sign 1\n"
               "2=IIS2,Interior Information Sign 2\n3=SDS1,Side Destination Sign 1\n"
               "4=SDS2,Side Destination Sign 2\n7=EDS,End Destination Sign\n";
    }
    // The trace log goes below the working folder.
    const fs::path oldCwd = fs::current_path();
    // The working folder stays in the scratch until the window is gone, and is restored before the
    // scratch is removed.
    fs::current_path(gScratch);

    // Healthy units on an instant channel; a few answers slowed just enough
    // for the download windows to be caught while they run.
    signsim::Scenario scenario = signsim::Scenario::Default();
    scenario.bitRate = 0;
    for (signsim::UnitConfig& unit : scenario.units)
        unit.selfTestMs = 600;
    scenario.Unit(1).faults.delayMs = 20;  // the historical log, one answer per entry
    scenario.Unit(3).responseMs = 10;      // the software download's blocks
    // The network is registered before the window is built and unregistered only after the window
    // is destroyed, so it exists for the window's whole life.
    auto network = std::make_shared<signsim::Network>(scenario);
    signsim::RegisterNetwork(kDevice, network);

    ScriptedDialogs dialogs;
    // Any confirmation not answered otherwise gets No. gDialogs lets Fail print the boxes' texts.
    dialogs.SetConfirmDefault(platform::MSG_NO);
    gDialogs = &dialogs;
    std::vector<std::string> made;
    {
        // The window lives in this block, so it is destroyed before the network is unregistered.
        // The picture names are copied out before the Shooter goes.
        ZOZMain window(gScratch.string());
        window.show();
        Shooter shooter(out, window, dialogs);
        ShootAll(shooter, gScratch);
        made = shooter.MadeNames();
    }
    signsim::UnregisterNetwork(kDevice);
    fs::current_path(oldCwd);
    fs::remove_all(gScratch, ec);
    std::printf("mkshots: %zu pictures in %s\n", made.size(), out.string().c_str());
    return 0;
}
