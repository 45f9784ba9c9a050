/*
 * One screen class working in three modes chosen by LogType: historical download, self-test
 * download and viewing a saved file. In the download modes, cmdRefresh_Click sends a request and
 * blocks in a modal FAnimation. Meanwhile ReceiveResponse, routed by the host, feeds mLogData and
 * ends the wait through EndTransfer. On an OK result the list is filled from mLogData; any other
 * result sends an abort. mWaiting, mAborted, mEndedEarly and mAnimation are shared by the click
 * and response paths, so they are set before SendRequest. The view mode only opens files and
 * registers nothing with the host.
 */
#include "FLogView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CPTEApp.h"
#include "link/ComDefs.h"
#include "link/Frame.h"
#include "logs/HistoricalLogData.h"
#include "logs/LogFileDialog.h"
#include "logs/SelfTestLogData.h"
#include "platform/ui/Dialogs.h"
#include "screens/FAnimation.h"
#include "screens/ScreenHost.h"
#include "screens/UnitChoice.h"

namespace ZOZ {

using namespace Communication;
using Logs::LogType;

namespace {

// Sets the wait cursor for a scope and restores it when the scope ends, including an early exit.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

struct ModeText {
    const char* heading;
    const char* caption;
    const char* saveCaption;
};

// ViewData, and any value not listed, fall through to the view-file texts, which have an empty
// save caption.
ModeText TextOf(LogType type) {
    switch (type) {
        case LogType::HistoricalData:
            return {"HISTORICAL DATA",
                    "RX-9 Sign Portable Test Equipment - Historical Data Screen -",
                    "Save Historical Data As"};
        case LogType::SelfTestDownload:
            return {"SELF TEST EXECUTE",
                    "RX-9 Sign Portable Test Equipment - Self Test Execute Screen -",
                    "Save Self Test Result As"};
        case LogType::ViewData:
            break;
    }
    return {"VIEW FILE", "RX-9 Sign Portable Test Equipment - View File Screen -", ""};
}

const char* ObjectNameOf(LogType type) {
    switch (type) {
        case LogType::HistoricalData:
            return "FLogViewHist";
        case LogType::SelfTestDownload:
            return "FLogViewSTestDL";
        case LogType::ViewData:
            break;
    }
    return "FLogViewViewFile";
}

// This is the only data byte of a self-test request.
constexpr uint8_t kSelfTestStart = 0x80;
// Bytes of a frame before its command code.
constexpr int32_t kComOffset = FRM_COM;

}  // namespace

// mLogData is created before Build. The historical and view modes both use HistoricalLogData, and
// parent is dereferenced for them here and for every mode in the switch below.
FLogView::FLogView(ScreenHost* parent, LogType type)
    : mLogType(type), mSaveDialogCaption(TextOf(type).saveCaption), mParent(parent) {
    if (type == LogType::SelfTestDownload)
        mLogData = std::make_unique<Logs::SelfTestLogData>(LogType::SelfTestDownload);
    else
        mLogData = std::make_unique<Logs::HistoricalLogData>(parent->App().stCodeTables);
    Build();

    switch (type) {
        case LogType::HistoricalData:
            mParent->AddRoute(PTN_HIST_DATA, {nullptr, [this](_tCOM_RESPONSE_PARAM* rsp) {
                                                  ReceiveResponse(rsp);
                                              }});
            // Lets the host ask whether SAVE is usable and trigger SaveLog.
            mParent->SetLogSaver(Child::Hist,
                                 {[this] { return SaveEnabled(); }, [this] { SaveLog(); }});
            break;
        case LogType::SelfTestDownload:
            // The self-test route's first callback is InitEnable, which re-enables the unit choice
            // and EXECUTE.
            mParent->AddRoute(PTN_SELF_TEST,
                              {[this] { InitEnable(); },
                               [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); }});
            mParent->SetLogSaver(Child::STestDL,
                                 {[this] { return SaveEnabled(); }, [this] { SaveLog(); }});
            break;
        case LogType::ViewData:
            break;
    }
}

FLogView::~FLogView() = default;

