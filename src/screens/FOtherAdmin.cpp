/*
 * Builds the administration "other functions" menu with one item and ties it to the host: the
 * button activates the add-software screen and reports the new location, and hiding the screen
 * reports ChildScrEND.
 */
#include "FOtherAdmin.h"

#include <QPushButton>

#include "screens/MenuScreen.h"
#include "screens/ScreenHost.h"

namespace ZOZ {

FOtherAdmin::FOtherAdmin() {
    Build();
}

FOtherAdmin::FOtherAdmin(ScreenHost* parent) : mParent(parent) {
    Build();
}

void FOtherAdmin::Build() {
    setObjectName("FOtherAdmin");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Administrative Other Menu Screen -");
    menuscreen::Layout layout;
    Label5 = menuscreen::AddHeading(this, layout, "Label5", "ADMINISTRATIVE OTHER MENU");
    button1 = menuscreen::AddItem(layout, "button1", "Add Software", "label4",
                                  "Add software to be downloaded.", &label4);
    connect(button1, &QPushButton::clicked, this, [this] { button1_Click(); });
    // Runs this class's own EnableControls, so the button starts enabled only when the host has
    // the add-software screen.
    EnableControls(1);
}

void FOtherAdmin::EnableControls(int32_t connect) {
    FChildBaseForm::EnableControls(connect);
    button1->setEnabled(mParent && mParent->HasChild(Child::AddToSW));
}

void FOtherAdmin::button1_Click() {
    if (!mParent || !mParent->HasChild(Child::AddToSW)) return;
    mParent->ActivateChild(Child::AddToSW);
    mParent->ChangeAddToSW(0);
}

void FOtherAdmin::OnVisibleChanged(bool visible) {
    EnableTimer(visible);
}

void FOtherAdmin::EnableTimer(bool shown) {
    // Only hiding does anything; showing the screen starts nothing.
    if (!shown && mParent) mParent->ChildScrEND(0);
}

}  // namespace ZOZ
