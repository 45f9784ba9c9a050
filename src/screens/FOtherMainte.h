#pragma once

// The maintenance "other functions" menu: the log file viewer and the CRC
// verification screen.

#include "screens/FChildBaseForm.h"

class QLabel;
class QPushButton;

namespace ZOZ {

class ScreenHost;

class FOtherMainte : public FChildBaseForm {
public:
    FOtherMainte();
    explicit FOtherMainte(ScreenHost* parent);

    void EnableControls(int32_t connect) override;
    void cmdViewFile_Click();
    void btnCrcVerify_Click();

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    void EnableTimer(bool shown);

    ScreenHost* mParent = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdViewFile = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* btnCrcVerify = nullptr;
    QLabel* label6 = nullptr;
};

}  // namespace ZOZ
