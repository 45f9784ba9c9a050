/*
 * Builds the permanent left panel and keeps it in step with the host window. Build creates every
 * widget and wires each navigation button to a lookup of the navigation table by the button's
 * object name; the host then activates that screen, and its location text is appended in the
 * status box. The connect poll is a pair of calls: SendConnectRequest records the polled unit in
 * mCNCTCC, and ReceiveResponse later judges the answer against that unit through
 * zApplyConnectResult, which may change that unit's status label. Without a ScreenHost,
 * navigation, help and exit do nothing.
 */
#include "FMainMenu.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ConnectRule.h"
#include "app/Navigation.h"
#include "link/ComDefs.h"
#include "platform/Trace.h"
#include "screens/ScreenHost.h"

namespace ZOZ {

using namespace Communication;

namespace {

// "MAINTENANCE" reacts to a double click.
class DoubleClickLabel : public QLabel {
public:
    DoubleClickLabel(const QString& text, std::function<void()> onDoubleClick)
        : QLabel(text), mOnDoubleClick(std::move(onDoubleClick)) {}

protected:
    // The base handler runs first, then the callback; a label given an empty callback behaves as a
    // plain label.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QLabel::mouseDoubleClickEvent(event);
        if (mOnDoubleClick) mOnDoubleClick();
    }

private:
    std::function<void()> mOnDoubleClick;
};

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The object name is the key NavForButton looks up, so it must match the button's entry in the
// navigation table.
QPushButton* MakeButton(const char* name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(30);
    return button;
}

QLabel* MakeHeading(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

void SetColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

FMainMenu::FMainMenu() {
    Build();
}

FMainMenu::FMainMenu(ScreenHost* parent) : mParent(parent) {
    Build();
}

void FMainMenu::Build() {
    // 255 is neither 0 nor 1, so SetSavedStatus shows "N/A" for every screen until a log screen
    // reports a state.
    mLogSaved.fill(255);
    setObjectName("FMainMenu");
    setWindowTitle("ZOZ Control Menu");

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 8);
    root->setSpacing(6);

    label1 = MakeLabel("label1", "ORVA RX-9");
    QFont titleFont = label1->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    label1->setFont(titleFont);
    label1->setAlignment(Qt::AlignCenter);
    root->addWidget(label1);

    // The status box.
    auto* status = new QFrame;
    status->setObjectName("fraStatus");
    status->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(status);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    // Running row index: each full-width item takes one row, and each unit adds one row of caption
    // and status.
    int row = 0;
    label2 = MakeHeading(MakeLabel("label2", "ZOZ STATUS"));
    label2->setAlignment(Qt::AlignCenter);
    grid->addWidget(label2, row++, 0, 1, 2);
    label6 = MakeHeading(MakeLabel("label6", "LOG"));
    lblFileSave = MakeLabel("lblFileSave", "N/A");
    grid->addWidget(label6, row, 0);
    grid->addWidget(lblFileSave, row++, 1);
    Label7 = MakeHeading(MakeLabel("Label7", "CONNECT"));
    grid->addWidget(Label7, row++, 0, 1, 2);
    struct UnitRow {
        QLabel** ttl;
        QLabel** status;
    };
    // In the unit table's order; names and captions come from it.
    const UnitRow rows[] = {
        {&lblIIS1TTL, &lblIIS1}, {&lblIIS2TTL, &lblIIS2}, {&lblSDS1TTL, &lblSDS1},
        {&lblSDS2TTL, &lblSDS2}, {&lblEDSTTL, &lblEDS},
    };
    // rows has five entries indexed by unit.index, so every unit in the table needs an index from
    // 0 to 4; for a unit named X the object names become "lblXTTL" for the caption and "lblX" for
    // the status.
    for (const tUNIT& unit : kUnitTable) {
        const UnitRow& r = rows[unit.index];
        const std::string lbl = std::string("lbl") + unit.name;
        *r.ttl = MakeLabel((lbl + "TTL").c_str(), QString::fromLatin1(unit.title));
        (*r.ttl)->setIndent(10);
        *r.status = MakeLabel(lbl.c_str(), "DISCONNECT");
        QFont bold = (*r.status)->font();
        bold.setBold(true);
        (*r.status)->setFont(bold);
        // Every unit starts as DISCONNECT in red until a connect answer says otherwise.
        SetColour(*r.status, kDisconnectColor);
        grid->addWidget(*r.ttl, row, 0);
        grid->addWidget(*r.status, row++, 1);
    }
    Label8 = MakeHeading(MakeLabel("Label8", "LOCATION"));
    grid->addWidget(Label8, row++, 0, 1, 2);
    // Never shown, but a child: a label without a parent is a window of its own.
    lblLocation = MakeLabel("lblLocation", "", this);
    lblLocation->setVisible(false);
    lblLocation->setEnabled(false);
    lblLocation2 = MakeLabel("lblLocation2", "");
    lblLocation2->setWordWrap(true);
    lblLocation2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Reserves three text lines so the status box keeps its height as the wrapped location text
    // grows or shrinks.
    lblLocation2->setMinimumHeight(lblLocation2->fontMetrics().lineSpacing() * 3);
    grid->addWidget(lblLocation2, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    root->addWidget(status);

    // A double click on this heading toggles the hidden LOG button; see Label3_Click.
    Label3 = new DoubleClickLabel("MAINTENANCE", [this] { Label3_Click(); });
    Label3->setObjectName("Label3");
    MakeHeading(Label3);
    root->addSpacing(4);
    root->addWidget(Label3);
    cmdSystemSWVersion = MakeButton("cmdSystemSWVersion", "SYSTEM SW VERSION");
    cmdTest = MakeButton("cmdTest", "TEST");
    cmdMonitoring = MakeButton("cmdMonitoring", "UNIT-ID");
    cmdOtherFunctions = MakeButton("cmdOtherFunctions", "OTHER FUNCTIONS");
    cmdLogs = MakeButton("cmdLogs", "LOG");
    for (QPushButton* b : {cmdSystemSWVersion, cmdTest, cmdMonitoring, cmdOtherFunctions, cmdLogs})
        root->addWidget(b);
    // Hidden after it is added to the layout; only Label3_Click brings it back.
    cmdLogs->setVisible(false);

    Label4 = MakeHeading(MakeLabel("Label4", "ADMINISTRATION"));
    root->addSpacing(4);
    root->addWidget(Label4);
    cmdSWDownload = MakeButton("cmdSWDownload", "SW DOWNLOAD");
    cmdAdminOthers = MakeButton("cmdAdminOthers", "OTHER FUNCTIONS");
    root->addWidget(cmdSWDownload);
    root->addWidget(cmdAdminOthers);

    root->addStretch(1);
    cmdHelp = MakeButton("cmdHelp", "HELP");
    cmdExit = MakeButton("cmdExit", "EXIT");
    root->addWidget(cmdHelp);
    root->addWidget(cmdExit);

    connect(cmdSystemSWVersion, &QPushButton::clicked, this,
            [this] { cmdSystemSWVersion_Click(); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
    connect(cmdMonitoring, &QPushButton::clicked, this, [this] { cmdMonitoring_Click(); });
    connect(cmdOtherFunctions, &QPushButton::clicked, this, [this] { cmdOtherFunctions_Click(); });
    connect(cmdLogs, &QPushButton::clicked, this, [this] { cmdLogs_Click(); });
    connect(cmdSWDownload, &QPushButton::clicked, this, [this] { cmdSWDownload_Click(); });
    connect(cmdAdminOthers, &QPushButton::clicked, this, [this] { cmdAdminOthers_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    // Runs last because UpdateButtons reads every button pointer set above.
    FMainMenu_Load();
}

void FMainMenu::FMainMenu_Load() {
    UpdateButtons();
    // Resets the five per-unit counters that zApplyConnectResult reaches through MissFieldOf.
    mCnctBufIIS1 = mCnctBufIIS2 = mCnctBufSDS1 = mCnctBufSDS2 = mCnctBufEDS = 0;
}

void FMainMenu::cmdSystemSWVersion_Click() {
    NavigateFrom(cmdSystemSWVersion);
}

void FMainMenu::cmdTest_Click() {
    NavigateFrom(cmdTest);
}

void FMainMenu::cmdMonitoring_Click() {
    NavigateFrom(cmdMonitoring);
}

void FMainMenu::cmdOtherFunctions_Click() {
    NavigateFrom(cmdOtherFunctions);
}

void FMainMenu::cmdLogs_Click() {
    NavigateFrom(cmdLogs);
}

void FMainMenu::cmdSWDownload_Click() {
    NavigateFrom(cmdSWDownload);
}

void FMainMenu::cmdAdminOthers_Click() {
    NavigateFrom(cmdAdminOthers);
}

void FMainMenu::cmdHelp_Click() {
    if (mParent) mParent->showHelpFile();
}

void FMainMenu::cmdExit_Click() {
    if (mParent) mParent->Exit();
}

// A button whose object name has no navigation entry is ignored.
void FMainMenu::NavigateFrom(QPushButton* button) {
    if (const NavEntry* nav = NavForButton(button->objectName().toStdString()))
        Navigate(nav->child);
}

std::vector<QPushButton*> FMainMenu::NavButtons() const {
    return {cmdSystemSWVersion, cmdTest,       cmdMonitoring, cmdOtherFunctions, cmdLogs,
            cmdSWDownload,      cmdAdminOthers};
}

void FMainMenu::UpdateButtons() {
    // Every button is on from loading; one leading to a screen this program
    // does not have stays off rather than pretending.
    for (QPushButton* button : NavButtons()) {
        const NavEntry* nav = NavForButton(button->objectName().toStdString());
        // Enabled only when a navigation entry exists, a host is present and the host has that
        // screen; with the default constructor all seven stay off.
        button->setEnabled(nav && mParent && mParent->HasChild(nav->child));
    }
    cmdExit->setEnabled(true);
    cmdHelp->setEnabled(true);
}

void FMainMenu::FMainMenu_Activated() {
    if (mParent) mParent->ActivateChild(Child::MainMenu);
}

void FMainMenu::Navigate(Child child) {
    // Checked again here because the buttons' enabled state was decided earlier, and the host may
    // be absent.
    if (!mParent || !mParent->HasChild(child)) return;
    mParent->ActivateChild(child);
    // The new location is appended to lblLocation's text, not to what lblLocation2 showed before.
    SetLocationText(lblLocation->text() + QString::fromUtf8(NavFor(child).location));
}

bool FMainMenu::SendConnectRequest(int32_t CNCTCC) {
    _tCOM_REQUEST_PARAM request{};
    request.CNCT = CNCTCC;
    request.command_ptn = PTN_CONNECT;
    request.iPriority = 3;
    request.dwDataLen = 0;
    request.pbyData = nullptr;
    // Stored before the host check, so ReceiveResponse reads the unit of the last call even when
    // nothing was sent; without a host the result is false.
    mCNCTCC = CNCTCC;
    if (!mParent) return false;
    // The sending flag is raised before the request goes out and is not lowered here.
    mParent->SetCnctSendingFlag(true);
    return mParent->SendRequest(&request);
}

int32_t* FMainMenu::MissFieldOf(int32_t cnct) {
    const tUNIT* unit = zUnitOf(cnct);
    if (!unit) return nullptr;
    // The order must match unit.index as used in Build; a cnct that zUnitOf does not know gives
    // nullptr.
    int32_t* fields[] = {&mCnctBufIIS1, &mCnctBufIIS2, &mCnctBufSDS1, &mCnctBufSDS2, &mCnctBufEDS};
    return fields[unit->index];
}

int32_t FMainMenu::MissField(int32_t cnct) const {
    // Reuses the non-const lookup; an unknown cnct reads as 0.
    int32_t* field = const_cast<FMainMenu*>(this)->MissFieldOf(cnct);
    return field ? *field : 0;
}

QLabel* FMainMenu::StatusLabelOf(int32_t cnct) {
    const tUNIT* unit = zUnitOf(cnct);
    if (!unit) return nullptr;
    QLabel* labels[] = {lblIIS1, lblIIS2, lblSDS1, lblSDS2, lblEDS};
    return labels[unit->index];
}

void FMainMenu::SetUnitStatus(int32_t cnct, bool connected) {
    QLabel* label = StatusLabelOf(cnct);
    if (!label) return;
    label->setText(connected ? "CONNECT" : "DISCONNECT");
    SetColour(label, connected ? kConnectColor : kDisconnectColor);
    // repaint paints at once instead of waiting for the next pass of the event loop.
    label->repaint();
}

void FMainMenu::ReceiveResponse(_tCOM_RESPONSE_PARAM* rsp) {
    if (!rsp) return;
    // The answer is judged against mCNCTCC, the unit of the last SendConnectRequest; the lambda
    // lets zApplyConnectResult reach that unit's counter.
    tCONNECT_CHANGE change =
        zApplyConnectResult(mCNCTCC, rsp->iResult, rsp->command_ptn, rsp->pbyData, rsp->dwDataLen,
                            [this](int32_t cnct) { return MissFieldOf(cnct); });
    // Any answer that zApplyConnectResult does not treat as a connect answer is only traced.
    if (!change.isConnectAnswer) {
        platform::TraceLog::Write("Some Error?");
        return;
    }
    // The label changes only when the result asks for it, so a connect answer may leave the status
    // as it was.
    if (change.setStatus) SetUnitStatus(change.unit, change.connected);
}

void FMainMenu::AllDisConnect() {
    for (int32_t unit : kAllUnits)
        SetUnitStatus(unit, false);
}

void FMainMenu::EnableControls(int32_t connect) {
    // The base switches the whole panel; only the two administration buttons are checked again
    // here, and the maintenance buttons keep the state UpdateButtons gave them.
    FChildBaseForm::EnableControls(connect);
    for (QPushButton* button : {cmdSWDownload, cmdAdminOthers}) {
        const NavEntry* nav = NavForButton(button->objectName().toStdString());
        button->setEnabled(nav && mParent && mParent->HasChild(nav->child));
    }
    // Every activation clears both location labels.
    SetLocation();
}

void FMainMenu::SetLocation() {
    lblLocation->setText("");
    lblLocation2->setText("");
}

void FMainMenu::SetLocationText(const QString& text) {
    lblLocation2->setText(text);
    lblLocation2->repaint();
}

void FMainMenu::RefreshLogStatus(Child child, int32_t state) {
    int index = Index(child);
    // An out-of-range index stores nothing, but the label is still refreshed.
    if (index >= 0 && index < kChildCount) mLogSaved[index] = state;
    RefreshLogStatus(child);
}

void FMainMenu::RefreshLogStatus(Child child) {
    // A refresh for the main menu leaves the label as it is.
    if (child == Child::MainMenu) return;
    // Only Hist and STestDL have a stored state; for example, RefreshLogStatus(Child::Hist, 1)
    // shows "SAVED", while any other screen shows "N/A".
    if (child == Child::Hist || child == Child::STestDL)
        SetSavedStatus(mLogSaved[Index(child)]);
    else
        SetSavedStatus(255);
}

void FMainMenu::SetSavedStatus(int32_t state) {
    // Any value other than 0 or 1, such as the initial 255, shows "N/A".
    lblFileSave->setText(state == 0 ? "UNSAVED" : state == 1 ? "SAVED" : "N/A");
}

void FMainMenu::ChangeLocation(LocationCall call, Child active) {
    // When LocationText gives no text for this call and screen, the location stays unchanged.
    if (std::optional<std::string> text = LocationText(call, active))
        SetLocationText(lblLocation->text() + QString::fromUtf8(text->c_str()));
}

// Each wrapper below names one member of the location family; LocationText picks the text from
// that member and the active screen.
void FMainMenu::ChangeSWVer(Child active) {
    ChangeLocation(LocationCall::SWVer, active);
}

void FMainMenu::ChangeTest(Child active) {
    ChangeLocation(LocationCall::Test, active);
}

void FMainMenu::ChangeMonitoring(Child active) {
    ChangeLocation(LocationCall::Monitoring, active);
}

void FMainMenu::ChangeOtherMainte(Child active) {
    ChangeLocation(LocationCall::OtherMainte, active);
}

void FMainMenu::ChangeSoftDown(Child active) {
    ChangeLocation(LocationCall::SoftDown, active);
}

void FMainMenu::ChangeAdminMainte(Child active) {
    ChangeLocation(LocationCall::AdminMainte, active);
}

void FMainMenu::ChangeAddToSW(Child active) {
    ChangeLocation(LocationCall::AddToSW, active);
}

void FMainMenu::ChangeSoftDNSelect(Child active) {
    ChangeLocation(LocationCall::SoftDNSelect, active);
}

void FMainMenu::ChangeOtherFunctions(Child active) {
    ChangeLocation(LocationCall::OtherFunctions, active);
}

void FMainMenu::ChangeLogSelect(Child active) {
    ChangeLocation(LocationCall::LogSelect, active);
}

void FMainMenu::ChangeTestSelect(Child active) {
    ChangeLocation(LocationCall::TestSelect, active);
}

void FMainMenu::ChildScrEND(Child active) {
    ChangeLocation(LocationCall::ChildScrEND, active);
}

void FMainMenu::Label3_Click() {
    // A double click while LOG is visible hides it; otherwise LOG is shown only when the host
    // reports that maintenance items are visible.
    if (!cmdLogs->isHidden()) {
        cmdLogs->setVisible(false);
    } else if (mParent && mParent->GetMainteVisible()) {
        cmdLogs->setVisible(true);
    }
}

}  // namespace ZOZ
