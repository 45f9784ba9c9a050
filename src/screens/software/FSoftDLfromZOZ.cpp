/*
 * Shows two lists for one unit: the versions the unit reports when asked (top) and the versions
 * the local store folder holds for the chosen unit and kind (bottom). A version request disables
 * the screen's controls, and they come back when the answer arrives or the send fails. The
 * parameterised constructor registers routes with the host: version answers go to ReceiveResponse,
 * and download answers go to ReceiveResponse2, which hands them to the single FProgress window the
 * screen owns. A download takes the selected store row, finds its set folder, runs the host's file
 * check and a confirmation, then runs the progress window modally and rebuilds the lists once it
 * closes.
 */
#include "FSoftDLfromZOZ.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/CPTEApp.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "platform/Paths.h"
#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "screens/ScreenHost.h"
#include "screens/UnitChoice.h"
#include "screens/software/FProgress.h"
#include "screens/software/ScreenParts.h"
#include "software/DownloadFlow.h"
#include "software/SoftKind.h"
#include "software/zSoftImage.h"

namespace ZOZ {

using namespace Communication;

// Without a host no routes are registered, and the progress window made in Build gets a null host,
// so its start returns at once.
FSoftDLfromZOZ::FSoftDLfromZOZ() {
    Build();
}

// mParent is set in the initialiser list before Build, so the progress window built there receives
// the host.
FSoftDLfromZOZ::FSoftDLfromZOZ(ScreenHost* parent) : mParent(parent) {
    Build();
    if (!mParent) return;
    // Both version patterns share one route: its first callable re-enables the controls, and its
    // second hands the answer to ReceiveResponse.
    for (int32_t ptn : {PTN_SOFT_VER, PTN_DATA_VER})
        mParent->AddRoute(ptn, {[this] { EnableControl(true); },
                                [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); }});
    // Every pattern from PTN_DOWN_START through PTN_DOWN_FINAL_ACK, both inclusive, gets a route
    // with no first callable.
    for (int32_t ptn = PTN_DOWN_START; ptn <= PTN_DOWN_FINAL_ACK; ++ptn)
        mParent->AddRoute(ptn,
                          {nullptr, [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse2(rsp); }});
}

// The progress window is also a Qt child of this screen; deleting it here removes it from the
// children before the base destructor runs.
FSoftDLfromZOZ::~FSoftDLfromZOZ() {
    delete mProgress;
}

