#include "ZOZMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "link/CZComManage.h"
#include "platform/Paths.h"
#include "platform/Pump.h"
#include "platform/Trace.h"
#include "platform/ldv.h"
#include "platform/ui/Dialogs.h"
#include "app/CPTEApp.h"
#include "app/ConfigFiles.h"
#include "app/Navigation.h"
#include "screens/FAbout.h"
#include "screens/FMainMenu.h"
#include "screens/FOtherAdmin.h"
#include "screens/FOtherMainte.h"
#include "screens/logs/LogDialogHooks.h"
#include "shell/Screens.h"
#include "software/zSoftImage.h"

namespace ZOZ {

using namespace Communication;
using platform::MsgKind;

CPTEApp* ZOZMain::pApp = nullptr;

namespace {

constexpr const char* kTitle = "RX-9 Sign Portable Test Equipment Version 0.5";
constexpr const char* kNoResponse =
    "No response. Check communication cable and the equipment connected.";
constexpr const char* kComOpenError = "Could not open network interface.";
constexpr int kMenuWidth = 216;

bool OnUiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void InstallPumpHooks() {
    platform::PumpHooks hooks;
    hooks.all = [] {
        if (OnUiThread()) QCoreApplication::processEvents();
    };
    hooks.one = [] {
        // One pass over what is pending, never nested: the link waits for
        // its threads with this and must not end up inside itself.
        static bool busy = false;
        if (busy || !OnUiThread()) return;
        busy = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        busy = false;
    };
    platform::SetPumpHooks(std::move(hooks));
}

}  // namespace

ZOZMain::ZOZMain(const std::string& configFolder, const std::string& device) {
    setObjectName("ZOZMain");
    CreateTraceLog();
    InstallPumpHooks();
    platform::ui::InstallMessageHandler();
    // SAVE and OPEN of the log screens show the program's file dialogs.
    InstallLogDialogHooks();

    setWindowTitle(kTitle);
    setFixedSize(1024, 768);
    mMdi = new QMdiArea(this);
    mMdi->setObjectName("mdiArea");
    mMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mMdi->setBackground(QColor(0x9a, 0xa3, 0xad));
    setCentralWidget(mMdi);
    CreateMenus();
    mStatusText = new QLabel("Not connected");
    mStatusText->setObjectName("lblStatus");
    statusBar()->addWidget(mStatusText, 1);
    mTimer = new QTimer(this);
    mTimer->setObjectName("Timer500");
    mTimer->setInterval(500);
    connect(mTimer, &QTimer::timeout, this, [this] { Timer500_Tick(); });
    mTimer->start();

    pApp = &mRoot.App();
    // Its result is not examined: the readers have reported what failed.
    mRoot.ReadConfiguration(configFolder);
    mRoot.CreateDataFolders();
    mRoot.StartLink(device);
    CreateChildren();
    UpdateMenuItems();
    mConnectPtn = 0;
    mNoPeriodicSendFlag = false;

    connect(mMdi, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* window) { OnSubWindowActivated(window); });
}

ZOZMain::~ZOZMain() {
    OnClosing();
    // Screens are hidden before they go, while the window they call is whole.
    hide();
    delete mMdi;
    mMdi = nullptr;
    platform::SetPumpHooks({});
    platform::TraceLog::Detach();
}

void ZOZMain::CreateTraceLog() {
    QDateTime now = QDateTime::currentDateTime();
    int hour = now.time().hour() % 12;
    if (hour == 0) hour = 12;
    QString stamp =
        now.toString("yyMMdd_") + QString::asprintf("%02d", hour) + now.toString("mmss");
    const std::string programFolder = platform::ProgramFolder();
    const QString folder = QString::fromStdString(platform::TraceLogFolder(programFolder));
    const QString path = folder + QString("/Log_%1.txt").arg(stamp);
    // Without the file the program runs without a trace log, but says so.
    if (!QDir().mkpath(folder) || !platform::TraceLog::Attach(path.toStdString())) {
        std::fprintf(stderr, "zoz: no trace log: cannot create %s\n", qPrintable(path));
        return;
    }
    if (platform::InstalledProgram(programFolder))
        platform::PruneTraceLogs(folder.toStdString(), platform::kTraceLogsKept);
}

void ZOZMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    mFileMenu = bar->addMenu("&File");
    mSaveLogAction = mFileMenu->addAction("Save Log");
    mFileMenu->addSeparator();
    QAction* exitAction = mFileMenu->addAction("Exit");
    connect(mSaveLogAction, &QAction::triggered, this, [this] {
        const LogSaver& saver = mLogSavers[Index(mActiveChild)];
        if (saver.saveLog) saver.saveLog();
    });
    connect(exitAction, &QAction::triggered, this, [this] { Exit(); });

    mEditMenu = bar->addMenu("&Edit");
    for (const char* text : {"Copy", "Paste"})
        mEditMenu->addAction(text)->setEnabled(false);
    mEditMenu->addSeparator();
    mEditMenu->addAction("Select All")->setEnabled(false);

    mMainteMenu = bar->addMenu("&Maintenance");
    mAdminMenu = bar->addMenu("&Administration");
    for (const NavEntry& nav : NavTable()) {
        if (nav.menu == MenuBar::None || !nav.menuItem) continue;
        QMenu* menu = nav.menu == MenuBar::Maintenance ? mMainteMenu : mAdminMenu;
        QAction* action = menu->addAction(QString::fromUtf8(nav.menuItem));
        mNavActions[Index(nav.child)] = action;
        const Child child = nav.child;
        const LocationCall location = nav.reachedBy;
        connect(action, &QAction::triggered, this, [this, child, location] {
            if (!HasChild(child)) return;
            ActivateChild(child);
            ChangeLocation(location);
        });
    }

    mHelpMenu = bar->addMenu("&Help");
    QAction* contents = mHelpMenu->addAction("Contents");
    mHelpMenu->addSeparator();
    QAction* about = mHelpMenu->addAction("About");
    connect(contents, &QAction::triggered, this, [this] { showHelpFile(); });
    connect(about, &QAction::triggered, this, [this] { ShowAbout(); });

    mShowMenuAction = bar->addAction("ShowMenu");
    connect(mShowMenuAction, &QAction::triggered, this, [this] { ShowMenu_Click(); });

    for (QMenu* menu : {mFileMenu, mMainteMenu, mAdminMenu})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenuItems(); });
    UpdateMenuItems();
}

void ZOZMain::UpdateMenuItems() {
    const LogSaver& saver = mLogSavers[Index(mActiveChild)];
    bool logScreen = mActiveChild == Child::Hist || mActiveChild == Child::STestDL;
    mSaveLogAction->setEnabled(logScreen && saver.saveEnabled && saver.saveEnabled());
    // Items leading to a screen this program does not have stay off.
    for (int i = 0; i < kChildCount; ++i)
        if (mNavActions[i]) mNavActions[i]->setEnabled(HasChild(static_cast<Child>(i)));
}

void ZOZMain::CreateChildren() {
    mMainMenu = new FMainMenu(this);
    mChildren[Index(Child::MainMenu)] = mMainMenu;
    mOtherMainte = new FOtherMainte(this);
    mChildren[Index(Child::OtherMainte)] = mOtherMainte;
    mOtherAdmin = new FOtherAdmin(this);
    mChildren[Index(Child::OtherAdmin)] = mOtherAdmin;
    // Before the feature screens: the Unit-ID screen adds its sender to these.
    mPoll.SetSenders({
        [this](int32_t cnct) { return mMainMenu->SendConnectRequest(cnct); },
        nullptr,
        [this] {
            FChildBaseForm* monitoring = ChildForm(Child::Monitoring);
            return monitoring && monitoring->isVisible();
        },
    });
    // The feature screens fill their slots and register their routes.
    CreateFeatureScreens(*this, mChildren);
    // The menus enabled their buttons before the screens they lead to existed.
    mOtherMainte->EnableControls(1);
    mOtherAdmin->EnableControls(1);

    AddRoute(PTN_CONNECT,
             {nullptr, [this](_tCOM_RESPONSE_PARAM* rsp) { mMainMenu->ReceiveResponse(rsp); }});
    AddCommErrorHandler([this] { mMainMenu->AllDisConnect(); });

    for (int i = 0; i < kChildCount; ++i) {
        if (!mChildren[i]) continue;
        auto* window = new QMdiSubWindow;
        window->setObjectName(mChildren[i]->objectName() + "Window");
        window->setWidget(mChildren[i]);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // No close or minimise box: the screens live as long as the window.
        window->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window->setWindowTitle(mChildren[i]->windowTitle());
        mMdi->addSubWindow(window);
        window->hide();
        mWindows[i] = window;
    }
}

void ZOZMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!mLoaded) {
        mLoaded = true;
        ZOZMain_Load();
    }
}

void ZOZMain::ZOZMain_Load() {
    if (layout()) layout()->activate();
    QSize area = mMdi->size();
    mMenuWidth = kMenuWidth;
    mMenuHeight = area.height();
    mMenuGeometry = QRect(0, 0, mMenuWidth, mMenuHeight);
    mChildLeft = mMenuWidth;
    mChildTop = 0;
    mChildWidth = area.width() - mMenuWidth;
    mChildHeight = area.height();

    QMdiSubWindow* menu = mWindows[Index(Child::MainMenu)];
    menu->setGeometry(mMenuGeometry);
    mMainMenu->FMainMenu_Load();
    menu->show();
    mMainMenu->EnableControls(1);
    ConnectEquip();
    for (int i = 1; i < kChildCount; ++i)
        if (mWindows[i]) {
            mWindows[i]->setGeometry(mChildLeft, mChildTop, mChildWidth, mChildHeight);
            mWindows[i]->hide();
        }
    mMdi->setActiveSubWindow(menu);
    mPoll.Load();
}

bool ZOZMain::HasChild(Child child) const {
    int i = Index(child);
    return i >= 0 && i < kChildCount && mChildren[i] != nullptr;
}

FChildBaseForm* ZOZMain::ChildForm(Child child) const {
    return HasChild(child) ? mChildren[Index(child)] : nullptr;
}

void ZOZMain::AddRoute(int32_t commandPtn, ResponseRoute route) {
    if (commandPtn >= 0 && commandPtn < kCommandTableSize)
        mRoutes[commandPtn].push_back(std::move(route));
}

void ZOZMain::AddCommErrorHandler(std::function<void()> handler) {
    mCommErrorHandlers.push_back(std::move(handler));
}

void ZOZMain::SetLogSaver(Child child, LogSaver saver) {
    const int i = Index(child);
    if (i >= 0 && i < kChildCount) mLogSavers[i] = std::move(saver);
}

void ZOZMain::SetIOStatusSender(std::function<bool(int32_t cnct)> sender) {
    mPoll.SetIOStatusSender(std::move(sender));
}

void ZOZMain::SetDownloadFileCheck(
    std::function<int32_t(const std::string& name, int32_t filePtn)> check) {
    mDownloadFileCheck = std::move(check);
}

int32_t ZOZMain::GetDownloadFileCheck(const std::string& strName, int32_t FilePtn) {
    // The menu gets its own copy of the name.
    const std::string name = strName;
    // Without a check nothing says the set is whole: it is not.
    return mDownloadFileCheck ? mDownloadFileCheck(name, FilePtn) : kSetFileMissing;
}

bool ZOZMain::SendRequest(_tCOM_REQUEST_PARAM* param) {
    CZComManage* link = mRoot.Link();
    if (!link || mClosed || !param) return false;
    return link->Request(param, [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); });
}

void ZOZMain::SendAbortRequest() {
    if (CZComManage* link = mRoot.Link()) link->AbortRequest();
}

