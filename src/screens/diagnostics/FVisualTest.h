#pragma once

// The visual test: asks one unit to run its display test for a chosen time
// and stops it again, by the operator's STOP or by a timer two seconds after
// the time ran out.

#include <cstdint>

#include "screens/FChildBaseForm.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace ZOZ::Communication {
struct _tCOM_RESPONSE_PARAM;
}

namespace ZOZ {

class ScreenHost;
class UnitChoice;

class FVisualTest : public FChildBaseForm {
public:
    FVisualTest();
    explicit FVisualTest(ScreenHost* parent);

    void btn_Exec_Click();
    void VTestTime_Tick();
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);
    // true: ready to start (START, groups usable, timer off, no info text);
    // false: a start is under way (STOP, groups locked, timer on, "Connecting...").
    void EnableControl(bool enable);
    void FVisualTest_Activated();

    // The unit has acknowledged a start and not yet a stop.
    bool Flg_Start_Stop = false;
    // The unit under test, fixed when it was started.
    int32_t CNCTVT = 0;
    // Stop-timer interval, ms.
    int32_t ReqTime = 0;

    UnitChoice* grpbx_EM = nullptr;
    QTimer* VTestTime = nullptr;

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    // Sends the start or the stop, whichever the flag calls for.
    bool SendVisualRequest();
    // The link did not take the stop: the unit is still running its test.
    void StopRefused();
    // The link took the stop: the button waits for its answer.
    void StopSent();

    ScreenHost* mParent = nullptr;
    // What the last request sent asked for; its acknowledgement means that.
    // A stop is on its way to the unit: a second one would be refused (and
    // is not needed), so the button waits for the first one's answer.
    bool mStopUnderWay = false;
    bool mLastSentStart = true;
    QLabel* Label1 = nullptr;
    QGroupBox* grpbx_Rq_Time = nullptr;
    QSpinBox* nUD_Hour = nullptr;
    QSpinBox* nUD_Minute = nullptr;
    QSpinBox* nUD_Second = nullptr;
    QPushButton* btn_Exec = nullptr;
    QLabel* lblInfo = nullptr;
};

}  // namespace ZOZ
