/*
 * Runs a timed display test on one unit. START sends a start request with the chosen hours,
 * minutes and seconds and arms a single-shot timer with the interval from zVisualTestInterval. The
 * timer's tick or the operator's STOP sends the stop. Flg_Start_Stop turns true only when the unit
 * acknowledges a start and false when it acknowledges a stop. SendVisualRequest picks start or
 * stop from that flag, and mLastSentStart tells ReceiveResponse which request an acknowledgement
 * answers. mStopUnderWay keeps the button disabled from a stop the link accepted until the next
 * response, so a second stop is not sent.
 */
#include "FVisualTest.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "diagnostics/TestRequests.h"
#include "link/ComDefs.h"
#include "link/ComParam.h"
#include "link/Frame.h"
#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "screens/ScreenHost.h"
#include "screens/UnitChoice.h"
#include "screens/diagnostics/ScreenHeading.h"

namespace ZOZ {

using namespace Communication;
using platform::MsgKind;

namespace {

constexpr const char* kRequestFailed = "Visual Test Request Failed.";

// Builds a right-aligned spin box limited to 0 through maximum.
QSpinBox* MakeTimeField(const char* name, int maximum, int initial) {
    auto* field = new QSpinBox;
    field->setObjectName(QString::fromLatin1(name));
    field->setRange(0, maximum);
    field->setValue(initial);
    field->setMinimumWidth(80);
    field->setAlignment(Qt::AlignRight);
    return field;
}

}  // namespace

FVisualTest::FVisualTest() {
    Build();
}

FVisualTest::FVisualTest(ScreenHost* parent) : mParent(parent) {
    Build();
    mParent->AddRoute(PTN_VISUAL_TEST,
                      {[this] { EnableControl(true); },
                       [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); }});
}

void FVisualTest::Build() {
    setObjectName("FVisualTest");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Visual Test Execute Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->setSpacing(18);
    Label1 = testscreens::MakeHeading("Label1", "VISUAL TEST EXECUTE");
    outer->addWidget(Label1);

    grpbx_EM = new UnitChoice;
    outer->addWidget(grpbx_EM);

    grpbx_Rq_Time = new QGroupBox("Requesting Test Time");
    grpbx_Rq_Time->setObjectName("grpbx_Rq_Time");
    auto* time = new QGridLayout(grpbx_Rq_Time);
    time->setHorizontalSpacing(12);
    nUD_Hour = MakeTimeField("nUD_Hour", 99, 0);
    nUD_Minute = MakeTimeField("nUD_Minute", 59, 0);
    nUD_Second = MakeTimeField("nUD_Second", 59, 10);
    int column = 0;
    // Each field is followed by its label on one row. Columns 0-5 are filled, and column ends at
    // 6, whose stretch pushes the group to the left.
    for (auto [field, text] : {std::pair{nUD_Hour, "Hour"}, std::pair{nUD_Minute, "Minute"},
                               std::pair{nUD_Second, "Second"}}) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        time->addWidget(field, 0, column++);
        time->addWidget(label, 0, column++);
    }
    time->setColumnStretch(column, 1);
    outer->addWidget(grpbx_Rq_Time);

    auto* actions = new QHBoxLayout;
    btn_Exec = new QPushButton("START");
    btn_Exec->setObjectName("btn_Exec");
    btn_Exec->setMinimumSize(160, 36);
    lblInfo = new QLabel;
    lblInfo->setObjectName("lblInfo");
    actions->addWidget(btn_Exec);
    actions->addSpacing(24);
    actions->addWidget(lblInfo, 1);
    outer->addLayout(actions);
    outer->addStretch(1);

    VTestTime = new QTimer(this);
    VTestTime->setObjectName("VTestTime");
    // It fires once per start: the tick returns the screen to START.
    VTestTime->setSingleShot(true);
    connect(VTestTime, &QTimer::timeout, this, [this] { VTestTime_Tick(); });
    connect(btn_Exec, &QPushButton::clicked, this, [this] { btn_Exec_Click(); });
}

void FVisualTest::EnableControl(bool enable) {
    grpbx_EM->setEnabled(enable);
    grpbx_Rq_Time->setEnabled(enable);
    // Enabling stops the timer, so a test answered or stopped by hand does not tick again.
    if (enable) {
        btn_Exec->setText("START");
        VTestTime->stop();
        lblInfo->setText("");
    } else {
        btn_Exec->setText("STOP");
        // The timer is started with the interval btn_Exec_Click set just before its only call with
        // false.
        VTestTime->start();
        lblInfo->setText("Connecting...");
    }
}

