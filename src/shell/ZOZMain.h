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

#include "link/ComDefs.h"
#include "link/ComParam.h"
#include "shell/Child.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProcess;
class QTimer;
class FChildBaseForm;
struct CPTEApp;

namespace ZOZ::Communication {
class CZComManage;
}

namespace ZOZ {

class FMainMenu;
class FOtherMainte;
class FOtherAdmin;

class ZOZMain : public QMainWindow {
public:
    // Reads the configuration of `configFolder`, the program folder when empty.
    explicit ZOZMain(const std::string& configFolder = std::string());
    ~ZOZMain() override;

    static CPTEApp* pApp;

    // --- operations the screens call -------------------------------------
    bool SendRequest(Communication::_tCOM_REQUEST_PARAM* param);
    void SendAbortRequest();
    void SendAbortRequestAsync();
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void ActivateChild(Child child);

    void ChangeOtherFunctions(int32_t state);
    void ChangeOtherAdmin(int32_t state);
    void ChangeLogSelect(int32_t state);
    void ChangeTestSelect(int32_t state);
    void ChangeSoftDNSelect(int32_t state);
    void ChangeSWVer(int32_t state);
    void ChangeLog(int32_t state);
    void ChangeTest(int32_t state);
    void ChangeMonitoring(int32_t state);
    void ChangeOtherMainte(int32_t state);
    void ChangeSoftDown(int32_t state);
    void ChangeAdminMainte(int32_t state);
    void ChangeAddToSW(int32_t state);
    void ChildScrEND(int32_t state);
    void RefreshLogStatus(int32_t state);
    void IndicateSavedStatus(int32_t state);

    void ConnectEquip();
    void EnableMenu(bool enable);
    void EnableTimer(bool enable);
    bool GetMainteVisible() const;
    void showHelpFile();
    void Exit();  // callable from any thread

    int32_t ConnectPtn() const { return mConnectPtn; }
    void SetConnectPtn(int32_t value) { mConnectPtn = value; }
    bool NoPeriodicSendFlag() const { return mNoPeriodicSendFlag; }
    void SetNoPeriodicSendFlag(bool value) { mNoPeriodicSendFlag = value; }

    // Whether the screen exists in this program; only existing screens can
    // be activated, and the buttons and menu items leading elsewhere are off.
    bool HasChild(Child child) const;
    FChildBaseForm* ChildForm(Child child) const;
    Child ActiveChild() const { return mActiveChild; }
    FMainMenu* MainMenuScreen() const { return mMainMenu; }

    // --- answer routing ----------------------------------------------------
    // A screen that owns a command pattern registers what it does with the
    // answers: `noResponse` runs before the "No response" box (re-enabling
    // its controls), `receive` gets every answer of the pattern.
    struct ResponseRoute {
        std::function<void()> noResponse;
        std::function<void(Communication::_tCOM_RESPONSE_PARAM*)> receive;
    };
    void AddRoute(int32_t commandPtn, ResponseRoute route);
    // Run when the network interface cannot be opened (units shown disconnected).
    void AddCommErrorHandler(std::function<void()> handler);

    // The log screens' part in "File / Save Log": whether there is something
    // to save, and saving it.
    struct LogSaver {
        std::function<bool()> saveEnabled;
        std::function<void()> saveLog;
    };
    void SetLogSaver(Child child, LogSaver saver);

    // The poll step's I/O-status request while the Unit-ID screen is shown;
    // set by that screen.
    std::function<bool(int32_t cnct)> mSendIOStatusRequest;

    // --- state shared with the screens --------------------------------------
    bool mCnctSendingFlag = false;
    bool mDownloadingFlag = false;
    bool mCommErrFlag = false;
    int32_t mFilePtn = 0;
    Communication::CZComManage* pComManage = nullptr;
    int32_t mMenuHeight = 0;
    int32_t mMenuWidth = 0;
    int32_t mChildTop = 0;
    int32_t mChildLeft = 0;
    int32_t mChildHeight = 0;
    int32_t mChildWidth = 0;
    int32_t mConnectCnt = 0;
    int32_t mMonitoringCnt = 0;
    Communication::_tCOM_RESPONSE_PARAM* mRsp = nullptr;

    void Timer500_Tick();
    void ShowMenu_Click();
    void ShowAbout();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct OwnedResponse {
        Communication::_tCOM_RESPONSE_PARAM rsp;
        std::vector<uint8_t> data;
    };

    void CreateTraceLog();
    void CreateMenus();
    void CreateFolders();
    void CreateChildren();
    void ZOZMain_Load();
    void ReceiveResponse2();
    void DrainResponses();
    void UpdateMenuItems();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void OnClosing();
    void CommonCallback();

    QMdiArea* mMdi = nullptr;
    QTimer* mTimer = nullptr;
    QProcess* mHelpProcess = nullptr;
    std::array<FChildBaseForm*, kChildCount> mChildren{};
    std::array<QMdiSubWindow*, kChildCount> mWindows{};
    std::vector<ResponseRoute> mRoutes[Communication::kCommandTableSize];
    std::vector<std::function<void()>> mCommErrorHandlers;
    std::array<LogSaver, kChildCount> mLogSavers;
    QRect mMenuGeometry;
    QLabel* mStatusText = nullptr;
    FMainMenu* mMainMenu = nullptr;
    FOtherMainte* mOtherMainte = nullptr;
    FOtherAdmin* mOtherAdmin = nullptr;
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
    QAction* mSoftVerAction = nullptr;
    QAction* mTestAction = nullptr;
    QAction* mUnitIdAction = nullptr;
    QAction* mMainteOtherAction = nullptr;
    QAction* mSoftDownAction = nullptr;
    QAction* mAdminOtherAction = nullptr;

    // Answers copied on the receive thread, handled in order on this one.
    std::mutex mPendingMutex;
    std::deque<OwnedResponse> mPending;
    bool mDraining = false;
    bool mClosed = false;
    bool mLoaded = false;

    std::mutex mAbortMutex;
    std::thread mAbortThread;
};

}  // namespace ZOZ
