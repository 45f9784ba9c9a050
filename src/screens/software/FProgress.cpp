#include "FProgress.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/CPTEApp.h"
#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "screens/ScreenHost.h"

namespace ZOZ {

using namespace Communication;
using platform::MsgKind;

namespace {
constexpr const char* kOkText = "OK";
constexpr const char* kAbortText = "&Abort";
}  // namespace

FProgress::FProgress(ScreenHost* host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), mParent(host) {
    setObjectName("FProgress");
    setWindowTitle("Download");
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    progressBar1 = new QProgressBar(this);
    progressBar1->setObjectName("progressBar1");
    progressBar1->setTextVisible(false);
    progressBar1->setMinimumWidth(380);
    outer->addWidget(progressBar1);
    auto* count = new QHBoxLayout;
    count->addStretch(1);
    lblValue1 = new QLabel("0 / 0", this);
    lblValue1->setObjectName("lblValue1");
    lblValue1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblValue1->setMinimumWidth(200);
    lblUnit1 = new QLabel("Bytes", this);
    lblUnit1->setObjectName("lblUnit1");
    count->addWidget(lblValue1);
    count->addWidget(lblUnit1);
    outer->addLayout(count);
    lblMessage = new QLabel(kDlConnecting, this);
    lblMessage->setObjectName("lblMessage");
    outer->addWidget(lblMessage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAbort = new QPushButton(kAbortText, this);
    btnAbort->setObjectName("btnAbort");
    btnAbort->setMinimumWidth(100);
    btnAbort->setAutoDefault(false);
    buttons->addWidget(btnAbort);
    outer->addLayout(buttons);
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbort_Click(); });

    timer1 = new QTimer(this);
    timer1->setObjectName("timer1");
    timer1->setInterval(100);
    connect(timer1, &QTimer::timeout, this, [this] { timer1_Tick(); });

    setFixedSize(sizeHint());
    Initialize();
}

void FProgress::Initialize() {
    timer1->stop();
    mFlow.Initialize();
    lblUnit1->setText("Bytes");
    lblValue1->setText("0 / 0");
    lblMessage->setText(kDlConnecting);
    progressBar1->setRange(0, 1);
    progressBar1->setValue(0);
    btnAbort->setText(kAbortText);
    btnAbort->setEnabled(false);
    mStartPending = true;
    mRunning = false;
}

void FProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Once per Initialize: a later activation (a box closing over the window)
    // neither restarts nor ends the download. Queued, so the window is drawn
    // before the image is built.
    if (mStartPending) {
        mStartPending = false;
        QMetaObject::invokeMethod(
            this, [this] { Start(); }, Qt::QueuedConnection);
    }
}

void FProgress::Start() {
    if (!mParent) return;
    mRunning = true;
    mParent->SetCnctSendingFlag(true);
    btnAbort->setEnabled(false);
    CPTEApp& app = mParent->App();
    // The image is built from the set the download screen checked; when it
    // cannot be read or cut into blocks, nothing is sent.
    if (!mFlow.Prepare(app.stCrcInfo, app.iCrcBusy, app.stDownStore, mParent->FilePtn())) {
        CloseWith(Abort);
        return;
    }
    ShowState();
    if (!SendNextRequest()) {
        CloseWith(Abort);
        return;
    }
    if (mRunning) timer1->start();
}

bool FProgress::SendNextRequest() {
    if (!mParent) return false;
    CPTEApp& app = mParent->App();
    std::optional<_tCOM_REQUEST_PARAM> req =
        mFlow.NextRequest(mParent->ConnectPtn(), app.stDownStore);
    if (!req) return false;
    const char* name = mFlow.LastSent() == DownloadFlow::kSentStart  ? "SendSoftDownZozRequest"
                       : mFlow.LastSent() == DownloadFlow::kSentInfo ? "SendSoftDownZozRequest2"
                                                                     : "SendSoftDownZozRequest3";
    platform::TraceLog::Write(std::string(name) + " - IN");
    mParent->SetDownloadingFlag(true);
    const bool accepted = mParent->SendRequest(&*req);
    platform::TraceLog::Write(std::string(name) + " - OUT");
    // An answer given while sending (the interface failed to open) has ended it.
    if (!mRunning) return true;
    mFlow.RequestSent(accepted);
    if (!accepted) mParent->SetDownloadingFlag(false);
    return accepted;
}

