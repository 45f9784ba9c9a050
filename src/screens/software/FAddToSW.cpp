/*
 * Lets the operator add a software set to the store. The operator picks a target kind by radio
 * button and browses to a folder, whose files are checked and parsed for CRC into the
 * application's shared stCrcInfo. A version is then typed, and CREATE hands the parsed set, the
 * store root and the version to zAddSoftware. The chosen kind's existing versions are listed again
 * whenever the kind changes or a set has been added. Browse and CREATE both refuse while another
 * screen's parse is running, and hiding the screen reports the child screen's end to the host.
 */
#include "FAddToSW.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/CPTEApp.h"
#include "platform/Paths.h"
#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "screens/ScreenHost.h"
#include "screens/software/ScreenParts.h"
#include "software/SoftKind.h"
#include "software/SoftStore.h"
#include "software/zSoftImage.h"

namespace ZOZ {

namespace fs = std::filesystem;
using platform::MsgKind;

namespace {
// GetCheck() of each radio button, and its kind.
constexpr int kCheckApp = 0, kCheckBoot = 1, kCheckEds = 2, kCheckIis = 3, kCheckSds = 4,
              kCheckNone = 9;
// Indexed by GetCheck(): application gives kind 1, boot 2, EDS 5, IIS 3 and SDS 4. For example,
// rdo_EDS gives check 2 and kind 5.
constexpr int kFilePtnOfCheck[] = {1, 2, 5, 3, 4};
}  // namespace

// Without a host StoreRoot() is empty, so no versions are listed, and Browse, CREATE and CANCEL
// stop at their mParent checks.
FAddToSW::FAddToSW() {
    Build();
}

FAddToSW::FAddToSW(ScreenHost* parent) : mParent(parent) {
    Build();
}

void FAddToSW::Build() {
    setObjectName("FAddToSW");
    setWindowTitle("RX-9 Sign Portable Test Equipment - Add Software to be Downloaded Screen -");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(30, 20, 30, 20);
    outer->setSpacing(8);
    Label1 = softscreen::MakeLabel(this, "Label1", "ADD TO AVAILABLE SOFTWARE", true);
    outer->addWidget(Label1);
    outer->addSpacing(10);

    Label6 = softscreen::MakeLabel(this, "Label6", "Target Equipment");
    outer->addWidget(Label6);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    auto* kinds = new QHBoxLayout(GroupBox1);
    auto radio = [this](const char* name, const char* text) {
        auto* button = new QRadioButton(text, GroupBox1);
        button->setObjectName(name);
        // Only the button being turned on reacts, so a change of kind runs SelectItemChanged once.
        // It clears the folder and version, which belonged to the previous kind.
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) SelectItemChanged(true);
        });
        return button;
    };
    rdo_App = radio("rdo_App", "Application");
    rdo_IIS = radio("rdo_IIS", "IIS Data");
    rdo_SDS = radio("rdo_SDS", "SDS Data");
    rdo_EDS = radio("rdo_EDS", "EDS Data");
    // Boot sets are not added from here.
    rdo_Boot = radio("rdo_Boot", "Boot");
    // Hidden and disabled, so the operator can never make GetCheck() return the boot value.
    rdo_Boot->setVisible(false);
    rdo_Boot->setEnabled(false);
    for (QRadioButton* b : {rdo_App, rdo_IIS, rdo_SDS, rdo_EDS, rdo_Boot})
        kinds->addWidget(b);
    kinds->addStretch(1);
    outer->addWidget(GroupBox1);
    outer->addSpacing(8);

    label2 = softscreen::MakeLabel(this, "label2", "Select Add to Available Software");
    outer->addWidget(label2);
    auto* source = new QHBoxLayout;
    textBox1 = new QLineEdit(this);
    textBox1->setObjectName("textBox1");
    textBox1->setReadOnly(true);
    btnOpen = new QPushButton("Browse", this);
    btnOpen->setObjectName("btnOpen");
    btnOpen->setMinimumWidth(110);
    source->addWidget(textBox1, 1);
    source->addWidget(btnOpen);
    outer->addLayout(source);
    outer->addSpacing(8);

    label3 = softscreen::MakeLabel(this, "label3", "Software Version Infomation");
    outer->addWidget(label3);
    textBox2 = new QLineEdit(this);
    textBox2->setObjectName("textBox2");
    // The download screen reads a version back out of a 6-character column.
    textBox2->setMaxLength(kMaxVersionLen);
    textBox2->setMaximumWidth(200);
    textBox2->setEnabled(false);
    outer->addWidget(textBox2);
    outer->addSpacing(8);

    label5 = softscreen::MakeLabel(this, "label5", "Existing Software Version Infomation List");
    outer->addWidget(label5);
    listBox1 = new QListWidget(this);
    listBox1->setObjectName("listBox1");
    listBox1->setSelectionMode(QAbstractItemView::NoSelection);
    listBox1->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(listBox1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    button1 = new QPushButton("CREATE", this);
    button1->setObjectName("button1");
    button1->setEnabled(false);
    button2 = new QPushButton("CANCEL", this);
    button2->setObjectName("button2");
    for (QPushButton* b : {button1, button2}) {
        b->setMinimumSize(140, 36);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpen_Click(); });
    connect(button1, &QPushButton::clicked, this, [this] { button1_Click(); });
    connect(button2, &QPushButton::clicked, this, [this] { button2_Click(); });
    // CREATE is usable only while a version is typed, and the version field is enabled only after
    // Browse parsed a set.
    connect(textBox2, &QLineEdit::textChanged, this,
            [this](const QString& text) { button1->setEnabled(!text.isEmpty()); });
    // Checking this button emits toggled, so the list of application versions is already filled
    // during construction.
    rdo_App->setChecked(true);
}

