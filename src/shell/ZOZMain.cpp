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
#include <filesystem>
#include <system_error>

#include "link/CZComManage.h"
#include "platform/Paths.h"
#include "platform/Pump.h"
#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "shell/CPTEApp.h"
#include "shell/ConfigFiles.h"
#include "shell/FAbout.h"
#include "shell/FMainMenu.h"
#include "shell/FOtherAdmin.h"
#include "shell/FOtherMainte.h"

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

ZOZMain::ZOZMain(const std::string& configFolder) {
    setObjectName("ZOZMain");
    CreateTraceLog();
    InstallPumpHooks();
    platform::ui::InstallMessageHandler();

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

    pApp = new CPTEApp();
    pApp->iReserved = 0;
    if (configFolder.empty())
        Common::zReadIniFile(pApp->stConfig, pApp->stCodeTables);
    else
        Common::zReadIniFile(pApp->stConfig, pApp->stCodeTables, configFolder);
    CreateFolders();
    pComManage = new CZComManage(pApp->stConfig.strDeviceName);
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
    // Without the file the program runs without a trace log.
    if (!QDir().mkpath("log")) return;
    platform::TraceLog::Attach(QString("log/Log_%1.txt").arg(stamp).toStdString());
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
    mSoftVerAction = mMainteMenu->addAction("System SW Version");
    mTestAction = mMainteMenu->addAction("Test");
    mUnitIdAction = mMainteMenu->addAction("Unit-ID");
    mMainteOtherAction = mMainteMenu->addAction("Other functions");
    mAdminMenu = bar->addMenu("&Administration");
    mSoftDownAction = mAdminMenu->addAction("Software Download");
    mAdminOtherAction = mAdminMenu->addAction("Other functions");

    struct Nav {
        QAction* action;
        Child child;
        void (ZOZMain::*location)(int32_t);
    };
    const Nav navs[] = {
        {mSoftVerAction, Child::SoftVer, &ZOZMain::ChangeSWVer},
        {mTestAction, Child::STestSelect, &ZOZMain::ChangeTest},
        {mUnitIdAction, Child::Monitoring, &ZOZMain::ChangeMonitoring},
        {mMainteOtherAction, Child::OtherMainte, &ZOZMain::ChangeOtherMainte},
        {mSoftDownAction, Child::SoftDown, &ZOZMain::ChangeSoftDown},
        {mAdminOtherAction, Child::OtherAdmin, &ZOZMain::ChangeAdminMainte},
    };
    for (const Nav& nav : navs) {
        connect(nav.action, &QAction::triggered, this, [this, nav] {
            if (!HasChild(nav.child)) return;
            ActivateChild(nav.child);
            (this->*nav.location)(0);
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
    mSoftVerAction->setEnabled(HasChild(Child::SoftVer));
    mTestAction->setEnabled(HasChild(Child::STestSelect));
    mUnitIdAction->setEnabled(HasChild(Child::Monitoring));
    mMainteOtherAction->setEnabled(HasChild(Child::OtherMainte));
    mSoftDownAction->setEnabled(HasChild(Child::SoftDown));
    mAdminOtherAction->setEnabled(HasChild(Child::OtherAdmin));
}

void ZOZMain::CreateFolders() {
    // In this order; the first that cannot be made ends the series.
    for (const std::string& folder :
         {pApp->stConfig.strOpenFile, pApp->stConfig.strHistFile, pApp->stConfig.strSelfFile,
          pApp->stConfig.stTmpFiles.strTmpDir}) {
        std::error_code ec;
        std::filesystem::path path(platform::ExpandHome(folder));
        if (folder.empty()) break;
        if (std::filesystem::is_directory(path, ec)) continue;
        // Parents too: the shipped folders lie below one that a fresh
        // installation does not have yet.
        if (!std::filesystem::create_directories(path, ec) || ec) break;
    }
}

void ZOZMain::CreateChildren() {
    mMainMenu = new FMainMenu(this);
    mChildren[Index(Child::MainMenu)] = mMainMenu;
    mOtherMainte = new FOtherMainte(this);
    mChildren[Index(Child::OtherMainte)] = mOtherMainte;
    mOtherAdmin = new FOtherAdmin(this);
    mChildren[Index(Child::OtherAdmin)] = mOtherAdmin;
    // The other screens fill their slots here, with their answer routes.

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
    mCnctSendingFlag = false;
    mCommErrFlag = false;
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
    if (HasChild(child)) mLogSavers[Index(child)] = std::move(saver);
}

bool ZOZMain::SendRequest(_tCOM_REQUEST_PARAM* param) {
    if (!pComManage || mClosed || !param) return false;
    return pComManage->Request(param, [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); });
}

void ZOZMain::SendAbortRequest() {
    if (pComManage) pComManage->AbortRequest();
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
        platform::ui::MessageBox(this, MsgKind::Error, kComOpenError);
        platform::TraceLog::Write("Result Com Open Error");
        for (const auto& handler : mCommErrorHandlers)
            handler();
        mCommErrFlag = true;
    }
    if (mClosed) return;
    if (known)
        for (const ResponseRoute& route : mRoutes[ptn])
            if (route.receive) route.receive(rsp);
    const bool download = ptn >= PTN_DOWN_START && ptn <= PTN_DOWN_FINAL_ACK;
    if (!mCommErrFlag && !download) mCnctSendingFlag = false;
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
    FAbout about(this);
    about.exec();
}

void ZOZMain::ChangeOtherFunctions(int32_t) {
    mMainMenu->ChangeOtherFunctions(mActiveChild);
}
void ZOZMain::ChangeOtherAdmin(int32_t) {
    mMainMenu->ChangeAdminMainte(mActiveChild);
}
void ZOZMain::ChangeLogSelect(int32_t) {
    mMainMenu->ChangeLogSelect(mActiveChild);
}
void ZOZMain::ChangeTestSelect(int32_t) {
    mMainMenu->ChangeTestSelect(mActiveChild);
}
void ZOZMain::ChangeSoftDNSelect(int32_t) {
    mMainMenu->ChangeSoftDNSelect(mActiveChild);
}
void ZOZMain::ChangeSWVer(int32_t) {
    mMainMenu->ChangeSWVer(mActiveChild);
}
void ZOZMain::ChangeLog(int32_t) {
    mMainMenu->ChangeLogSelect(mActiveChild);
}
void ZOZMain::ChangeTest(int32_t) {
    mMainMenu->ChangeTest(mActiveChild);
}
void ZOZMain::ChangeMonitoring(int32_t) {
    mMainMenu->ChangeMonitoring(mActiveChild);
}
void ZOZMain::ChangeOtherMainte(int32_t) {
    mMainMenu->ChangeOtherMainte(mActiveChild);
}
void ZOZMain::ChangeSoftDown(int32_t) {
    mMainMenu->ChangeSoftDown(mActiveChild);
}
void ZOZMain::ChangeAdminMainte(int32_t) {
    mMainMenu->ChangeAdminMainte(mActiveChild);
}
void ZOZMain::ChangeAddToSW(int32_t) {
    mMainMenu->ChangeAddToSW(mActiveChild);
}
void ZOZMain::ChildScrEND(int32_t) {
    mMainMenu->ChildScrEND(mActiveChild);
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
    if (mCnctSendingFlag || mClosed) return;
    if (mConnectCnt < 1 || mConnectCnt > 5) mConnectCnt = 0;
    static constexpr int32_t kStepUnit[6] = {0,         CNCT_IIS1, CNCT_IIS2,
                                             CNCT_SDS1, CNCT_SDS2, CNCT_EDS};
    const int32_t unit = kStepUnit[mConnectCnt];
    FChildBaseForm* monitoring = ChildForm(Child::Monitoring);
    if (monitoring && monitoring->isVisible()) {
        if (mConnectCnt == 0)
            mMonitoringCnt = mMonitoringCnt == 0 ? 1 : 0;
        else if (mMonitoringCnt == 1 && mSendIOStatusRequest)
            mSendIOStatusRequest(unit);
        else
            mMainMenu->SendConnectRequest(unit);
    } else if (unit != 0) {
        mMainMenu->SendConnectRequest(unit);
    }
    ++mConnectCnt;
}

void ZOZMain::showHelpFile() {
    std::string folder = platform::ProgramFolder();
    auto found = platform::FindFileNoCase(folder, "HELP.pdf");
    QString document = QString::fromStdString(found ? *found : folder + "/HELP.pdf");
    // The desktop's viewer unless the user names another.
    QString viewer = qEnvironmentVariable("ZOZ_HELP_VIEWER", "xdg-open");
    if (!mHelpProcess) {
        mHelpProcess = new QProcess(this);
        mHelpProcess->setObjectName("mHelpProcess");
    }
    // Started detached through the one process object, so a viewer still
    // open gets the document again and outlives the program's closing.
    mHelpProcess->setProgram(viewer);
    mHelpProcess->setArguments({document});
    if (!mHelpProcess->startDetached())
        platform::ui::MessageBox(this, MsgKind::Error, mHelpProcess->errorString());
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
    for (QMdiSubWindow* window : mWindows)
        if (window) window->hide();

    if (pApp) {
        // A missing file is no error; any other failure skips the rest.
        for (const std::string& name :
             {pApp->stConfig.stTmpFiles.strTmpSlfFile, pApp->stConfig.stTmpFiles.strTmpHstFile}) {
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
    // The link threads stop before the state they read is released.
    delete pComManage;
    pComManage = nullptr;
    delete pApp;
    pApp = nullptr;
}

}  // namespace ZOZ
