#pragma once

// "CRC Verification": the CRC-16 of a software set on the PC, and the CRC
// a unit reports for what it holds, side by side for the operator to compare.

#include <cstdint>

#include "link/ComParam.h"
#include "screens/FChildBaseForm.h"
#include "software/CrcText.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace ZOZ {

class ScreenHost;
class UnitChoice;

class FCRC : public FChildBaseForm {
public:
    FCRC();
    explicit FCRC(ScreenHost* parent);

    using FChildBaseForm::EnableControls;
    // The four controls; with ptn 1 also the on-board progress panel.
    void EnableControls(bool flag, int32_t ptn);

    void btnOpen_Click();
    void btnExec_Click();
    // Every answer to the on-board request.
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void timer50ms_Tick();
    void timer1s_Tick();

    SoftPart ChosenType() const;

    // The kind of the last on-PC check; 0 before a choice.
    int FilePtn = 0;

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    void ResetPcFields();

    ScreenHost* mParent = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    UnitChoice* grpbx_EM = nullptr;
    QGroupBox* grpbx_CRCType = nullptr;
    QRadioButton* rdo_Boot = nullptr;
    QRadioButton* rdo_App = nullptr;
    QRadioButton* rdo_Data = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* btnOpen = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txbFileName = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txbLength = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* txbCrcLength = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* txbCrcResult = nullptr;
    QLabel* label14 = nullptr;
    QPushButton* btnExec = nullptr;
    QLabel* label16 = nullptr;
    QLineEdit* txbBoardCrcResult = nullptr;
    QWidget* Pnl_Progress = nullptr;
    QLabel* label17 = nullptr;
    QProgressBar* Prg_Verifi = nullptr;
    QTimer* timer50ms = nullptr;
    QTimer* timer1s = nullptr;
};

}  // namespace ZOZ
