/*
 * Compares a software set on the PC with the CRC a unit reports. Open checks the chosen folder for
 * the kind made from unit and CRC type, then parses it into the application's shared stCrcInfo
 * while a 50 ms timer copies the parsed byte count. It fills length, CRC length and result from
 * that parse. Get CRC Info. sends a PTN_CRC_CHECK request carrying one selector byte, and the host
 * routes the outcome to one of two callbacks, both of which end in EnableControls(true, 1). While
 * that request is open a progress panel rises by one each second.
 */
#include "FCRC.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/CPTEApp.h"
#include "link/ComDefs.h"
#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "screens/ScreenHost.h"
#include "screens/UnitChoice.h"
#include "screens/software/ScreenParts.h"
#include "software/zSoftImage.h"

namespace ZOZ {

using namespace Communication;
using platform::MsgKind;

namespace {
constexpr const char* kNoBytes = "0 Bytes";
constexpr const char* kCrcUnreadable =
    "The CRC cannot be calculated: the software in this folder cannot be read.";
}  // namespace

FCRC::FCRC() {
    Build();
}

FCRC::FCRC(ScreenHost* parent) : mParent(parent) {
    Build();
    // The host calls one of these two callbacks for this command pattern, and each re-enables the
    // screen and hides the panel. Without a host there is no route, and Get CRC Info. only logs a
    // failure.
    if (mParent)
        mParent->AddRoute(PTN_CRC_CHECK,
                          {[this] { EnableControls(true, 1); },
                           [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); }});
}

