#pragma once

// The log screen in one of three modes: the historical data of a unit, the
// self test of a unit, or a log file saved earlier. It lists log lines, saves
// them as log text files and opens such files.

#include <memory>

#include "link/ComParam.h"
#include "logs/LogData.h"
#include "screens/FChildBaseForm.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace ZOZ {

class FAnimation;
class ScreenHost;
class UnitChoice;

class FLogView : public FChildBaseForm {
public:
    FLogView(ScreenHost* parent, Logs::LogType type);
    ~FLogView() override;

    // Activation: the base rule, then EXECUTE usable (historical and
    // self-test modes).
    void EnableControls(int32_t connect) override;
    // The rule around requests: EXECUTE and the unit choice follow `flag`,
    // SAVE too when records are held.
    void EnableControls(bool flag);
    // The unit choice and EXECUTE usable again (a self test got no answer).
    void InitEnable();

    // Every answer of this mode's command pattern, in arrival order.
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);

    // The save procedure of SAVE and of "File / Save Log".
    void SaveLog();
    bool SaveEnabled() const;

    void cmdRefresh_Click();
    void cmdSave_Click() { SaveLog(); }
    void cmdOpen_Click();

    const Logs::LogData& LogData() const { return *mLogData; }
    // The download window of the running request, or nullptr.
    FAnimation* Animation() const { return mAnimation; }

    const Logs::LogType mLogType;
    const char* const mSaveDialogCaption;

protected:
    void OnVisibleChanged(bool visible) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build();
    void ReceiveHistorical(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void ReceiveSelfTest(Communication::_tCOM_RESPONSE_PARAM* rsp);
    // The transfer has ended (last answer or a failure): the window closes.
    void EndTransfer();
    void ShowCount();
    void PlaceAbortPanel();

    ScreenHost* mParent = nullptr;
    std::unique_ptr<Logs::LogData> mLogData;
    bool mAborted = false;
    FAnimation* mAnimation = nullptr;
    // Answers count only while a request of this screen is outstanding.
    bool mWaiting = false;
    // The transfer ended before its window was shown (an answer inside
    // SendRequest).
    bool mEndedEarly = false;

    QLabel* lblMain = nullptr;
    UnitChoice* grpbx_EM = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdOpen = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QFrame* Pnl_Abort = nullptr;
    QLabel* label1 = nullptr;
};

}  // namespace ZOZ