void FLogView::Build() {
    const ModeText text = TextOf(mLogType);
    setObjectName(ObjectNameOf(mLogType));
    setWindowTitle(text.caption);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 18, 24, 18);
    outer->setSpacing(12);

    lblMain = new QLabel(text.heading);
    lblMain->setObjectName("lblMain");
    QFont headingFont = lblMain->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    lblMain->setFont(headingFont);
    outer->addWidget(lblMain);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    grpbx_EM = new UnitChoice(this);
    row->addWidget(grpbx_EM);
    row->addStretch(1);
    auto makeButton = [&](const char* name, const char* caption) {
        auto* button = new QPushButton(caption);
        button->setObjectName(name);
        button->setMinimumSize(110, 36);
        row->addWidget(button, 0, Qt::AlignBottom);
        return button;
    };
    cmdRefresh = makeButton("cmdRefresh", "EXECUTE");
    cmdSave = makeButton("cmdSave", "SAVE");
    cmdOpen = makeButton("cmdOpen", "OPEN");
    outer->addLayout(row);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ListBox1 = new QListWidget;
    ListBox1->setObjectName("ListBox1");
    ListBox1->setFont(fixed);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Uniform item sizes let the list lay out many rows without measuring each one.
    ListBox1->setUniformItemSizes(true);

    Label2 = new QLabel(Logs::kLogHeading);
    Label2->setObjectName("Label2");
    Label2->setFont(fixed);
    // In line with the text of the list's rows.
    Label2->setContentsMargins(ListBox1->frameWidth() + 3, 0, 0, 0);
    outer->addWidget(Label2);
    outer->addWidget(ListBox1, 1);

    // Parented to this but kept out of the layout, the panel floats over the screen where
    // PlaceAbortPanel centers it.
    Pnl_Abort = new QFrame(this);
    Pnl_Abort->setObjectName("Pnl_Abort");
    Pnl_Abort->setFrameShape(QFrame::Panel);
    Pnl_Abort->setFrameShadow(QFrame::Raised);
    Pnl_Abort->setLineWidth(2);
    Pnl_Abort->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(Pnl_Abort);
    label1 = new QLabel("Under processing of Abort.");
    label1->setObjectName("label1");
    label1->setAlignment(Qt::AlignCenter);
    QFont panelFont = label1->font();
    panelFont.setBold(true);
    panelFont.setPointSizeF(panelFont.pointSizeF() * 1.3);
    label1->setFont(panelFont);
    panelLayout->addWidget(label1);
    Pnl_Abort->resize(360, 90);
    Pnl_Abort->hide();

    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });

    // The download modes hide OPEN, and SAVE waits for a result. The view mode shows only OPEN.
    switch (mLogType) {
        case LogType::HistoricalData:
        case LogType::SelfTestDownload:
            cmdOpen->hide();
            cmdOpen->setEnabled(false);
            cmdSave->setEnabled(false);
            break;
        case LogType::ViewData:
            cmdRefresh->hide();
            cmdRefresh->setEnabled(false);
            cmdSave->hide();
            cmdSave->setEnabled(false);
            grpbx_EM->hide();
            grpbx_EM->setEnabled(false);
            break;
    }
}

void FLogView::EnableControls(int32_t connect) {
    FChildBaseForm::EnableControls(connect);
    // While a transfer waits, the host's re-enable does not bring EXECUTE back.
    if (mLogType != LogType::ViewData && !mWaiting) cmdRefresh->setEnabled(true);
}

void FLogView::EnableControls(bool flag) {
    if (mLogType == LogType::ViewData) return;  // only OPEN there, always usable
    cmdRefresh->setEnabled(flag);
    // SAVE needs at least one entry. After a transfer that brought none, it stays off.
    cmdSave->setEnabled(flag && mLogData->LogCount() > 0);
    grpbx_EM->setEnabled(flag);
}

void FLogView::InitEnable() {
    if (mLogType == LogType::ViewData) return;
    grpbx_EM->setEnabled(true);
    cmdRefresh->setEnabled(true);
}

// The host's save query follows the button, so it agrees with what the operator sees.
bool FLogView::SaveEnabled() const {
    return cmdSave->isEnabled();
}

void FLogView::cmdRefresh_Click() {
    if (mLogType == LogType::ViewData || mWaiting) return;

    _tCOM_REQUEST_PARAM request;
    request.CNCT = grpbx_EM->Unit();
    request.iPriority = 1;
    // start outlives the SendRequest call, since pbyData points at it.
    const uint8_t start = kSelfTestStart;
    if (mLogType == LogType::SelfTestDownload) {
        request.command_ptn = PTN_SELF_TEST;
        request.dwDataLen = 1;
        request.pbyData = &start;
    } else {
        request.command_ptn = PTN_HIST_DATA;
    }

    EnableControls(false);
    mLogData->ClearLogs();
    ListBox1->clear();
    mParent->RefreshLogStatus(255);
    mAborted = false;
    // The dialog lives on this stack frame. mAnimation points to it only here and is reset on
    // every exit path.
    FAnimation animation(AnimationPattern::Download, this);
    mAnimation = &animation;
    mWaiting = true;
    mEndedEarly = false;

    // A refused send undoes the waiting state and re-enables the controls.
    if (!mParent->SendRequest(&request)) {
        mAnimation = nullptr;
        mWaiting = false;
        EnableControls(true);
        return;
    }
    // If the transfer already ended during SendRequest, exec is skipped and counted as OK.
    // Otherwise exec blocks until EndTransfer calls done(ResultOK) or the dialog ends another way.
    const int result = mEndedEarly ? int(FAnimation::ResultOK) : animation.exec();
    mAnimation = nullptr;

    if (result == FAnimation::ResultOK) {
        {
            WaitCursor wait;
            for (const std::string& line : mLogData->GetLogs())
                ListBox1->addItem(QString::fromStdString(line));
        }
        // InitEnable re-enables the unit choice and EXECUTE; SAVE is then set from the list.
        InitEnable();
        if (ListBox1->count() > 0) {
            mParent->RefreshLogStatus(0);
            cmdSave->setEnabled(true);
        } else {
            cmdSave->setEnabled(false);
        }
        // More entries than the store keeps: say so once, after the transfer.
        if (mLogData->DroppedCount() > 0)
            platform::ui::MessageBox(this, platform::MsgKind::Warning,
                                     QString::fromStdString(mLogData->CutMessage()));
        return;
    }

    // Any result other than OK lands here. mAborted makes ReceiveResponse drop later answers.
    mAborted = true;
    mWaiting = false;
    // What arrived before the abort is not shown, so it is not kept either:
    // SAVE writes only what the list shows.
    mLogData->ClearLogs();
    PlaceAbortPanel();
    Pnl_Abort->show();
    Pnl_Abort->raise();
    // repaint draws the panel now rather than at the next event-loop pass, so it is seen while the
    // abort calls below run.
    Pnl_Abort->repaint();
    mParent->SendAbortRequest();
    mParent->SetCnctSendingFlag(false);
    Pnl_Abort->hide();
    EnableControls(true);
}