std::string FAddToSW::StoreRoot() const {
    // The configured store folder passed through platform::ExpandHome; an empty result makes
    // activation and listing skip the store.
    return mParent ? platform::ExpandHome(mParent->App().stConfig.strOpenFile) : std::string();
}

int FAddToSW::GetCheck() const {
    if (rdo_App->isChecked()) return kCheckApp;
    if (rdo_Boot->isChecked()) return kCheckBoot;
    if (rdo_EDS->isChecked()) return kCheckEds;
    if (rdo_IIS->isChecked()) return kCheckIis;
    if (rdo_SDS->isChecked()) return kCheckSds;
    return kCheckNone;
}

int FAddToSW::ChosenFilePtn() const {
    const int check = GetCheck();
    // Guards the table: kCheckNone (9) lies outside 0..4 and yields kind 0.
    return check >= 0 && check <= kCheckSds ? kFilePtnOfCheck[check] : 0;
}

void FAddToSW::GetFileNames(QStringList& aryFileList) const {
    // When zSoftKind gives no kind the list stays as it was. Names are appended, so entries the
    // caller put in earlier remain.
    if (const tSOFT_KIND* kind = zSoftKind(ChosenFilePtn()))
        for (int i = 0; i < kind->fileCount; ++i)
            aryFileList.append(QString::fromLatin1(kind->files[i]));
}

void FAddToSW::EnableControls(int32_t connect) {
    FChildBaseForm::EnableControls(connect);
    // Only a nonzero connect runs the activation work.
    if (connect) FAddToSW_Activated();
}

void FAddToSW::FAddToSW_Activated() {
    const std::string root = StoreRoot();
    // These are the kinds of the four visible buttons. create_directory makes no parent folders,
    // and an error such as an already existing folder is kept in ec and ignored.
    if (!root.empty())
        for (int kind : {1, 5, 3, 4}) {
            // The store root itself and the boot folder are not made here.
            std::error_code ec;
            fs::create_directory(zStoreKindFolder(root, kind), ec);
        }
    SelectItemChanged(true);
}

void FAddToSW::SelectItemChanged(bool bClear) {
    if (bClear) {
        textBox1->clear();
        textBox2->clear();
        textBox2->setEnabled(false);
    }
    listBox1->clear();
    const std::string root = StoreRoot();
    // mSwFolder is set before the check, so it follows the chosen kind even when nothing is
    // listed.
    mSwFolder = zStoreKindFolder(root, ChosenFilePtn());
    if (root.empty() || mSwFolder.empty()) return;
    for (const std::string& version : zListStoreVersions(root, ChosenFilePtn()))
        listBox1->addItem(QString::fromStdString(version));
}

