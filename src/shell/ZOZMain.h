/*
 * A main window that also serves as the ScreenHost for every child screen: screens reach the
 * application state, send and abort requests, register response routes, error handlers and log
 * savers, and read or set the shared flags through it. Answers copied on the receive thread are
 * queued in mPending under mPendingMutex and handled in arrival order on the window's thread, each
 * one dispatched through mRoutes by its command pattern. The connection and communication-error
 * flags live in mPoll; the download, periodic-send, connect and file flags live on the window
 * itself.
 */
#pragma once

// The main window: owns the application state, the request manager and the
// child screens, routes every answer to the screen that asked, and polls the
// units every 500 ms.

#include <QMainWindow>
#include <QRect>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/AppRoot.h"
#include "app/Child.h"
#include "app/Navigation.h"
#include "app/PollCycle.h"
#include "link/ComDefs.h"
#include "link/ComParam.h"
#include "screens/ScreenHost.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProcess;
class QTimer;
class FChildBaseForm;
struct CPTEApp;


namespace ZOZ {

class FMainMenu;
class FOtherMainte;
class FOtherAdmin;

class ZOZMain : public QMainWindow, public ScreenHost {
public:
    // Reads the configuration of `configFolder`, the program folder when empty.
    // `device` overrides Device_Name of ZOZ.ini when not empty.
    explicit ZOZMain(const std::string& configFolder = std::string(),
                     const std::string& device = std::string());
    ~ZOZMain() override;

    // The state of the one window, for code that has no host at hand.
    static CPTEApp* pApp;

    // --- ScreenHost ----------------------------------------------------------
    CPTEApp& App() override { return mRoot.App(); }
    bool SendRequest(Communication::_tCOM_REQUEST_PARAM* param) override;
    void SendAbortRequest() override;
    void SendAbortRequestAsync() override;
    void AddRoute(int32_t commandPtn, ResponseRoute route) override;
    void AddCommErrorHandler(std::function<void()> handler) override;
    void SetLogSaver(Child child, LogSaver saver) override;
    void SetIOStatusSender(std::function<bool(int32_t cnct)> sender) override;
    void SetDownloadFileCheck(
        std::function<int32_t(const std::string& name, int32_t filePtn)> check) override;

    void ActivateChild(Child child) override;
    bool HasChild(Child child) const override;
    Child ActiveChild() const override { return mActiveChild; }
    bool GetMainteVisible() const override;

    void ChangeOtherFunctions(int32_t state) override;
    void ChangeOtherAdmin(int32_t state) override;
    void ChangeLogSelect(int32_t state) override;
    void ChangeTestSelect(int32_t state) override;
    void ChangeSoftDNSelect(int32_t state) override;
    void ChangeSWVer(int32_t state) override;
    void ChangeLog(int32_t state) override;
    void ChangeTest(int32_t state) override;
    void ChangeMonitoring(int32_t state) override;
    void ChangeOtherMainte(int32_t state) override;
    void ChangeSoftDown(int32_t state) override;
    void ChangeAdminMainte(int32_t state) override;
    void ChangeAddToSW(int32_t state) override;
    void ChildScrEND(int32_t state) override;
    void RefreshLogStatus(int32_t state) override;
    void IndicateSavedStatus(int32_t state) override;

    // The flag is held in mPoll rather than on the window, so a screen setting it here and the 500
    // ms poll read the same value.
    bool CnctSendingFlag() const override { return mPoll.mCnctSendingFlag; }
    void SetCnctSendingFlag(bool value) override { mPoll.mCnctSendingFlag = value; }
    // The host offers no setter for this flag; it is read from mPoll.
    bool CommErrFlag() const override { return mPoll.mCommErrFlag; }
    bool DownloadingFlag() const override { return mDownloadingFlag; }
    void SetDownloadingFlag(bool value) override { mDownloadingFlag = value; }
    bool NoPeriodicSendFlag() const override { return mNoPeriodicSendFlag; }
    void SetNoPeriodicSendFlag(bool value) override { mNoPeriodicSendFlag = value; }
    int32_t ConnectPtn() const override { return mConnectPtn; }
    void SetConnectPtn(int32_t value) override { mConnectPtn = value; }
    int32_t FilePtn() const override { return mFilePtn; }
    void SetFilePtn(int32_t value) override { mFilePtn = value; }

