/*
 * One-item log menu. The Historical Data button is enabled only when the host has the Hist child
 * screen. A click activates that screen and calls ChangeLogSelect(1).
 */
#include "FLogSelect.h"

#include <QPushButton>

#include "screens/MenuScreen.h"
#include "screens/ScreenHost.h"

namespace ZOZ {

FLogSelect::FLogSelect(ScreenHost* parent) : mParent(parent) {
    setObjectName("FLogSelect");
    setWindowTitle("RX-9 Sign Portable Test Equipment - LOG Menu Screen -");
    menuscreen::Layout layout;
    Label4 = menuscreen::AddHeading(this, layout, "Label4", "LOG MENU");
    btnHist = menuscreen::AddItem(
        layout, "btnHist", "Historical Data", "Label1",
        "Historical Data in Sign System connected with ZOZ is downloaded.", &Label1);
    connect(btnHist, &QPushButton::clicked, this, [this] { btnHist_Click(); });
    // If the host lacks a Hist screen, the button is disabled from the start.
    EnableControls(1);
}

void FLogSelect::EnableControls(int32_t connect) {
    FChildBaseForm::EnableControls(connect);
    btnHist->setEnabled(mParent && mParent->HasChild(Child::Hist));
}

void FLogSelect::btnHist_Click() {
    // btnHist_Click is public and may be called directly, so the check is repeated here.
    if (!mParent || !mParent->HasChild(Child::Hist)) return;
    mParent->ActivateChild(Child::Hist);
    mParent->ChangeLogSelect(1);
}

void FLogSelect::OnVisibleChanged(bool visible) {
    // Hiding reports to the host through ChildScrEND(1).
    if (!visible && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
