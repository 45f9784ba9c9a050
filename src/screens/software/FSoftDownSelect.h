#pragma once

// "SOFTWARE DOWNLOAD": the menu page that leads to the download from the
// ZOZ's store, and the check of a chosen set that the download screen asks
// for through the window.

#include <cstdint>
#include <string>

#include "screens/FChildBaseForm.h"

class QLabel;
class QPushButton;

namespace ZOZ {

class ScreenHost;

class FSoftDownSelect : public FChildBaseForm {
public:
    FSoftDownSelect();
    explicit FSoftDownSelect(ScreenHost* parent);

    void Button_FromZoz_Click();
    // kSetFileMissing (1) when a file of the set in `strName` is missing,
    // after its warning; kSetComplete (0) when the set is complete.
    int32_t GetDownloadFileCheck(const std::string& strName, int32_t FilePtn);

protected:
    void OnVisibleChanged(bool visible) override;

private:
    void Build();
    void EnableTimer(bool shown);

    ScreenHost* mParent = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button_FromZoz = nullptr;
};

}  // namespace ZOZ