void FCRC::Build() {
    setObjectName("FCRC");
    setWindowTitle("RX-9 Sign Portable Test Equipment - CRC Verification Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(30, 20, 30, 20);
    outer->setSpacing(8);
    Label1 = softscreen::MakeLabel(this, "Label1", "CRC Verification", true);
    outer->addWidget(Label1);
    Label6 = softscreen::MakeLabel(this, "Label6",
                                   "Select Equipment and click Open button to select a folder");
    outer->addWidget(Label6);

    auto* choices = new QHBoxLayout;
    grpbx_EM = new UnitChoice(this);
    choices->addWidget(grpbx_EM);
    grpbx_CRCType = new QGroupBox("CRC Information Type", this);
    grpbx_CRCType->setObjectName("grpbx_CRCType");
    auto* types = new QHBoxLayout(grpbx_CRCType);
    rdo_Boot = new QRadioButton("Boot", grpbx_CRCType);
    rdo_Boot->setObjectName("rdo_Boot");
    rdo_App = new QRadioButton("Application", grpbx_CRCType);
    rdo_App->setObjectName("rdo_App");
    rdo_Data = new QRadioButton("Data", grpbx_CRCType);
    rdo_Data->setObjectName("rdo_Data");
    for (QRadioButton* b : {rdo_Boot, rdo_App, rdo_Data})
        types->addWidget(b);
    rdo_Boot->setChecked(true);
    choices->addWidget(grpbx_CRCType);
    choices->addStretch(1);
    outer->addLayout(choices);
    outer->addSpacing(10);

    auto field = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setReadOnly(true);
        return box;
    };
    // On the PC.
    auto* pcBox = new QFrame(this);
    pcBox->setFrameShape(QFrame::StyledPanel);
    auto* pc = new QGridLayout(pcBox);
    pc->setHorizontalSpacing(16);
    Label3 = softscreen::MakeLabel(pcBox, "Label3", "CRC Verification (On PC)");
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    btnOpen = new QPushButton("Open", pcBox);
    btnOpen->setObjectName("btnOpen");
    btnOpen->setMinimumWidth(140);
    pc->addWidget(Label3, 0, 0, 1, 2);
    pc->addWidget(btnOpen, 0, 2, Qt::AlignRight);
    Label2 = softscreen::MakeLabel(pcBox, "Label2", "File Name");
    txbFileName = field("txbFileName");
    Label4 = softscreen::MakeLabel(pcBox, "Label4", "Length");
    txbLength = field("txbLength");
    Label7 = softscreen::MakeLabel(pcBox, "Label7", "CRC Length");
    txbCrcLength = field("txbCrcLength");
    Label8 = softscreen::MakeLabel(pcBox, "Label8", "CRC Result");
    txbCrcResult = field("txbCrcResult");
    int row = 1;
    for (auto [label, box] : {std::pair{Label2, txbFileName}, std::pair{Label4, txbLength},
                              std::pair{Label7, txbCrcLength}, std::pair{Label8, txbCrcResult}}) {
        pc->addWidget(label, row, 0);
        pc->addWidget(box, row++, 1, 1, 2);
    }
    pc->setColumnStretch(1, 1);
    outer->addWidget(pcBox);
    outer->addSpacing(10);

    // On the board.
    auto* boardBox = new QFrame(this);
    boardBox->setFrameShape(QFrame::StyledPanel);
    auto* board = new QGridLayout(boardBox);
    board->setHorizontalSpacing(16);
    label14 = softscreen::MakeLabel(boardBox, "label14", "CRC Verification (On Board)");
    label14->setFont(bold);
    btnExec = new QPushButton("Get CRC Info.", boardBox);
    btnExec->setObjectName("btnExec");
    btnExec->setMinimumWidth(140);
    board->addWidget(label14, 0, 0, 1, 2);
    board->addWidget(btnExec, 0, 2, Qt::AlignRight);
    label16 = softscreen::MakeLabel(boardBox, "label16", "CRC Result");
    txbBoardCrcResult = field("txbBoardCrcResult");
    board->addWidget(label16, 1, 0);
    board->addWidget(txbBoardCrcResult, 1, 1, 1, 2);
    board->setColumnStretch(1, 1);
    outer->addWidget(boardBox);

    Pnl_Progress = new QFrame(this);
    Pnl_Progress->setObjectName("Pnl_Progress");
    auto* panel = new QVBoxLayout(Pnl_Progress);
    label17 =
        softscreen::MakeLabel(Pnl_Progress, "label17", "CRC(On Board) is Under Verification.");
    Prg_Verifi = new QProgressBar(Pnl_Progress);
    Prg_Verifi->setObjectName("Prg_Verifi");
    Prg_Verifi->setRange(0, 100);
    Prg_Verifi->setValue(0);
    panel->addWidget(label17);
    panel->addWidget(Prg_Verifi);
    // Keeps its place while hidden, so the screen does not jump.
    QSizePolicy keep = Pnl_Progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Pnl_Progress->setSizePolicy(keep);
    Pnl_Progress->setVisible(false);
    outer->addWidget(Pnl_Progress);
    outer->addStretch(1);

    timer50ms = new QTimer(this);
    timer50ms->setObjectName("timer50ms");
    timer50ms->setInterval(50);
    connect(timer50ms, &QTimer::timeout, this, [this] { timer50ms_Tick(); });
    timer1s = new QTimer(this);
    timer1s->setObjectName("timer1s");
    timer1s->setInterval(1000);
    connect(timer1s, &QTimer::timeout, this, [this] { timer1s_Tick(); });

    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpen_Click(); });
    connect(btnExec, &QPushButton::clicked, this, [this] { btnExec_Click(); });

    // The screen starts with "0 Bytes" in both length fields and empty results.
    ResetPcFields();
    txbBoardCrcResult->clear();
}

void FCRC::ResetPcFields() {
    txbFileName->clear();
    txbLength->setText(kNoBytes);
    txbCrcLength->setText(kNoBytes);
    txbCrcResult->clear();
}

SoftPart FCRC::ChosenType() const {
    if (rdo_App->isChecked()) return SoftPart::Application;
    if (rdo_Data->isChecked()) return SoftPart::Data;
    return SoftPart::Boot;
}

// ptn 1 marks the board request: only then does the progress panel appear at 0 and timer1s start,
// or the bar jump to 100 and the panel hide. Open passes 0, which switches only the controls.
void FCRC::EnableControls(bool flag, int32_t ptn) {
    grpbx_EM->setEnabled(flag);
    grpbx_CRCType->setEnabled(flag);
    btnExec->setEnabled(flag);
    btnOpen->setEnabled(flag);
    if (ptn != 1) return;
    if (flag) {
        Prg_Verifi->setValue(100);
        Pnl_Progress->setVisible(false);
        timer1s->stop();
    } else {
        Prg_Verifi->setValue(0);
        Pnl_Progress->setVisible(true);
        timer1s->start();
    }
}

