#pragma once

// "SOFTWARE DOWNLOAD FROM ZOZ": the versions a unit reports beside the
// versions the store holds for it, and the download of a stored version
// through the progress window.

#include <cstdint>

#include "link/ComParam.h"
#include "screens/FChildBaseForm.h"
#include "software/SoftVersion.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ZOZ {

class FProgress;
class ScreenHost;
class UnitChoice;

class FSoftDLfromZOZ : public FChildBaseForm {
public:
    FSoftDLfromZOZ();
    explicit FSoftDLfromZOZ(ScreenHost* parent);
    ~FSoftDLfromZOZ() override;

    // The window activates the screen: the store list is rebuilt and the
    // unit's list emptied.
    void EnableControls(int32_t connect) override;
    void FSoftDLfromZOZ_Activated();

    void RenewLocalVersion();
    void btn_GetVerInf_Click();
    void SendSoftVerRequest();
    void SendDataVerRequest();
    // Every answer to a version request, whichever screen asked.
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    // Every answer to a download request: handed to the progress window.
    void ReceiveResponse2(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void btn_DLSlctSW_Click();
    void EnableControl(bool Flg);

    FProgress* Progress() const { return mProgress; }
    // The kind that the unit and kind choices download.
    int ChosenFilePtn() const;

    // The unit the next version request goes to.
    int32_t CNCTDL = 0;

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    SoftPart Choice() const;
    void SendVersionRequest(int32_t commandPtn, const char* failedTrace);
    void EnableTimer(bool shown);

    ScreenHost* mParent = nullptr;
    FProgress* mProgress = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* listBox_Version = nullptr;
    QLabel* label4 = nullptr;
    QLabel* label5 = nullptr;
    QListWidget* listBox_Version2 = nullptr;
    UnitChoice* grpbx_EM = nullptr;
    QGroupBox* grpbx_DType = nullptr;
    QRadioButton* rdo_Soft = nullptr;
    QRadioButton* rdo_Data = nullptr;
    QRadioButton* rdo_Boot = nullptr;
    QPushButton* btn_GetVerInf = nullptr;
    QPushButton* btn_DLSlctSW = nullptr;
};

}  // namespace ZOZ
