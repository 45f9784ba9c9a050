/*
 * Test menu with three buttons, each opening a test screen through the host. EnableControls
 * enables each button only when the host has that child screen. Open repeats that check before it
 * activates the child and calls ChangeTestSelect(1). Without a host, every button stays disabled
 * and clicks do nothing.
 */
#include "FSTestSelect.h"

#include <QPushButton>

#include "screens/MenuScreen.h"
#include "screens/ScreenHost.h"

namespace ZOZ {

FSTestSelect::FSTestSelect() {
    Build();
}

FSTestSelect::FSTestSelect(ScreenHost* parent) : mParent(parent) {
    Build();
}

void FSTestSelect::Build() {
    setObjectName("FSTestSelect");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Test Menu Screen -");
    menuscreen::Layout layout;
    lbl_title = menuscreen::AddHeading(this, layout, "lbl_title", "TEST MENU");
    lbl_titleStr = menuscreen::AddPrompt(layout, "lbl_titleStr", "Select an item.");
    btn_STestDL = menuscreen::AddItem(layout, "btn_STestDL", "Self Test Execute", "lbl_STestDLExp",
                                      "Self Test is Executed.", &lbl_STestDLExp);
    btn_VTestExec = menuscreen::AddItem(layout, "btn_VTestExec", "Visual Test Execute", "label1",
                                        "Visual Test is Executed.", &label1);
    btn_PTestExec = menuscreen::AddItem(layout, "btn_PTestExec", "Pattern Test Execute", "label2",
                                        "Pattern Test is Executed.", &label2);
    connect(btn_STestDL, &QPushButton::clicked, this, [this] { btn_STestDL_Click(); });
    connect(btn_VTestExec, &QPushButton::clicked, this, [this] { btn_VTestExec_Click(); });
    connect(btn_PTestExec, &QPushButton::clicked, this, [this] { btn_PTestExec_Click(); });
    // This runs once during Build. Without a host, all three items end up disabled, since each
    // check needs mParent.
    EnableControls(1);
}

void FSTestSelect::EnableControls(int32_t connect) {
    // The buttons are set after the base call, so their state here is the last one applied.
    FChildBaseForm::EnableControls(connect);
    // A test whose screen this program lacks cannot be chosen.
    btn_STestDL->setEnabled(mParent && mParent->HasChild(Child::STestDL));
    btn_VTestExec->setEnabled(mParent && mParent->HasChild(Child::VisualTest));
    btn_PTestExec->setEnabled(mParent && mParent->HasChild(Child::PatternTest));
}

void FSTestSelect::Open(Child child) {
    // The click handlers are public and may be called directly, so the check is repeated even
    // though a disabled button cannot be clicked.
    if (!mParent || !mParent->HasChild(child)) return;
    mParent->ActivateChild(child);
    mParent->ChangeTestSelect(1);
}

void FSTestSelect::btn_STestDL_Click() {
    Open(Child::STestDL);
}

void FSTestSelect::btn_VTestExec_Click() {
    Open(Child::VisualTest);
}

void FSTestSelect::btn_PTestExec_Click() {
    Open(Child::PatternTest);
}

void FSTestSelect::OnVisibleChanged(bool visible) {
    // Hiding reports to the host through ChildScrEND(1).
    if (!visible && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
