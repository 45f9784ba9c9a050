#pragma once

// The administration "other functions" menu: adding software to the store.

#include "screens/FChildBaseForm.h"

class QLabel;
class QPushButton;

namespace ZOZ {

class ScreenHost;

class FOtherAdmin : public FChildBaseForm {
public:
    FOtherAdmin();
    explicit FOtherAdmin(ScreenHost* parent);

    void EnableControls(int32_t connect) override;
    void button1_Click();

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    void EnableTimer(bool shown);

    ScreenHost* mParent = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* button1 = nullptr;
    QLabel* label4 = nullptr;
};

}  // namespace ZOZ
