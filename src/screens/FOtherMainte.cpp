/*
 * Builds the maintenance "other functions" menu with two items. Each button is enabled only when
 * the host has its screen, activates that screen and reports the location through
 * ChangeOtherFunctions. Hiding the screen reports ChildScrEND to the host.
 */
#include "FOtherMainte.h"

#include <QPushButton>

#include "screens/MenuScreen.h"
#include "screens/ScreenHost.h"

namespace ZOZ {

FOtherMainte::FOtherMainte() {
    Build();
}

FOtherMainte::FOtherMainte(ScreenHost* parent) : mParent(parent) {
    Build();
}

void FOtherMainte::Build() {
    setObjectName("FOtherMainte");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Maintenance Other Menu Screen -");
    menuscreen::Layout layout;
    Label5 = menuscreen::AddHeading(this, layout, "Label5", "MAINTENANCE OTHER MENU");
    Label2 = menuscreen::AddPrompt(layout, "Label2", "Select an item");
    cmdViewFile = menuscreen::AddItem(layout, "cmdViewFile", "View File", "Label3",
                                      "View the Logs previously saved", &Label3);
    btnCrcVerify = menuscreen::AddItem(layout, "btnCrcVerify", "CRC Verification", "label6",
                                       "CRC for Sign System is calculated", &label6);
    connect(cmdViewFile, &QPushButton::clicked, this, [this] { cmdViewFile_Click(); });
    connect(btnCrcVerify, &QPushButton::clicked, this, [this] { btnCrcVerify_Click(); });
    // Inside the constructor this resolves to FOtherMainte's own EnableControls, so each button's
    // state is set from the host before the screen is shown.
    EnableControls(1);
}

void FOtherMainte::EnableControls(int32_t connect) {
    FChildBaseForm::EnableControls(connect);
    cmdViewFile->setEnabled(mParent && mParent->HasChild(Child::ViewFile));
    btnCrcVerify->setEnabled(mParent && mParent->HasChild(Child::CRC));
}

void FOtherMainte::cmdViewFile_Click() {
    // Checked again on click because the host may lack the screen or be absent, as with the
    // default constructor.
    if (!mParent || !mParent->HasChild(Child::ViewFile)) return;
    mParent->ActivateChild(Child::ViewFile);
    mParent->ChangeOtherFunctions(0);
}

void FOtherMainte::btnCrcVerify_Click() {
    if (!mParent || !mParent->HasChild(Child::CRC)) return;
    mParent->ActivateChild(Child::CRC);
    mParent->ChangeOtherFunctions(0);
}

void FOtherMainte::OnVisibleChanged(bool visible) {
    EnableTimer(visible);
}

void FOtherMainte::EnableTimer(bool shown) {
    // Showing the screen does nothing here.
    if (!shown && mParent) mParent->ChildScrEND(0);
}

}  // namespace ZOZ
