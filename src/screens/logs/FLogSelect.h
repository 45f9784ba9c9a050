/*
 * Declares the log menu screen: a host-bound constructor, the EnableControls override that gates
 * its one button, the click handler and the hide hook.
 */
#pragma once

// The LOG Menu: leads to the historical-data download.

#include "screens/FChildBaseForm.h"

class QLabel;
class QPushButton;

namespace ZOZ {

class ScreenHost;

class FLogSelect : public FChildBaseForm {
public:
    explicit FLogSelect(ScreenHost* parent);

    void EnableControls(int32_t connect) override;
    void btnHist_Click();

protected:
    void OnVisibleChanged(bool visible) override;

private:
    ScreenHost* mParent = nullptr;
    QLabel* Label4 = nullptr;
    // This is the only item button; its enabled state follows the host's Hist check.
    QPushButton* btnHist = nullptr;
    QLabel* Label1 = nullptr;
};

}  // namespace ZOZ
