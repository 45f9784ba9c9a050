/*
 * Shows a five-row table of items and the statuses that units report, filled from I/O status
 * answers. The host constructor registers three callbacks: a PTN_IO_STATUS route to
 * ReceiveResponse, a communication-error handler that blanks the table, and the sender the host
 * uses to poll a unit. SendIOStatusRequest records the asked unit in mIOCC before sending.
 * ReceiveResponse relies on that record to pick the row for a failed answer, or for one too short
 * to carry its own unit byte. The default constructor builds the table without any of these links.
 */
#include "FMonitoring.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "diagnostics/TestRequests.h"
#include "link/ComDefs.h"
#include "link/ComParam.h"
#include "link/Frame.h"
#include "platform/Trace.h"
#include "screens/ScreenHost.h"
#include "screens/diagnostics/ScreenHeading.h"

namespace ZOZ {

using namespace Communication;

namespace {
// Row count of listIO. kUnitIdItems is read at indices 0 through kRows - 1.
constexpr int kRows = 5;
}

FMonitoring::FMonitoring() {
    Build();
}

// mParent is dereferenced right away, so this constructor needs a non-null host.
FMonitoring::FMonitoring(ScreenHost* parent) : mParent(parent) {
    Build();
    mParent->AddRoute(PTN_IO_STATUS,
                      {nullptr, [this](_tCOM_RESPONSE_PARAM* rsp) { ReceiveResponse(rsp); }});
    mParent->AddCommErrorHandler([this] { AllDisConnect(); });
    mParent->SetIOStatusSender([this](int32_t cnct) { return SendIOStatusRequest(cnct); });
}

void FMonitoring::Build() {
    setObjectName("FMonitoring");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Unit-ID Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->setSpacing(18);
    Label1 = testscreens::MakeHeading("Label1", "UNIT-ID");
    outer->addWidget(Label1);

    auto* table = new QVBoxLayout;
    table->setSpacing(2);
    Label2 = new QLabel(" Item");
    Label2->setObjectName("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    table->addWidget(Label2);

    listIO = new QTableWidget(kRows, 2);
    listIO->setObjectName("listIO");
    listIO->horizontalHeader()->hide();
    listIO->verticalHeader()->hide();
    listIO->setShowGrid(true);
    listIO->setSelectionBehavior(QAbstractItemView::SelectRows);
    listIO->setSelectionMode(QAbstractItemView::SingleSelection);
    listIO->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listIO->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    listIO->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    listIO->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listIO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listIO->setFocusPolicy(Qt::NoFocus);
    table->addWidget(listIO);
    // The columns stretch with the table width, which moves column 1. Realigning on each resize
    // keeps "Status" over it.
    connect(listIO->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { AlignHeading(); });
    outer->addLayout(table);
    outer->addStretch(1);

    // Creates the row items that SetStatus later writes into without a null check, so it must run
    // before any response arrives.
    AllDisConnect();
    AlignHeading();
}

void FMonitoring::AllDisConnect() {
    // clearContents drops the old items, and a fresh pair is set for every row.
    listIO->clearContents();
    for (int row = 0; row < kRows; ++row) {
        listIO->setItem(row, 0,
                        new QTableWidgetItem(QString::fromLatin1(Diagnostics::kUnitIdItems[row])));
        listIO->setItem(row, 1, new QTableWidgetItem(QString()));
    }
    // Five rows and nothing below them.
    int height = 2 * listIO->frameWidth();
    // The height is the sum of row size hints plus the frame on both sides. For example, a frame
    // of 1 and five rows of 24 give 2 + 120 = 122 pixels.
    for (int row = 0; row < kRows; ++row)
        height += listIO->verticalHeader()->sectionSizeHint(row);
    listIO->setFixedHeight(height);
}

QString FMonitoring::Status(int row) const {
    const QTableWidgetItem* item = listIO->item(row, 1);
    // A row with no item, such as one outside 0-4, gives an empty string.
    return item ? item->text() : QString();
}

void FMonitoring::SetStatus(int row, const QString& text) {
    // An out-of-range row from the row helpers is dropped here rather than dereferencing a missing
    // item.
    if (row < 0 || row >= kRows) return;
    listIO->item(row, 1)->setText(text);
}

bool FMonitoring::SendIOStatusRequest(int32_t CNCTIO) {
    // The unit is recorded before the host check, so even a failed call changes which row a later
    // failure marks.
    mIOCC = CNCTIO;
    if (!mParent) return false;
    mParent->SetCnctSendingFlag(true);
    _tCOM_REQUEST_PARAM param;
    param.CNCT = CNCTIO;
    param.command_ptn = PTN_IO_STATUS;
    param.iPriority = 3;
    param.dwDataLen = 0;
    param.pbyData = nullptr;
    if (!mParent->SendRequest(&param)) {
        platform::TraceLog::Write("IO Status Request Failed.");
        return false;
    }
    return true;
}

void FMonitoring::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    // A poll stopped for a more urgent request tells nothing about the unit.
    if (!rsp || rsp->iResult == RSP_REPLACED) return;
    if (rsp->iResult == RSP_COMPLETE && rsp->command_ptn == PTN_IO_STATUS) {
        // The row of the unit that answered, the text of the identity it reports.
        const bool hasEm = rsp->pbyData && rsp->dwDataLen > FRM_EM;
        // em is read only when the frame reaches FRM_EM; otherwise 0 is passed and zUnitIdRow
        // chooses with mIOCC.
        const uint8_t em = hasEm ? rsp->pbyData[FRM_EM] : 0;
        SetStatus(Diagnostics::zUnitIdRow(em, mIOCC),
                  Diagnostics::zUnitIdStatus(rsp->pbyData, rsp->dwDataLen));
    } else {
        // Any other result, or an answer to another command, writes kUnitIdNone into the row of
        // the unit last asked.
        SetStatus(Diagnostics::zUnitRow(mIOCC), Diagnostics::kUnitIdNone);
    }
}

void FMonitoring::AlignHeading() {
    // Spaces up to where the status column's text starts.
    const QFontMetrics metrics(Label2->font());
    // This is the x of column 1's text measured from Label2's left edge. For example, listIO 10 px
    // right of the label, a frame of 1 and the column at 200 give 10 + 1 + 200 + 4 = 215.
    const int column =
        listIO->x() - Label2->x() + listIO->frameWidth() + listIO->columnViewportPosition(1) + 4;
    QString text = " Item ";
    // Spaces are added while one more still ends at or before column, so "Status" starts at the
    // last space position that does not pass it.
    while (metrics.horizontalAdvance(text + ' ') <= column)
        text += ' ';
    Label2->setText(text + "Status");
}

void FMonitoring::OnVisibleChanged(bool visible) {
    // On showing, the widgets have their laid-out positions, so the heading is realigned then.
    if (visible) AlignHeading();
    // Hiding reports to the host through ChildScrEND(1).
    if (!visible && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