void FSoftDLfromZOZ::Build() {
    setObjectName("FSoftDLfromZOZ");
    setWindowTitle(
        "RX-9 Sign Portable Test Equipment - Sysytem Software Download from ZOZ Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(30, 20, 30, 20);
    outer->setSpacing(8);
    Label1 = softscreen::MakeLabel(this, "Label1", "SOFTWARE DOWNLOAD FROM ZOZ", true);
    outer->addWidget(Label1);
    outer->addSpacing(6);

    auto makeList = [this](const char* name) {
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        list->setFont(softscreen::RowFont());
        return list;
    };
    auto makeHeading = [this](const char* name) {
        QLabel* label = softscreen::MakeLabel(this, name, kVersionHeading);
        label->setFont(softscreen::RowFont());
        label->setIndent(4);
        return label;
    };
    Label3 = softscreen::MakeLabel(this, "Label3", "SOFTWARE LOADED INTO THE TRAIN");
    outer->addWidget(Label3);
    Label2 = makeHeading("Label2");
    outer->addWidget(Label2);
    listBox_Version = makeList("listBox_Version");
    // The unit's list allows several selected rows, but only the store list's current row drives a
    // download, so that list keeps single selection.
    listBox_Version->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outer->addWidget(listBox_Version, 1);

    auto* choices = new QHBoxLayout;
    grpbx_EM = new UnitChoice(this);
    choices->addWidget(grpbx_EM);
    grpbx_DType = new QGroupBox("Version Information Type", this);
    grpbx_DType->setObjectName("grpbx_DType");
    auto* types = new QHBoxLayout(grpbx_DType);
    rdo_Soft = new QRadioButton("Application", grpbx_DType);
    rdo_Soft->setObjectName("rdo_Soft");
    rdo_Data = new QRadioButton("Data", grpbx_DType);
    rdo_Data->setObjectName("rdo_Data");
    // Boot sets are not offered for download.
    rdo_Boot = new QRadioButton("Boot", grpbx_DType);
    rdo_Boot->setObjectName("rdo_Boot");
    rdo_Boot->setVisible(false);
    rdo_Boot->setEnabled(false);
    types->addWidget(rdo_Soft);
    types->addWidget(rdo_Data);
    types->addWidget(rdo_Boot);
    rdo_Soft->setChecked(true);
    choices->addWidget(grpbx_DType);
    choices->addStretch(1);
    btn_GetVerInf = new QPushButton("Get Version Info.", this);
    btn_GetVerInf->setObjectName("btn_GetVerInf");
    btn_GetVerInf->setMinimumSize(180, 36);
    choices->addWidget(btn_GetVerInf, 0, Qt::AlignBottom);
    outer->addLayout(choices);
    outer->addSpacing(6);

    label4 = softscreen::MakeLabel(this, "label4", "DOWNLOADABLE SOFTWARE");
    outer->addWidget(label4);
    label5 = makeHeading("label5");
    outer->addWidget(label5);
    listBox_Version2 = makeList("listBox_Version2");
    listBox_Version2->setSelectionMode(QAbstractItemView::SingleSelection);
    outer->addWidget(listBox_Version2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_DLSlctSW = new QPushButton("DOWNLOAD SELECTED SOFTWARE", this);
    btn_DLSlctSW->setObjectName("btn_DLSlctSW");
    btn_DLSlctSW->setMinimumSize(260, 36);
    buttons->addWidget(btn_DLSlctSW);
    outer->addLayout(buttons);

    connect(btn_GetVerInf, &QPushButton::clicked, this, [this] { btn_GetVerInf_Click(); });
    connect(btn_DLSlctSW, &QPushButton::clicked, this, [this] { btn_DLSlctSW_Click(); });
    // Any change of unit or kind rebuilds the store list. toggled fires for the button turned off
    // as well, so the `on` test gives one rebuild per switch.
    grpbx_EM->OnChanged([this](int32_t) { RenewLocalVersion(); });
    for (QRadioButton* kind : {rdo_Soft, rdo_Data, rdo_Boot})
        connect(kind, &QRadioButton::toggled, this, [this](bool on) {
            if (on) RenewLocalVersion();
        });
    // The request target starts as the unit shown. A click on Get Version Info. refreshes it.
    CNCTDL = grpbx_EM->Unit();
    // Created with the screen and used for every download.
    mProgress = new FProgress(mParent, this);
}

// Data is tested first, then Boot. Otherwise the choice is Application, which is also the result
// while the hidden Boot button stays unchecked.
SoftPart FSoftDLfromZOZ::Choice() const {
    if (rdo_Data->isChecked()) return SoftPart::Data;
    if (rdo_Boot->isChecked()) return SoftPart::Boot;
    return SoftPart::Application;
}

// Combines the unit and the kind into the file kind used both for the store lookup and, on
// download, for the host's FilePtn.
int FSoftDLfromZOZ::ChosenFilePtn() const {
    return zSoftKindFor(grpbx_EM->Unit(), Choice());
}

// A nonzero connect value also runs the activation, which rebuilds the store list and empties the
// unit's list.
void FSoftDLfromZOZ::EnableControls(int32_t connect) {
    FChildBaseForm::EnableControls(connect);
    if (connect) FSoftDLfromZOZ_Activated();
}

void FSoftDLfromZOZ::FSoftDLfromZOZ_Activated() {
    RenewLocalVersion();
    listBox_Version->clear();
}

void FSoftDLfromZOZ::RenewLocalVersion() {
    // Cleared first, so a missing host or an empty store leaves the list empty rather than stale.
    listBox_Version2->clear();
    if (!mParent) return;
    const std::string root = platform::ExpandHome(mParent->App().stConfig.strOpenFile);
    // A missing or unreadable store lists nothing, without a message.
    for (const std::string& row : zStoreRows(root, ChosenFilePtn()))
        listBox_Version2->addItem(QString::fromStdString(row));
}

void FSoftDLfromZOZ::btn_GetVerInf_Click() {
    listBox_Version->clear();
    // The unit is captured at click time. The answer's rows are then read for the unit that was
    // asked, even if the choice changes meanwhile.
    CNCTDL = grpbx_EM->Unit();
    // Boot shares the software version request; the answer is then filtered to the boot row.
    if (rdo_Soft->isChecked() || rdo_Boot->isChecked())
        SendSoftVerRequest();
    else if (rdo_Data->isChecked())
        SendDataVerRequest();
}

void FSoftDLfromZOZ::SendSoftVerRequest() {
    SendVersionRequest(PTN_SOFT_VER, "SoftVer Request Failed.");
}

void FSoftDLfromZOZ::SendDataVerRequest() {
    SendVersionRequest(PTN_DATA_VER, "DataVer Request Failed.");
}

void FSoftDLfromZOZ::SendVersionRequest(int32_t commandPtn, const char* failedTrace) {
    _tCOM_REQUEST_PARAM req;
    req.CNCT = CNCTDL;
    req.command_ptn = commandPtn;
    req.iPriority = 2;
    // Controls go off before sending. A refused send, or having no host, turns them back on at
    // once, since no answer will come.
    EnableControl(false);
    if (!mParent || !mParent->SendRequest(&req)) {
        platform::TraceLog::Write(failedTrace);
        EnableControl(true);
    }
}

void FSoftDLfromZOZ::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    // A failed request may still carry an earlier answer's frame: only an
    // answer that came lists anything.
    if (rsp && zVersionAnswerCame(rsp->iResult) && rsp->pbyData && rsp->dwDataLen > FRM_COM) {
        // The length test guarantees the byte at FRM_COM exists before it is read.
        const SoftPart choice = Choice();
        const bool softAnswer = rsp->pbyData[FRM_COM] == kSoftVerAnswer;
        // A software answer gives the row of the chosen kind only; with Data
        // chosen it gives none.
        if (!softAnswer || choice != SoftPart::Data) {
            // With Boot chosen only boot rows are listed; with Application or Data chosen, app
            // rows are listed. So a data answer with Data chosen lists AppOnly rows.
            const SoftVerRows which =
                choice == SoftPart::Boot ? SoftVerRows::BootOnly : SoftVerRows::AppOnly;
            for (const std::string& row : zVersionRows(rsp->pbyData, rsp->dwDataLen, CNCTDL, which))
                listBox_Version->addItem(softscreen::FromAnsi(row));
        }
    }
    // Reached for every answer, listed or not, so a failed or short answer still frees the
    // controls.
    EnableControl(true);
}

void FSoftDLfromZOZ::ReceiveResponse2(_tCOM_RESPONSE_PARAM* rsp) {
    // Repeats the route's range, so an answer of any other pattern is dropped here.
    if (rsp && rsp->command_ptn >= PTN_DOWN_START && rsp->command_ptn <= PTN_DOWN_FINAL_ACK)
        mProgress->ReceiveResponse(rsp);
}

void FSoftDLfromZOZ::btn_DLSlctSW_Click() {
    QListWidgetItem* item = listBox_Version2->currentItem();
    // A current row that is not selected counts as no choice.
    if (!item || !item->isSelected() || !mParent) return;
    const std::string version = zVersionFromStoreRow(item->text().toStdString());
    const int32_t unit = grpbx_EM->Unit();
    const int FilePtn = ChosenFilePtn();
    const std::string root = platform::ExpandHome(mParent->App().stConfig.strOpenFile);
    const std::string set = zStoreSetFolder(root, FilePtn, version);
    // The host's connect pattern follows the unit even when the set folder turns out empty and
    // nothing is sent.
    mParent->SetConnectPtn(unit);
    if (set.empty()) return;
    // The check names the set's files in the image record another screen
    // may be reading right now.
    if (zSoftParseRunning()) {
        platform::ui::MessageBox(this, platform::MsgKind::Error, kParseBusyMsg);
        return;
    }
    // The check has shown its warning for a missing file.
    if (mParent->GetDownloadFileCheck(set, FilePtn) == kSetFileMissing) return;
    if (platform::ui::MessageBox(this, platform::MsgKind::Confirm, kDlConfirmQuestion) !=
        platform::MSG_YES)
        return;
    // Stored before the window starts, because FProgress::Start builds the image for
    // mParent->FilePtn().
    mParent->SetFilePtn(FilePtn);
    mProgress->Initialize();
    // Blocks until the progress window calls done, on completion, abort or a failed start.
    mProgress->exec();
    // Back from the progress window the screen is active again.
    FSoftDLfromZOZ_Activated();
}

void FSoftDLfromZOZ::EnableControl(bool Flg) {
    btn_GetVerInf->setEnabled(Flg);
    grpbx_EM->setEnabled(Flg);
    grpbx_DType->setEnabled(Flg);
    listBox_Version->setEnabled(Flg);
    listBox_Version2->setEnabled(Flg);
    btn_DLSlctSW->setEnabled(Flg);
}

void FSoftDLfromZOZ::OnVisibleChanged(bool visible) {
    EnableTimer(visible);
}

void FSoftDLfromZOZ::EnableTimer(bool shown) {
    // Only hiding reaches the host; showing the screen changes nothing here.
    if (!shown && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