bool FVisualTest::SendVisualRequest() {
    // Until a start is acknowledged, each request is a start; after that, a stop.
    const bool start = !Flg_Start_Stop;
    const std::array<uint8_t, 4> bytes = Diagnostics::zVisualTestData(
        start, nUD_Hour->value(), nUD_Minute->value(), nUD_Second->value());
    _tCOM_REQUEST_PARAM param;
    param.CNCT = CNCTVT;
    param.command_ptn = PTN_VISUAL_TEST;
    param.iPriority = 2;
    param.dwDataLen = uint32_t(bytes.size());
    param.pbyData = bytes.data();
    // This is recorded even if the send is refused, so the next acknowledgement is read against
    // the latest attempt.
    mLastSentStart = start;
    return mParent && mParent->SendRequest(&param);
}

void FVisualTest::btn_Exec_Click() {
    // A double click, or START right after the timer's stop: the stop that
    // is under way answers it.
    if (Flg_Start_Stop && mStopUnderWay) return;
    if (!Flg_Start_Stop) {
        const int h = nUD_Hour->value(), m = nUD_Minute->value(), s = nUD_Second->value();
        if (!Diagnostics::zVisualTimeValid(h, m, s)) {
            platform::ui::MessageBox(this, MsgKind::Error, Diagnostics::kVisualTimeZeroMsg);
            return;
        }
        // The interval is in milliseconds and becomes the timer's period before the timer starts.
        ReqTime = Diagnostics::zVisualTestInterval(h, m, s);
        VTestTime->setInterval(ReqTime);
        CNCTVT = grpbx_EM->Unit();
        // Disabling first starts the timer even when the send below is refused, so the tick can
        // retry.
        EnableControl(false);
        // A refused start is retried by the timer, which then returns to START.
        if (!SendVisualRequest()) platform::TraceLog::Write(kRequestFailed);
    } else {
        // STOP resets the controls first. StopSent then disables only the button, while
        // StopRefused locks the groups again.
        EnableControl(true);
        if (SendVisualRequest())
            StopSent();
        else
            StopRefused();
    }
}

void FVisualTest::VTestTime_Tick() {
    const bool stopping = Flg_Start_Stop;
    // A stop the link already took is not repeated: the tick only returns the screen to START.
    if (stopping && mStopUnderWay) {
        EnableControl(true);
        return;
    }
    // With no acknowledged start, the tick resends the start, retrying a refused one; with one, it
    // sends the stop.
    const bool sent = SendVisualRequest();
    EnableControl(true);
    if (sent && stopping) StopSent();
    if (sent) return;
    if (stopping)
        StopRefused();
    else
        platform::TraceLog::Write(kRequestFailed);
}

void FVisualTest::StopRefused() {
    platform::TraceLog::Write(kRequestFailed);
    // The test is still running on the unit: keep STOP at hand.
    grpbx_EM->setEnabled(false);
    grpbx_Rq_Time->setEnabled(false);
    btn_Exec->setText("STOP");
    platform::ui::MessageBox(this, MsgKind::Error, Diagnostics::kVisualStopRefusedMsg);
}

void FVisualTest::StopSent() {
    mStopUnderWay = true;
    btn_Exec->setEnabled(false);
}

void FVisualTest::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    // Whatever the result, the request under way has ended: START is usable.
    if (rsp && mStopUnderWay) {
        mStopUnderWay = false;
        btn_Exec->setEnabled(true);
    }
    if (!rsp || (rsp->iResult != RSP_COMPLETE && rsp->iResult != RSP_PARTIAL)) return;
    if (!rsp->pbyData || rsp->dwDataLen <= FRM_COM) return;
    if (rsp->pbyData[FRM_COM] != Diagnostics::kVisualAnswer) return;
    // An acknowledged start sets the flag and shows the executed text. An acknowledged stop clears
    // the flag.
    if (mLastSentStart) {
        Flg_Start_Stop = true;
        lblInfo->setText(Diagnostics::kVisualExecutedMsg);
    } else {
        Flg_Start_Stop = false;
    }
}

void FVisualTest::FVisualTest_Activated() {
    // A test under way keeps its state, so STOP still stops it.
    if (btn_Exec->text() == "STOP") return;
    Flg_Start_Stop = false;
    VTestTime->stop();
}

void FVisualTest::OnVisibleChanged(bool visible) {
    // Showing runs the activation reset; hiding reports to the host through ChildScrEND(1).
    if (visible)
        FVisualTest_Activated();
    else if (mParent)
        mParent->ChildScrEND(1);
}

}  // namespace ZOZ