void FCRC::btnOpen_Click() {
    QString folder;
    zFolderDlg(folder, this);
    if (folder.isEmpty() || !mParent) return;
    // Another screen is reading a set into the image this one would use.
    if (zSoftParseRunning()) {
        platform::ui::MessageBox(this, MsgKind::Error, kParseBusyMsg);
        return;
    }
    // The kind comes from the unit and CRC type and is kept in FilePtn for the check, the parse
    // and the field texts below.
    FilePtn = zSoftKindFor(grpbx_EM->Unit(), ChosenType());
    CPTEApp& app = mParent->App();
    // The check shows its own warning for a missing file.
    if (!zDownloadFileCheck(app.stCrcInfo, folder.toStdString(), 0, FilePtn)) return;
    // The timer runs only across the parse, from before it starts until after it returns.
    timer50ms->start();
    EnableControls(false, 0);
    // The fields are cleared before the parse, so values of an earlier folder cannot remain beside
    // this one.
    ResetPcFields();
    txbFileName->setText(folder);
    app.iCrcBusy = 1;
    const int parsed = zCheckCRC(app.stCrcInfo, app.iCrcBusy, FilePtn);
    app.iCrcBusy = 0;
    timer50ms->stop();
    if (parsed) {
        // zPcCrcFields makes the three texts from the kind and the parsed wCRC.
        const tPC_CRC_FIELDS fields = zPcCrcFields(FilePtn, app.stCrcInfo.wCRC);
        txbLength->setText(QString::fromStdString(fields.length));
        txbCrcLength->setText(QString::fromStdString(fields.crcLength));
        txbCrcResult->setText(QString::fromStdString(fields.result));
    } else {
        // The image still holds the previous set: show no CRC rather than its.
        platform::TraceLog::Write(">> zCheckCRC Error");
        ResetPcFields();
        txbFileName->setText(folder);
        platform::ui::MessageBox(this, MsgKind::Error, kCrcUnreadable);
    }
    EnableControls(true, 0);
}

void FCRC::timer50ms_Tick() {
    if (!mParent) return;
    // Shows the shared iBinCnt as text, so CRC Length follows the parse's progress on each tick
    // that runs.
    txbCrcLength->setText(QString::fromStdString(zBytesText(mParent->App().stCrcInfo.iBinCnt)));
}

void FCRC::btnExec_Click() {
    txbBoardCrcResult->clear();
    const int32_t unit = grpbx_EM->Unit();
    // The selector depends on unit and CRC type. req.pbyData points at this local, so the one byte
    // is valid only while this method runs.
    const uint8_t selector = zCrcSelector(unit, ChosenType());
    _tCOM_REQUEST_PARAM req;
    req.CNCT = unit;
    req.command_ptn = PTN_CRC_CHECK;
    req.iPriority = 2;
    req.dwDataLen = 1;
    req.pbyData = &selector;
    // Disabled before sending: an answer given while sending re-enables.
    EnableControls(false, 1);
    // Without a host, or when the send fails, the failure is logged and the screen is re-enabled
    // at once. Otherwise it stays off until the route calls back.
    if (!mParent || !mParent->SendRequest(&req)) {
        platform::TraceLog::Write("CRC Check Request Failed.");
        EnableControls(true, 1);
    }
}

void FCRC::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    // Only complete or partial answers are read. When zBoardCrcText gives nothing, the field stays
    // as cleared at send. Every answer, null or failed included, re-enables the screen.
    if (rsp && (rsp->iResult == RSP_COMPLETE || rsp->iResult == RSP_PARTIAL)) {
        if (std::optional<std::string> text = zBoardCrcText(rsp->pbyData, rsp->dwDataLen))
            txbBoardCrcResult->setText(softscreen::FromAnsi(*text));
    }
    EnableControls(true, 1);
}

void FCRC::timer1s_Tick() {
    // The bar stops at 99, so it reaches 100 only when the request ends. After 150 ticks it still
    // shows 99.
    if (Prg_Verifi->value() < 99) Prg_Verifi->setValue(Prg_Verifi->value() + 1);
}

void FCRC::OnVisibleChanged(bool visible) {
    // Hiding the screen reports its end to the host; a request still open is left to its route.
    if (!visible && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
