#pragma once

// The pattern test: sends a typed text to one unit, which shows it, and
// reports the unit's acknowledgement.

#include <cstdint>
#include <string>

#include "screens/FChildBaseForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ZOZ::Communication {
struct _tCOM_RESPONSE_PARAM;
}

namespace ZOZ {

class ScreenHost;
class UnitChoice;

class FPatternTest : public FChildBaseForm {
public:
    FPatternTest();
    explicit FPatternTest(ScreenHost* parent);

    void btn_Exec_Click();
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    void EnableControl(bool enable);

    // The text as sent: Windows-1252 bytes, no terminating zero.
    std::string CstrText;
    int32_t LengthPT = 0;
    int32_t CNCTPT = 0;

    UnitChoice* grpbx_EM = nullptr;

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();

    ScreenHost* mParent = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* grpbx_Rq_Time = nullptr;
    QLineEdit* txt_Rq_TXT = nullptr;
    QLabel* label2 = nullptr;
    QPushButton* btn_Exec = nullptr;
};

}  // namespace ZOZ
