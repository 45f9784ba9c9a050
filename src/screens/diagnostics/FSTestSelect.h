#pragma once

// The test menu: the self test, the visual test and the pattern test of one
// unit.

#include "app/Child.h"
#include "screens/FChildBaseForm.h"

class QLabel;
class QPushButton;

namespace ZOZ {

class ScreenHost;

class FSTestSelect : public FChildBaseForm {
public:
    FSTestSelect();
    explicit FSTestSelect(ScreenHost* parent);

    void EnableControls(int32_t connect) override;
    void btn_STestDL_Click();
    void btn_VTestExec_Click();
    void btn_PTestExec_Click();

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    // Shows `child` and the test menu's location for it; nothing when the
    // screen is not part of this program.
    void Open(Child child);

    ScreenHost* mParent = nullptr;
    QLabel* lbl_title = nullptr;
    QLabel* lbl_titleStr = nullptr;
    QPushButton* btn_STestDL = nullptr;
    QLabel* lbl_STestDLExp = nullptr;
    QPushButton* btn_VTestExec = nullptr;
    QLabel* label1 = nullptr;
    QPushButton* btn_PTestExec = nullptr;
    QLabel* label2 = nullptr;
};

}  // namespace ZOZ