void ZOZMain::SendAbortRequestAsync() {
    std::lock_guard lk(mAbortMutex);
    if (mClosed) return;
    // One abort at a time; an earlier one has normally long finished.
    if (mAbortThread.joinable()) mAbortThread.join();
    CommonDelegate work = [this] { SendAbortRequest(); };
    mAbortThread = std::thread([this, work] {
        work();
        CommonCallback();
    });
}

void ZOZMain::CommonCallback() {
    zDebugOutput("asynchronous abort finished\n");
}

void ZOZMain::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    if (!rsp) return;
    // An open failure suspends the poll at once, not only once its box has
    // been shown: while another box is open, each tick would otherwise fail
    // again and queue one more box. (It is reported on the requesting
    // thread, this one.)
    if (rsp->iResult == RSP_COMM_ERROR && OnUiThread()) mPoll.OnCommError();
    // The link reuses the record and its bytes once this returns: keep a copy.
    OwnedResponse owned;
    owned.rsp = *rsp;
    if (rsp->pbyData && rsp->dwDataLen > 0)
        owned.data.assign(rsp->pbyData, rsp->pbyData + rsp->dwDataLen);
    owned.rsp.dwDataLen = int32_t(owned.data.size());
    {
        std::lock_guard lk(mPendingMutex);
        if (mClosed) return;
        mPending.push_back(std::move(owned));
    }
    if (OnUiThread())
        DrainResponses();
    else
        QMetaObject::invokeMethod(
            this, [this] { DrainResponses(); }, Qt::QueuedConnection);
}

void ZOZMain::DrainResponses() {
    // A box shown while routing runs a nested event loop; answers that arrive
    // meanwhile wait here for the outer call, so they keep their order.
    if (mDraining) return;
    mDraining = true;
    for (;;) {
        OwnedResponse current;
        {
            std::lock_guard lk(mPendingMutex);
            if (mPending.empty() || mClosed) {
                mPending.clear();
                break;
            }
            current = std::move(mPending.front());
            mPending.pop_front();
        }
        current.rsp.pbyData = current.data.empty() ? nullptr : current.data.data();
        mRsp = &current.rsp;
        ReceiveResponse2();
        mRsp = nullptr;
    }
    mDraining = false;
}

void ZOZMain::ReceiveResponse2() {
    _tCOM_RESPONSE_PARAM* rsp = mRsp;
    const int32_t ptn = rsp->command_ptn;
    const bool known = ptn >= 0 && ptn < kCommandTableSize;
    if (rsp->iResult == RSP_NO_RESPONSE) {
        if (known)
            for (const ResponseRoute& route : mRoutes[ptn])
                if (route.noResponse) route.noResponse();
        // The polls fail silently: the main menu counts the misses.
        if (ptn != PTN_IO_STATUS && ptn != PTN_CONNECT)
            platform::ui::MessageBox(this, MsgKind::Error, kNoResponse);
        platform::TraceLog::Write("Result No Response Error");
    } else if (rsp->iResult == RSP_COMM_ERROR) {
        // Why, in one line, for whoever reads the trace log or the terminal;
        // written before the box, which waits for the operator.
        if (const std::string why = platform::LdvOpenProblem(); !why.empty()) {
            platform::TraceLog::Write(why);
            std::fprintf(stderr, "zoz: %s\n", why.c_str());
        }
        platform::ui::MessageBox(this, MsgKind::Error, kComOpenError);
        platform::TraceLog::Write("Result Com Open Error");
        for (const auto& handler : mCommErrorHandlers)
            handler();
        mPoll.OnCommError();
    } else if (rsp->iResult == RSP_REPLACED) {
        platform::TraceLog::Write("Result Replaced by a more urgent request");
    }
    if (mClosed) return;
    if (known)
        for (const ResponseRoute& route : mRoutes[ptn])
            if (route.receive) route.receive(rsp);
    // The replacing request is now the one outstanding; its answer frees the poll.
    if (rsp->iResult != RSP_REPLACED) mPoll.OnAnswer(ptn);
}