void FAddToSW::EnableControls(bool flag) {
    btnOpen->setEnabled(flag);
    button2->setEnabled(flag);
    listBox1->setEnabled(flag);
    GroupBox1->setEnabled(flag);
    if (flag)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

void FAddToSW::ForgetSet() {
    textBox1->clear();
    textBox2->clear();
    textBox2->setEnabled(false);
}

// The folder dialog comes first and the kind is read after it. A folder must pass the file check
// and then the CRC parse before the version field opens; otherwise both fields are cleared, so
// CREATE stays off.
void FAddToSW::btnOpen_Click() {
    QString folder;
    zFolderDlg(folder, this);
    const int FilePtn = ChosenFilePtn();
    if (folder.isEmpty() || !mParent) return;
    // Another screen is reading a set into the image this one would use.
    if (zSoftParseRunning()) {
        platform::ui::MessageBox(this, MsgKind::Error, kParseBusyMsg);
        return;
    }
    EnableControls(false);
    CPTEApp& app = mParent->App();
    const std::string name = folder.toStdString();
    // The check has shown its warning for a missing file.
    if (zDownloadFileCheck(app.stCrcInfo, name, 0, FilePtn)) {
        textBox1->setText(folder);
        // The shared busy flag is 1 only for the length of the parse and goes back to 0 whatever
        // the result.
        app.iCrcBusy = 1;
        const int parsed = zCheckCRC(app.stCrcInfo, app.iCrcBusy, FilePtn);
        app.iCrcBusy = 0;
        if (parsed) {
            textBox2->setEnabled(true);
        } else {
            ForgetSet();
            platform::ui::MessageBox(this, MsgKind::Error, kSetUnusableMsg);
            platform::TraceLog::Write(">> zCheckCRC Error");
        }
    } else {
        ForgetSet();
        platform::ui::MessageBox(this, MsgKind::Error, kSetUnusableMsg);
    }
    // Controls come back on every path after the EnableControls(false) above.
    EnableControls(true);
}

void FAddToSW::button1_Click() {
    // textBox1 holds only a folder that passed Browse's check, and textBox2 only a version typed
    // after it.
    if (textBox1->text().isEmpty() || textBox2->text().isEmpty() || !mParent) return;
    if (zSoftParseRunning()) {
        platform::ui::MessageBox(this, MsgKind::Error, kParseBusyMsg);
        return;
    }
    const int FilePtn = ChosenFilePtn();
    CPTEApp& app = mParent->App();
    // The set may have changed on its medium since Browse: a missing file is
    // named whatever the kind.
    if (!zDownloadFileCheck(app.stCrcInfo, textBox1->text().toStdString(), 0, FilePtn)) return;
    const std::string version = textBox2->text().toStdString();
    // An empty text means the version is acceptable; otherwise the text is the reason, which is
    // put into the message.
    if (const std::string why = zCheckVersionName(version); !why.empty()) {
        platform::ui::MessageBox(
            this, MsgKind::Error,
            QString::fromStdString("The software cannot be added: " + why + "."));
        return;
    }
    const std::string root = StoreRoot();
    // An existing version is replaced only when the operator answers yes; any other answer ends
    // the click with nothing changed.
    if (zStoreVersionExists(root, FilePtn, version) &&
        platform::ui::MessageBox(this, MsgKind::Confirm, kOverwriteQuestion) != platform::MSG_YES)
        return;
    // zAddSoftware gets the shared CRC info as filled by the Browse parse, and returns an empty
    // text on success or an error text.
    if (const std::string error = zAddSoftware(app.stCrcInfo, root, FilePtn, version);
        !error.empty()) {
        // The list is reloaded on failure too. false keeps the folder and version in their fields,
        // so CREATE can be pressed again.
        SelectItemChanged(false);
        platform::ui::MessageBox(
            this, MsgKind::Error,
            QString::fromStdString("The software could not be added: " + error));
        return;
    }
    SelectItemChanged(false);
    platform::ui::MessageBox(this, MsgKind::Information, kSoftAddedMsg);
}

void FAddToSW::button2_Click() {
    if (!mParent) return;
    // CANCEL switches the host back to the OtherAdmin child and passes 255 on to
    // ChangeAdminMainte.
    mParent->ActivateChild(Child::OtherAdmin);
    mParent->ChangeAdminMainte(255);
}

void FAddToSW::OnVisibleChanged(bool visible) {
    EnableTimer(visible);
}

void FAddToSW::EnableTimer(bool shown) {
    // Only hiding is reported, as ChildScrEND(1); showing the screen does nothing here.
    if (!shown && mParent) mParent->ChildScrEND(1);
}

}  // namespace ZOZ