void FLogView::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    // Answers after an abort, or when no transfer is waiting, are dropped.
    if (!rsp || mAborted || !mWaiting) return;
    if (mLogType == LogType::HistoricalData)
        ReceiveHistorical(rsp);
    else if (mLogType == LogType::SelfTestDownload)
        ReceiveSelfTest(rsp);
}

void FLogView::ReceiveHistorical(_tCOM_RESPONSE_PARAM* rsp) {
    const bool received = rsp->iResult == RSP_COMPLETE || rsp->iResult == RSP_PARTIAL;
    if (received && rsp->pbyData && rsp->dwDataLen > kComOffset) {
        mLogData->SetLogs(rsp->pbyData + kComOffset, rsp->dwDataLen - 2);
        ShowCount();
    }
    // A partial answer keeps the transfer open; complete or any failed result ends it.
    if (rsp->iResult != RSP_PARTIAL) EndTransfer();
}

void FLogView::ReceiveSelfTest(_tCOM_RESPONSE_PARAM* rsp) {
    // A partial frame is not the result: the window stays until the last
    // answer, so the list shows what SAVE would write.
    if (rsp->iResult == RSP_PARTIAL) return;
    // Decoded only when the whole result lies inside the frame.
    if (rsp->iResult == RSP_COMPLETE && rsp->pbyData &&
        rsp->dwDataLen - kComOffset >= Logs::SelfTestLogData::kAnswerSize) {
        mLogData->SetLogs(rsp->pbyData + kComOffset, rsp->dwDataLen - 2);
        ShowCount();
    }
    // Any result other than partial ends the transfer, with or without decoded data.
    EndTransfer();
}

void FLogView::ShowCount() {
    // The count appears only while the dialog pointer is set, that is, during a transfer.
    if (mAnimation) mAnimation->lblItemNum->setText(QString::number(mLogData->LogCount()));
}

void FLogView::EndTransfer() {
    mWaiting = false;
    // If the dialog is up, it closes with OK. Otherwise the flag tells cmdRefresh_Click to skip
    // exec.
    if (mAnimation && mAnimation->isVisible())
        mAnimation->done(FAnimation::ResultOK);
    else
        mEndedEarly = true;
    // This sets SAVE from LogCount; cmdRefresh_Click sets it again from the list once the dialog
    // returns.
    EnableControls(true);
}

void FLogView::SaveLog() {
    if (mLogType == LogType::ViewData || !SaveEnabled()) return;
    // SAVED only for a file that was written; the log code has shown why not.
    if (Logs::SaveLogAs(*mLogData, mSaveDialogCaption) == Logs::SaveOutcome::Saved)
        mParent->RefreshLogStatus(1);
}

void FLogView::cmdOpen_Click() {
    if (mLogType != LogType::ViewData) return;
    Logs::OpenOutcome outcome = Logs::OpenLogFile(*mLogData);
    // If the file was not opened, the list keeps what it showed before.
    if (outcome.kind != Logs::OpenOutcome::Opened) return;  // the list keeps what it showed
    WaitCursor wait;
    ListBox1->clear();
    for (const std::string& line : outcome.lines)
        ListBox1->addItem(QString::fromStdString(line));
}

void FLogView::OnVisibleChanged(bool visible) {
    if (!visible && mParent) mParent->ChildScrEND(1);
}

void FLogView::closeEvent(QCloseEvent* event) {
    // The screen lives as long as the program: closing only hides it.
    event->ignore();
    if (QWidget* frame = parentWidget())
        frame->hide();
    else
        hide();
    if (mParent) mParent->IndicateSavedStatus(255);
}

void FLogView::resizeEvent(QResizeEvent* event) {
    FChildBaseForm::resizeEvent(event);
    PlaceAbortPanel();
}

void FLogView::PlaceAbortPanel() {
    // Centers the panel. For example, an 800 × 600 screen and the 360 × 90 panel give (220, 255).
    Pnl_Abort->move((width() - Pnl_Abort->width()) / 2, (height() - Pnl_Abort->height()) / 2);
}

}  // namespace ZOZ
