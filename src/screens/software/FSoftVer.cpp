/*
 * Builds the system software version screen and runs its request cycle. A click clears the list,
 * reads the unit from the unit choice and sends a software or a data version request through the
 * host. The controls stay disabled until the host routes back an answer or a no-answer callback
 * for either pattern. ReceiveResponse lists rows only when zVersionAnswerCame accepts the result,
 * and then it re-enables the controls. Hiding the screen clears the list and tells the host that
 * the child screen ended.
 */
#include "FSoftVer.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "link/ComDefs.h"
#include "platform/Trace.h"
#include "screens/ScreenHost.h"
#include "screens/UnitChoice.h"
#include "screens/software/ScreenParts.h"
#include "software/SoftVersion.h"

namespace ZOZ {

using namespace Communication;

// Without a host no routes are registered, and every request fails at once: SendVersionRequest
// writes its trace line and turns the controls back on.
FSoftVer::FSoftVer() {
    Build();
}

FSoftVer::FSoftVer(ScreenHost* parent) : mParent(parent) {
    Build();
    // Build runs first so the route lambdas find the controls they enable and fill.
    if (!mParent) return;
    // The window re-enables the screen when no answer came, then shows its box.
    for (int32_t ptn : {PTN_SOFT_VER, PTN_DATA_VER})
        mParent->AddRoute(ptn, {[this] { EnableControl(true); },
                                [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); }});
}

void FSoftVer::Build() {
    setObjectName("FSoftVer");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Sysytem Software Version Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(30, 20, 30, 20);
    outer->setSpacing(10);

    Label1 = softscreen::MakeLabel(this, "Label1", "SYSTEM SOFTWARE VERSION", true);
    outer->addWidget(Label1);
    outer->addSpacing(10);
    Label3 = softscreen::MakeLabel(this, "Label3", "SOFTWARE LOADED INTO THE TRAIN");
    outer->addWidget(Label3);
    Label2 = softscreen::MakeLabel(this, "Label2", kVersionHeading);
    Label2->setFont(softscreen::RowFont());
    Label2->setIndent(4);
    outer->addWidget(Label2);
    listBox_Version = new QListWidget(this);
    listBox_Version->setObjectName("listBox_Version");
    listBox_Version->setFont(softscreen::RowFont());
    listBox_Version->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outer->addWidget(listBox_Version, 1);

    auto* choices = new QHBoxLayout;
    grpbx_EM = new UnitChoice(this);
    choices->addWidget(grpbx_EM);
    grpbx_DType = new QGroupBox("Version Information Type", this);
    grpbx_DType->setObjectName("grpbx_DType");
    auto* types = new QHBoxLayout(grpbx_DType);
    rdo_Soft = new QRadioButton("Application / Boot", grpbx_DType);
    rdo_Soft->setObjectName("rdo_Soft");
    rdo_Data = new QRadioButton("Data", grpbx_DType);
    rdo_Data->setObjectName("rdo_Data");
    types->addWidget(rdo_Soft);
    types->addWidget(rdo_Data);
    rdo_Soft->setChecked(true);
    choices->addWidget(grpbx_DType);
    choices->addStretch(1);
    outer->addLayout(choices);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_GetVerInf = new QPushButton("Get Version Info.", this);
    btn_GetVerInf->setObjectName("btn_GetVerInf");
    btn_GetVerInf->setMinimumSize(200, 36);
    buttons->addWidget(btn_GetVerInf);
    outer->addLayout(buttons);
    connect(btn_GetVerInf, &QPushButton::clicked, this, [this] { btn_GetVerInf_Click(); });
    // Until the first click, CNCT holds the unit choice's initial unit.
    CNCT = grpbx_EM->Unit();
}

void FSoftVer::btn_GetVerInf_Click() {
    listBox_Version->clear();
    // Read again on each click. Because EnableControl disables the unit choice while a request is
    // out, this value still names the requested unit when its answer is decoded.
    CNCT = grpbx_EM->Unit();
    if (rdo_Soft->isChecked())
        SendSoftVerRequest();
    else if (rdo_Data->isChecked())
        SendDataVerRequest();
}

void FSoftVer::SendSoftVerRequest() {
    SendVersionRequest(PTN_SOFT_VER, "SoftVer Request Failed.");
}

void FSoftVer::SendDataVerRequest() {
    SendVersionRequest(PTN_DATA_VER, "DataVer Request Failed.");
}

void FSoftVer::SendVersionRequest(int32_t commandPtn, const char* failedTrace) {
    _tCOM_REQUEST_PARAM req;
    req.CNCT = CNCT;
    req.command_ptn = commandPtn;
    req.iPriority = 2;
    // Disabled before sending so a second click cannot send another request. Only a failed send
    // turns them back on here; otherwise the routed answer or the no-answer callback does.
    EnableControl(false);
    if (!mParent || !mParent->SendRequest(&req)) {
        platform::TraceLog::Write(failedTrace);
        EnableControl(true);
    }
}

void FSoftVer::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    // A failed request may still carry an earlier answer's frame: only an
    // answer that came lists anything.
    if (rsp && zVersionAnswerCame(rsp->iResult)) {
        // Rows are decoded for this screen's last requested unit (CNCT), not for a unit taken from
        // the answer.
        for (const std::string& row : zVersionRows(rsp->pbyData, rsp->dwDataLen, CNCT))
            listBox_Version->addItem(softscreen::FromAnsi(row));
    }
    // Runs for every routed answer of either pattern, failed ones included, so the screen never
    // stays locked after a reply.
    EnableControl(true);
}

void FSoftVer::EnableControl(bool Flg) {
    btn_GetVerInf->setEnabled(Flg);
    grpbx_EM->setEnabled(Flg);
    grpbx_DType->setEnabled(Flg);
    listBox_Version->setEnabled(Flg);
}

// Showing and hiding both clear the list; only hiding reports the end of the child screen to the
// host.
void FSoftVer::OnVisibleChanged(bool visible) {
    listBox_Version->clear();
    EnableTimer(visible);
}

void FSoftVer::EnableTimer(bool shown) {
    if (!shown && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
