#pragma once

// "SYSTEM SOFTWARE VERSION": asks one unit for its software or data versions
// and lists them.

#include <cstdint>

#include "link/ComParam.h"
#include "screens/FChildBaseForm.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ZOZ {

class ScreenHost;
class UnitChoice;

class FSoftVer : public FChildBaseForm {
public:
    FSoftVer();
    explicit FSoftVer(ScreenHost* parent);

    void btn_GetVerInf_Click();
    void SendSoftVerRequest();
    void SendDataVerRequest();
    // Every answer to a version request, whichever screen asked.
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void EnableControl(bool Flg);

    // The unit the next request goes to.
    int32_t CNCT = 0;

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    void SendVersionRequest(int32_t commandPtn, const char* failedTrace);
    void EnableTimer(bool shown);

    ScreenHost* mParent = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* listBox_Version = nullptr;
    UnitChoice* grpbx_EM = nullptr;
    QGroupBox* grpbx_DType = nullptr;
    QRadioButton* rdo_Soft = nullptr;
    QRadioButton* rdo_Data = nullptr;
    QPushButton* btn_GetVerInf = nullptr;
};

}  // namespace ZOZ