void ZOZMain::ActivateChild(Child child) {
    const int target = Index(child);
    if (!HasChild(child) || !mWindows[target]) return;
    const bool other = child != Child::MainMenu;
    if (other) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (int i = 1; i < kChildCount; ++i)
            if (i != target && mWindows[i]) mWindows[i]->hide();
        mWindows[target]->setGeometry(mChildLeft, mChildTop, mChildWidth, mChildHeight);
    }
    mChildren[target]->EnableControls(1);
    mWindows[target]->show();
    mWindows[target]->raise();
    mMdi->setActiveSubWindow(mWindows[target]);
    // Keyboard focus follows, also when the window is not active yet: the
    // main menu's button must not hold it, or the window's later activation
    // would activate the main menu again and clear the new location.
    if (other) mChildren[target]->setFocus(Qt::OtherFocusReason);
    mMainMenu->RefreshLogStatus(child);
    if (other) QApplication::restoreOverrideCursor();
}

void ZOZMain::OnSubWindowActivated(QMdiSubWindow* window) {
    if (!window) return;
    for (int i = 0; i < kChildCount; ++i) {
        if (mWindows[i] != window) continue;
        mActiveChild = static_cast<Child>(i);
        if (mActiveChild == Child::MainMenu) mMainMenu->FMainMenu_Activated();
        return;
    }
}

void ZOZMain::ShowMenu_Click() {
    mWindows[Index(Child::MainMenu)]->setGeometry(mMenuGeometry);
    ActivateChild(Child::MainMenu);
}

void ZOZMain::ShowAbout() {
    FAbout about(this, QString::fromStdString(platform::TraceLog::Path()));
    about.exec();
}

void ZOZMain::ChangeLocation(LocationCall call) {
    mMainMenu->ChangeLocation(call, mActiveChild);
}

void ZOZMain::ChangeOtherFunctions(int32_t) {
    ChangeLocation(LocationCall::OtherFunctions);
}
void ZOZMain::ChangeOtherAdmin(int32_t) {
    ChangeLocation(LocationCall::AdminMainte);
}
void ZOZMain::ChangeLogSelect(int32_t) {
    ChangeLocation(LocationCall::LogSelect);
}
void ZOZMain::ChangeTestSelect(int32_t) {
    ChangeLocation(LocationCall::TestSelect);
}
void ZOZMain::ChangeSoftDNSelect(int32_t) {
    ChangeLocation(LocationCall::SoftDNSelect);
}
void ZOZMain::ChangeSWVer(int32_t) {
    ChangeLocation(LocationCall::SWVer);
}
void ZOZMain::ChangeLog(int32_t) {
    ChangeLocation(LocationCall::LogSelect);
}
void ZOZMain::ChangeTest(int32_t) {
    ChangeLocation(LocationCall::Test);
}
void ZOZMain::ChangeMonitoring(int32_t) {
    ChangeLocation(LocationCall::Monitoring);
}
void ZOZMain::ChangeOtherMainte(int32_t) {
    ChangeLocation(LocationCall::OtherMainte);
}
void ZOZMain::ChangeSoftDown(int32_t) {
    ChangeLocation(LocationCall::SoftDown);
}
void ZOZMain::ChangeAdminMainte(int32_t) {
    ChangeLocation(LocationCall::AdminMainte);
}
void ZOZMain::ChangeAddToSW(int32_t) {
    ChangeLocation(LocationCall::AddToSW);
}
void ZOZMain::ChildScrEND(int32_t) {
    ChangeLocation(LocationCall::ChildScrEND);
}

void ZOZMain::RefreshLogStatus(int32_t state) {
    mMainMenu->RefreshLogStatus(mActiveChild, state);
}

void ZOZMain::IndicateSavedStatus(int32_t state) {
    mMainMenu->SetSavedStatus(state);
}

void ZOZMain::ConnectEquip() {
    EnableMenu(true);
    mStatusText->setText("Selected Functions");
}

void ZOZMain::EnableMenu(bool enable) {
    for (QMenu* menu : {mFileMenu, mEditMenu, mMainteMenu, mAdminMenu, mHelpMenu})
        menu->menuAction()->setEnabled(enable);
    mShowMenuAction->setEnabled(enable);
}

