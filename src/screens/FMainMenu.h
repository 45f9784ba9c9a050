#pragma once

// The permanent panel at the left of the main window: the ZOZ status (saved
// log, the five units, the location), the navigation buttons, help and exit,
// and the connect poll of one unit at a time.

#include <QColor>
#include <array>
#include <cstdint>
#include <vector>

#include "app/Child.h"
#include "app/Navigation.h"
#include "screens/FChildBaseForm.h"

class QLabel;
class QPushButton;

namespace ZOZ::Communication {
struct _tCOM_RESPONSE_PARAM;
}

namespace ZOZ {

class ScreenHost;

class FMainMenu : public FChildBaseForm {
public:
    FMainMenu();
    explicit FMainMenu(ScreenHost* parent);

    static inline const QColor kConnectColor{0, 0, 128};  // dark blue
    static inline const QColor kDisconnectColor{255, 0, 0};

    bool SendConnectRequest(int32_t CNCTCC);
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void AllDisConnect();

    void EnableControls(int32_t connect) override;
    void SetLocation();

    void RefreshLogStatus(Child child, int32_t state);
    void RefreshLogStatus(Child child);
    void SetSavedStatus(int32_t state);

    void ChangeSWVer(Child active);
    void ChangeTest(Child active);
    void ChangeMonitoring(Child active);
    void ChangeOtherMainte(Child active);
    void ChangeSoftDown(Child active);
    void ChangeAdminMainte(Child active);
    void ChangeAddToSW(Child active);
    void ChangeSoftDNSelect(Child active);
    void ChangeOtherFunctions(Child active);
    void ChangeLogSelect(Child active);
    void ChangeTestSelect(Child active);
    void ChildScrEND(Child active);
    // The family member `call` with the active child.
    void ChangeLocation(LocationCall call, Child active);

    // Read by tests and the status display.
    int32_t MissField(int32_t cnct) const;
    int32_t mCNCTCC = 0;

    void FMainMenu_Load();
    void FMainMenu_Activated();
    void Label3_Click();
    void cmdSystemSWVersion_Click();
    void cmdTest_Click();
    void cmdMonitoring_Click();
    void cmdOtherFunctions_Click();
    void cmdLogs_Click();
    void cmdSWDownload_Click();
    void cmdAdminOthers_Click();
    void cmdHelp_Click();
    void cmdExit_Click();

private:
    void Build();
    void SetUnitStatus(int32_t cnct, bool connected);
    void SetLocationText(const QString& text);
    // Activates `child` and shows its location, or does nothing when that
    // screen is not part of the program.
    void Navigate(Child child);
    // The screen the navigation table gives for this button.
    void NavigateFrom(QPushButton* button);
    std::vector<QPushButton*> NavButtons() const;
    void UpdateButtons();
    int32_t* MissFieldOf(int32_t cnct);
    QLabel* StatusLabelOf(int32_t cnct);

    ScreenHost* mParent = nullptr;
    int32_t mCnctBufIIS1 = 0;
    int32_t mCnctBufIIS2 = 0;
    int32_t mCnctBufSDS1 = 0;
    int32_t mCnctBufSDS2 = 0;
    int32_t mCnctBufEDS = 0;
    std::array<int32_t, kChildCount> mLogSaved;

    QLabel* label1 = nullptr;
    QLabel* label2 = nullptr;
    QLabel* label6 = nullptr;
    QLabel* lblFileSave = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* lblIIS1TTL = nullptr;
    QLabel* lblIIS1 = nullptr;
    QLabel* lblIIS2TTL = nullptr;
    QLabel* lblIIS2 = nullptr;
    QLabel* lblSDS1TTL = nullptr;
    QLabel* lblSDS1 = nullptr;
    QLabel* lblSDS2TTL = nullptr;
    QLabel* lblSDS2 = nullptr;
    QLabel* lblEDSTTL = nullptr;
    QLabel* lblEDS = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lblLocation2 = nullptr;
    QLabel* lblLocation = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* cmdSystemSWVersion = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdMonitoring = nullptr;
    QPushButton* cmdOtherFunctions = nullptr;
    QPushButton* cmdLogs = nullptr;
    QPushButton* cmdSWDownload = nullptr;
    QPushButton* cmdAdminOthers = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdExit = nullptr;
};

}  // namespace ZOZ
