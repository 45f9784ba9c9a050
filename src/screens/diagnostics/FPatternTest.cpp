/*
 * Lets the operator type a text and sends it as a PTN_PATTERN_TEST request to the unit chosen in
 * grpbx_EM. The text is first converted to Windows-1252 and checked for blank or overlong input.
 * The controls are disabled while a request is out. They come back on any response, on a refused
 * send, or through the route's first callback registered by the host constructor. A confirmation
 * box appears only when the answer's command byte equals kPatternAnswer.
 */
#include "FPatternTest.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "link/ComDefs.h"
#include "link/ComParam.h"
#include "link/Frame.h"
#include "logs/Cp1252.h"
#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "screens/ScreenHost.h"
#include "screens/UnitChoice.h"
#include "screens/diagnostics/ScreenHeading.h"
#include "diagnostics/TestRequests.h"

namespace ZOZ {

using namespace Communication;
using platform::MsgKind;

FPatternTest::FPatternTest() {
    Build();
}

FPatternTest::FPatternTest(ScreenHost* parent) : mParent(parent) {
    Build();
    // The route's first callback re-enables the controls; the second passes answers to
    // ReceiveResponse.
    mParent->AddRoute(PTN_PATTERN_TEST,
                      {[this] { EnableControl(true); },
                       [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); }});
}

void FPatternTest::Build() {
    setObjectName("FPatternTest");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Pattern Test Execute Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->setSpacing(18);
    Label1 = testscreens::MakeHeading("Label1", "PATTERN TEST EXECUTE");
    outer->addWidget(Label1);

    grpbx_EM = new UnitChoice;
    outer->addWidget(grpbx_EM);

    grpbx_Rq_Time = new QGroupBox("Requesting Test String");
    grpbx_Rq_Time->setObjectName("grpbx_Rq_Time");
    auto* text = new QVBoxLayout(grpbx_Rq_Time);
    txt_Rq_TXT = new QLineEdit;
    txt_Rq_TXT->setObjectName("txt_Rq_TXT");
    // No character limit on the box: it would cut a pasted text without a
    // word. The bytes are counted when the text is sent, and a text over the
    // limit is refused there.
    label2 = new QLabel("(Max: 217 Bytes)");
    label2->setObjectName("label2");
    text->addWidget(txt_Rq_TXT);
    text->addWidget(label2);
    outer->addWidget(grpbx_Rq_Time);

    auto* actions = new QHBoxLayout;
    btn_Exec = new QPushButton("SEND MESSAGE");
    btn_Exec->setObjectName("btn_Exec");
    btn_Exec->setMinimumSize(160, 36);
    actions->addWidget(btn_Exec);
    actions->addStretch(1);
    outer->addLayout(actions);
    outer->addStretch(1);

    connect(btn_Exec, &QPushButton::clicked, this, [this] { btn_Exec_Click(); });
}

void FPatternTest::EnableControl(bool enable) {
    grpbx_EM->setEnabled(enable);
    grpbx_Rq_Time->setEnabled(enable);
    btn_Exec->setEnabled(enable);
}

void FPatternTest::btn_Exec_Click() {
    LengthPT = 0;
    // The conversion comes before the check, so lengths count bytes, not UTF-8. For example, "é"
    // is two bytes in UTF-8 but one in Windows-1252.
    CstrText = Logs::Utf8ToCp1252(txt_Rq_TXT->text().toStdString());
    LengthPT = int32_t(CstrText.size());
    // A blank or too-long text stops here, before anything is disabled or sent.
    switch (Diagnostics::zCheckPatternText(CstrText)) {
        case Diagnostics::PatternCheck::Blank:
            platform::ui::MessageBox(this, MsgKind::Error, Diagnostics::kPatternBlankMsg);
            return;
        case Diagnostics::PatternCheck::TooLong:
            platform::ui::MessageBox(this, MsgKind::Error, Diagnostics::kPatternTooLongMsg);
            return;
        case Diagnostics::PatternCheck::Ok:
            break;
    }
    CNCTPT = grpbx_EM->Unit();
    // Disabling before the send stops a second click from issuing another request until an answer
    // or a failure re-enables the controls.
    EnableControl(false);
    // pbyData points into this vector, which ends when the function returns.
    const std::vector<uint8_t> bytes(CstrText.begin(), CstrText.end());
    _tCOM_REQUEST_PARAM param;
    param.CNCT = CNCTPT;
    param.command_ptn = PTN_PATTERN_TEST;
    param.iPriority = 2;
    param.dwDataLen = uint32_t(LengthPT);
    param.pbyData = bytes.data();
    // With no host, or a refused send, the controls are restored here. Otherwise only the response
    // path would re-enable them.
    if (!mParent || !mParent->SendRequest(&param)) {
        platform::TraceLog::Write("Pattern Test Request Failed.");
        EnableControl(true);
    }
}

void FPatternTest::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    // An answer counts only if it is complete or partial and carries data.
    const bool received =
        rsp && (rsp->iResult == RSP_COMPLETE || rsp->iResult == RSP_PARTIAL) && rsp->pbyData;
    // The length check comes before FRM_COM is read, so a short frame shows no confirmation.
    if (received && rsp->dwDataLen > FRM_COM && rsp->pbyData[FRM_COM] == Diagnostics::kPatternAnswer)
        platform::ui::MessageBox(this, MsgKind::Information, Diagnostics::kPatternDoneMsg);
    // The controls return on every response, including a null one or a failure.
    EnableControl(true);
}

void FPatternTest::OnVisibleChanged(bool visible) {
    // Hiding reports to the host through ChildScrEND(1).
    if (!visible && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