void ZOZMain::EnableTimer(bool enable) {
    if (enable)
        mTimer->start();
    else
        mTimer->stop();
}

bool ZOZMain::GetMainteVisible() const {
    return mOtherMainte && mWindows[Index(Child::OtherMainte)] &&
           mWindows[Index(Child::OtherMainte)]->isVisible();
}

void ZOZMain::Timer500_Tick() {
    if (mClosed) return;
    mPoll.Tick();
}

static QString HelpViewerMissingText(const QString& document) {
    return QString("The manual %1 could not be opened.\n"
                   "A PDF viewer is needed to read it: install one (for example evince) "
                   "and choose Help > Contents again.")
        .arg(document);
}

void ZOZMain::showHelpFile() {
    std::string folder = platform::ProgramFolder();
    auto found = platform::FindFileNoCase(folder, "HELP.pdf");
    const QString document = QString::fromStdString(found ? *found : folder + "/HELP.pdf");
    // The desktop's viewer unless the user names another.
    const QString viewer = qEnvironmentVariable("ZOZ_HELP_VIEWER", "xdg-open");
    auto missing = [this, document] {
        platform::ui::MessageBox(this, MsgKind::Error, HelpViewerMissingText(document));
    };
    if (mHelpProcess && mHelpProcess->state() != QProcess::NotRunning) {
        // The viewer started earlier is still open (xdg-open waits for it on
        // some desktops): open the manual again beside it.
        if (!QProcess::startDetached(viewer, {document})) missing();
        return;
    }
    if (!mHelpProcess) {
        mHelpProcess = new QProcess(this);
        mHelpProcess->setObjectName("mHelpProcess");
        mHelpProcess->setProcessChannelMode(QProcess::ForwardedChannels);
        mHelpProcess->setStandardInputFile(QProcess::nullDevice());
        connect(mHelpProcess, &QProcess::errorOccurred, this, [missing](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) missing();
        });
        // xdg-open ends with 3 when no program can open a PDF and with 4 when
        // the desktop's opener finds none; it would otherwise say so only on
        // standard error.
        connect(mHelpProcess, &QProcess::finished, this,
                [missing](int code, QProcess::ExitStatus status) {
                    if (status == QProcess::NormalExit && (code == 3 || code == 4)) missing();
                });
    }
    mHelpProcess->setProgram(viewer);
    mHelpProcess->setArguments({document});
    mHelpProcess->start();
}

void ZOZMain::Exit() {
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void ZOZMain::closeEvent(QCloseEvent* event) {
    OnClosing();
    event->accept();
}

void ZOZMain::OnClosing() {
    {
        std::lock_guard lk(mPendingMutex);
        if (mClosed) return;
    }
    mTimer->stop();
    if (mHelpProcess && mHelpProcess->state() != QProcess::NotRunning) {
        // The viewer itself stays open; only its opener (still waiting for it)
        // goes, without a word.
        mHelpProcess->disconnect();
        mHelpProcess->kill();
        mHelpProcess->waitForFinished(1000);
    }
    for (QMdiSubWindow* window : mWindows)
        if (window) window->hide();

    {
        // A missing file is no error; any other failure skips the rest.
        for (const std::string& name :
             {App().stConfig.stTmpFiles.strTmpSlfFile, App().stConfig.stTmpFiles.strTmpHstFile}) {
            if (name.empty()) continue;
            std::error_code ec;
            std::filesystem::remove(platform::ExpandHome(name), ec);
            if (ec && ec != std::errc::no_such_file_or_directory) break;
        }
    }

    {
        std::lock_guard lk(mPendingMutex);
        mClosed = true;
        mPending.clear();
    }
    {
        std::lock_guard lk(mAbortMutex);
        if (mAbortThread.joinable()) mAbortThread.join();
    }
    // The link threads stop before the state they read is released (with
    // the window).
    mRoot.StopLink();
    pApp = nullptr;
}

}  // namespace ZOZ
