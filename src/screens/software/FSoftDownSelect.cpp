/*
 * Shows a menu page whose one button switches the host to the download-from-ZOZ screen. It also
 * gives the host the set-file check that the download screen calls before every download.
 */
#include "FSoftDownSelect.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CPTEApp.h"
#include "screens/ScreenHost.h"
#include "screens/software/ScreenParts.h"
#include "software/zSoftImage.h"

namespace ZOZ {

FSoftDownSelect::FSoftDownSelect() {
    Build();
}

FSoftDownSelect::FSoftDownSelect(ScreenHost* parent) : mParent(parent) {
    Build();
    // The check is registered only when there is a host. The download screen reaches it through
    // mParent->GetDownloadFileCheck.
    if (mParent)
        mParent->SetDownloadFileCheck([this](const std::string& name, int32_t filePtn) {
            return GetDownloadFileCheck(name, filePtn);
        });
}

void FSoftDownSelect::Build() {
    setObjectName("FSoftDownSelect");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Software Download Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->setSpacing(18);
    Label4 = softscreen::MakeLabel(this, "Label4", "SOFTWARE DOWNLOAD", true);
    outer->addWidget(Label4);
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(24);
    rows->setColumnStretch(1, 1);
    Button_FromZoz = new QPushButton("Download from ZOZ", this);
    Button_FromZoz->setObjectName("Button_FromZoz");
    Button_FromZoz->setMinimumSize(200, 36);
    Label1 = softscreen::MakeLabel(this, "Label1", "Download is performed from ZOZ.");
    rows->addWidget(Button_FromZoz, 0, 0);
    rows->addWidget(Label1, 0, 1);
    outer->addLayout(rows);
    outer->addStretch(1);
    connect(Button_FromZoz, &QPushButton::clicked, this, [this] { Button_FromZoz_Click(); });
}

void FSoftDownSelect::Button_FromZoz_Click() {
    if (!mParent) return;
    // The host's timer is stopped while the child switches and is started again afterwards.
    mParent->EnableTimer(false);
    mParent->ActivateChild(Child::SoftDLfromZOZ);
    mParent->ChangeSoftDNSelect(1);
    mParent->EnableTimer(true);
}

int32_t FSoftDownSelect::GetDownloadFileCheck(const std::string& strName, int32_t FilePtn) {
    // With no host, the set counts as missing, so no download proceeds.
    if (!mParent) return kSetFileMissing;
    // The check's boolean result maps to the two codes: true gives kSetComplete, false gives
    // kSetFileMissing.
    return zDownloadFileCheck(mParent->App().stCrcInfo, strName, 0, FilePtn) ? kSetComplete
                                                                               : kSetFileMissing;
}

void FSoftDownSelect::OnVisibleChanged(bool visible) {
    // Kept for the window; nothing reads it, so the poll goes on.
    if (mParent) mParent->SetNoPeriodicSendFlag(visible);
    EnableTimer(visible);
}

void FSoftDownSelect::EnableTimer(bool shown) {
    // Hiding the page ends the child screen at the host with 1; showing it does nothing here.
    if (!shown && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