void FProgress::timer1_Tick() {
    if (!mParent || !mRunning) return;
    if (mParent->DownloadingFlag()) return;  // an answer is awaited
    timer1->stop();
    const int32_t sent = mFlow.LastSent();
    if (sent == DownloadFlow::kSentStart || sent == DownloadFlow::kSentInfo) {
        if (!SendNextRequest()) {
            CloseWith(Abort);
            return;
        }
        if (mRunning) timer1->start();
        return;
    }
    // Nothing is awaited after the data request: the download has lost its way.
    CloseWith(Abort);
}

void FProgress::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    if (!rsp || !mRunning || !mParent) return;
    // The flow looks at the result code before it reads any frame bytes.
    mFlow.OnResponse(rsp->iResult, rsp->pbyData, rsp->dwDataLen, mParent->App().stDownStore);
    ShowState();
    switch (mFlow.Ending()) {
        case DownloadFlow::End::None:
            mParent->SetDownloadingFlag(mFlow.AwaitingAnswer());
            break;
        case DownloadFlow::End::Completed:
            // The link stays held by the finished download: the operator can
            // only acknowledge, after which the program ends.
            timer1->stop();
            break;
        case DownloadFlow::End::Closed:
            CloseWith(OK);
            break;
        case DownloadFlow::End::Failed:
        case DownloadFlow::End::Aborted:
            CloseWith(Abort);
            break;
    }
}

void FProgress::ShowState() {
    lblMessage->setText(QString::fromStdString(mFlow.Status()));
    lblValue1->setText(QString::fromStdString(mFlow.ValueText()));
    const int max = static_cast<int>(mFlow.BytesMax());
    if (progressBar1->maximum() != max) progressBar1->setRange(0, max);
    progressBar1->setValue(static_cast<int>(mFlow.ProgressValue()));
    if (mFlow.Ending() == DownloadFlow::End::Completed) {
        btnAbort->setText(kOkText);
        btnAbort->setEnabled(true);
    } else {
        btnAbort->setEnabled(mFlow.AbortAllowed());
    }
}

void FProgress::btnAbort_Click() {
    if (mFlow.Ending() == DownloadFlow::End::Completed) {
        demandRestart();
        mRunning = false;
        done(OK);
        return;
    }
    const int answer = platform::ui::MessageBox(this, MsgKind::Confirm, kDlAbortQuestion);
    // Answers go on while the question is open: past the abort point it is ignored.
    if (answer != platform::MSG_YES || !btnAbort->isEnabled() || !mFlow.Abort()) {
        ShowState();
        return;
    }
    timer1->stop();
    btnAbort->setEnabled(false);
    if (mParent) mParent->SendAbortRequest();
    QMetaObject::invokeMethod(
        this, [this] { exitDownloadProgress(Abort, kDlAbortedMsg, MsgKind::Information); },
        Qt::QueuedConnection);
}

void FProgress::exitDownloadProgress(int result, const std::string& text, MsgKind icon) {
    mRunning = false;
    if (result == OK || result == Abort) done(result);
    platform::ui::MessageBox(this, icon, QString::fromStdString(text));
    demandRestart();
}

void FProgress::demandRestart() {
    platform::ui::MessageBox(this, MsgKind::Information, kDlRestartMsg);
    if (mParent) mParent->Exit();
}

void FProgress::CloseWith(int result) {
    timer1->stop();
    if (!mRunning) return;
    mRunning = false;
    if (mParent) {
        mParent->SetDownloadingFlag(false);
        // After an open failure the poll stays suspended, as everywhere: it
        // would only fail again, with another box.
        if (!mParent->CommErrFlag()) mParent->SetCnctSendingFlag(false);
    }
    done(result);
}

}  // namespace ZOZ