    int32_t GetDownloadFileCheck(const std::string& strName, int32_t FilePtn) override;
    void EnableMenu(bool enable) override;
    void EnableTimer(bool enable) override;
    void showHelpFile() override;
    void Exit() override;  // callable from any thread

    // --- the window's own ----------------------------------------------------
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void ConnectEquip();
    FChildBaseForm* ChildForm(Child child) const;
    FMainMenu* MainMenuScreen() const { return mMainMenu; }
    // The 500 ms poll and its flags (mConnectCnt, mMonitoringCnt,
    // mCnctSendingFlag, mCommErrFlag).
    PollCycle& Poll() { return mPoll; }
    // The request manager; nullptr once the window has closed.
    Communication::CZComManage* ComManage() const { return mRoot.Link(); }

    // This field is public and also reachable through FilePtn() and SetFilePtn(); both paths touch
    // the same int.
    int32_t mFilePtn = 0;
    int32_t mMenuHeight = 0;
    int32_t mMenuWidth = 0;
    int32_t mChildTop = 0;
    int32_t mChildLeft = 0;
    int32_t mChildHeight = 0;
    int32_t mChildWidth = 0;
    Communication::_tCOM_RESPONSE_PARAM* mRsp = nullptr;

    void Timer500_Tick();
    void ShowMenu_Click();
    void ShowAbout();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A queued answer: a copy of the response record together with a vector holding its payload
    // bytes, so each entry in mPending carries its own data.
    struct OwnedResponse {
        Communication::_tCOM_RESPONSE_PARAM rsp;
        std::vector<uint8_t> data;
    };

    void CreateTraceLog();
    void CreateMenus();
    void CreateChildren();
    void ZOZMain_Load();
    void ReceiveResponse2();
    void ChangeLocation(LocationCall call);
    void DrainResponses();
    void UpdateMenuItems();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void OnClosing();
    void CommonCallback();

    QMdiArea* mMdi = nullptr;
    QTimer* mTimer = nullptr;
    QProcess* mHelpProcess = nullptr;
    // Indexed by Child, in parallel with mWindows, and value-initialised so every slot is nullptr
    // until a screen is created.
    std::array<FChildBaseForm*, kChildCount> mChildren{};
    std::array<QMdiSubWindow*, kChildCount> mWindows{};
    // One list of routes per command pattern, kCommandTableSize lists in all, so several screens
    // can route the same pattern; a pattern at or past that size has no list.
    std::vector<ResponseRoute> mRoutes[Communication::kCommandTableSize];
    std::vector<std::function<void()>> mCommErrorHandlers;
    // One saver per child, indexed like mChildren and set through SetLogSaver.
    std::array<LogSaver, kChildCount> mLogSavers;
    std::function<int32_t(const std::string&, int32_t)> mDownloadFileCheck;
    AppRoot mRoot;
    PollCycle mPoll;
    bool mDownloadingFlag = false;
    QRect mMenuGeometry;
    QLabel* mStatusText = nullptr;
    FMainMenu* mMainMenu = nullptr;
    FOtherMainte* mOtherMainte = nullptr;
    FOtherAdmin* mOtherAdmin = nullptr;
    // The active child starts as the main menu, before any sub-window has been activated.
    Child mActiveChild = Child::MainMenu;
    int32_t mConnectPtn = 0;
    bool mNoPeriodicSendFlag = false;

    QMenu* mFileMenu = nullptr;
    QMenu* mEditMenu = nullptr;
    QMenu* mMainteMenu = nullptr;
    QMenu* mAdminMenu = nullptr;
    QMenu* mHelpMenu = nullptr;
    QAction* mShowMenuAction = nullptr;
    QAction* mSaveLogAction = nullptr;
    // The menu items leading to a screen, by child.
    std::array<QAction*, kChildCount> mNavActions{};

    // Answers copied on the receive thread, handled in order on this one.
    std::mutex mPendingMutex;
    std::deque<OwnedResponse> mPending;
    bool mDraining = false;
    bool mClosed = false;
    bool mLoaded = false;

    std::mutex mAbortMutex;
    // A std::thread that is still joinable when it is destroyed calls std::terminate, so this
    // thread must be joined or detached before the window goes away.
    std::thread mAbortThread;
};

}  // namespace ZOZ
