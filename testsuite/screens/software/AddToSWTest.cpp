// Adding software to the store: each kind, overwriting with Yes and No, sets
// that cannot be used, version names, failed copies, and a set added over
// itself.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "SoftScreenTest.h"
#include "screens/software/FAddToSW.h"

namespace {

using namespace ZOZ;
using namespace softscreentest;

// These texts are compared verbatim with the message boxes the dialogs record.
constexpr const char* kUnusable = "Error: This file cannot be used for SW DOWNLOAD.";
constexpr const char* kAdded = "Information: Selected software is added a predefined folder.";
constexpr const char* kOverwrite =
    "Confirm: The software of that version already exists in this PC. Is the existing software "
    "overwritten by the selected software?";

// Reads the whole file in binary mode. A missing file yields an empty string, because the failed
// stream reads as end.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AddToSWTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        screen = std::make_unique<FAddToSW>(&host);
        screen->EnableControls(1);  // the window activates it
    }
    void TearDown() override {
        screen.reset();
        ScreenFixture::TearDown();
    }
    // The folder is queued before the click, because the Browse button's folder dialog takes its
    // answer from the queue.
    void Browse(const std::string& folder) {
        dialogs.QueueFolder(QString::fromStdString(folder));
        Find(screen.get(), "btnOpen")->click();
    }
    QLineEdit* Version() { return Find<QLineEdit>(screen.get(), "textBox2"); }
    QAbstractButton* Create() { return Find(screen.get(), "button1"); }
    // Types the version, then presses CREATE; the CREATE button is only enabled once a version is
    // typed.
    void Add(const std::string& version) {
        Version()->setText(QString::fromStdString(version));
        Create()->click();
    }

    std::unique_ptr<FAddToSW> screen;
};

TEST_F(AddToSWTest, EachKindIsCopiedIntoItsStoreFolderAndListed) {
    // FilePtn selects which set WriteSet builds for each kind, and `files` lists what must arrive
    // in the store: two files for the application, one for each data kind.
    const struct {
        const char* radio;
        int FilePtn;
        const char* folder;
        std::vector<const char*> files;
    } cases[] = {
        {"rdo_App", 1, "SIGNAPP", {"qm37app.mot", "ORVA_SN.NRI"}},
        {"rdo_IIS", 3, "SIGNIIS", {"FONT.mot"}},
        {"rdo_SDS", 4, "SIGNSDS", {"SDS.mot"}},
        {"rdo_EDS", 5, "SIGNEDS", {"EDS.mot"}},
    };
    // Activation has made the kind folders, except the boot one.
    for (const char* kind : {"SIGNAPP", "SIGNIIS", "SIGNSDS", "SIGNEDS"})
        EXPECT_TRUE(fs::is_directory(Path(std::string("store/") + kind))) << kind;
    EXPECT_FALSE(fs::exists(Path("store/SIGNBOOT")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        // The recorded boxes are cleared per kind, so each case sees only its own messages.
        dialogs.Clear();
        Find(screen.get(), c.radio)->click();
        const std::string src = WriteSet(std::string("media/") + c.folder, c.FilePtn);
        // The version box stays disabled until a usable folder has been browsed.
        EXPECT_FALSE(Version()->isEnabled());
        Browse(src);
        EXPECT_EQ(Text(screen.get(), "textBox1").toStdString(), src);
        EXPECT_TRUE(Version()->isEnabled());
        EXPECT_FALSE(Create()->isEnabled()) << "no version typed";
        Add("1.05");
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<QString>{kAdded});
        // Each stored file must equal its source byte for byte, under store/<kind>/<version>/.
        for (const char* file : c.files)
            EXPECT_EQ(ReadAll(Path(std::string("store/") + c.folder + "/1.05/" + file)),
                      ReadAll(src + "/" + file))
                << file;
        EXPECT_EQ(Rows(screen.get(), "listBox1"), QStringList{"1.05"});
        // The fields keep their contents for another version.
        EXPECT_EQ(Version()->text(), "1.05");
        // Emptying the version disables CREATE again, even though the path is still filled.
        Version()->clear();
        EXPECT_FALSE(Create()->isEnabled());
    }
}

TEST_F(AddToSWTest, AnExistingVersionIsReplacedOnlyWithYes) {
    Find(screen.get(), "rdo_SDS")->click();
    // Version 2.00 already exists in the store. Its SDS.mot has all write permissions removed, so
    // replacing it must work over a read-only file, and the extra notes.txt shows that the replace
    // leaves other files in the folder alone.
    const std::string old = WriteSet("store/SIGNSDS/2.00", 4, 200, 1);
    Write("store/SIGNSDS/2.00/notes.txt", "kept");
    fs::permissions(old + "/SDS.mot", fs::perms::owner_write | fs::perms::group_write |
                                          fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string oldText = ReadAll(old + "/SDS.mot");
    const std::string src = WriteSet("media/new", 4, 200, 2);
    Browse(src);

    // With No, only the confirmation is shown and the stored file keeps its old contents.
    dialogs.AnswerConfirm(platform::MSG_NO);
    Add("2.00");
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<QString>{kOverwrite});
    EXPECT_EQ(ReadAll(old + "/SDS.mot"), oldText);

    dialogs.Clear();
    dialogs.AnswerConfirm(platform::MSG_YES);
    // The version is still typed from the first attempt, so a plain click retries the same name.
    Create()->click();
    EXPECT_EQ(dialogs.MessageTexts(), (std::vector<QString>{kOverwrite, kAdded}));
    EXPECT_EQ(ReadAll(old + "/SDS.mot"), ReadAll(src + "/SDS.mot"));
    // The file absent from the new set survives the replace.
    EXPECT_EQ(ReadAll(old + "/notes.txt"), "kept");
}

TEST_F(AddToSWTest, ASetAddedOverItselfLosesNothing) {
    Find(screen.get(), "rdo_EDS")->click();
    // Here the source folder is the store's own 1.00 folder, so the copy reads and writes the same
    // files; the contents must survive it unchanged.
    const std::string set = WriteSet("store/SIGNEDS/1.00", 5);
    const std::string text = ReadAll(set + "/EDS.mot");
    ASSERT_FALSE(text.empty());
    Browse(set);
    dialogs.AnswerConfirm(platform::MSG_YES);
    Add("1.00");
    EXPECT_EQ(dialogs.MessageTexts(), (std::vector<QString>{kOverwrite, kAdded}));
    EXPECT_EQ(ReadAll(set + "/EDS.mot"), text);
}

TEST_F(AddToSWTest, SetsThatCannotBeUsedLeaveNothingToAdd) {
    Find(screen.get(), "rdo_App")->click();
    const std::string good = WriteSet("media/good", 1);
    // The application set without its second file; and one whose data lie
    // beyond the image.
    const std::string partial = WriteSet("media/partial", 1);
    // Removing the second file makes the application set incomplete.
    fs::remove(partial + "/ORVA_SN.NRI");
    const std::string wild = Path("media/wild");
    Write("media/wild/qm37app.mot", SRecords('3', 0x00500000, softtest::RandomBytes(32, 5)));
    // The second file holds only an Intel HEX end-of-file record.
    Write("media/wild/ORVA_SN.NRI", ":00000001FF\n");

    const struct {
        const char* name;
        std::string folder;
        std::vector<QString> boxes;
    } cases[] = {
        {"a file is missing", partial,
         {QString::fromStdString("Warning: Could not open [ " + partial + "/ORVA_SN.NRI ] file."),
          kUnusable}},
        {"data beyond the image", wild, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // After an earlier good set with its version typed.
        Browse(good);
        Version()->setText("9.9");
        ASSERT_TRUE(Create()->isEnabled());
        dialogs.Clear();
        Browse(c.folder);
        EXPECT_FALSE(Version()->isEnabled());
        EXPECT_TRUE(Version()->text().isEmpty());
        EXPECT_FALSE(Create()->isEnabled());
        EXPECT_TRUE(Text(screen.get(), "textBox1").isEmpty());
        const std::vector<QString> boxes = dialogs.MessageTexts();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), kUnusable);
        // For the out-of-range set, only the final box is fixed; any earlier boxes are not
        // compared.
        if (!c.boxes.empty()) {
            EXPECT_EQ(boxes, c.boxes);
        }
        // Even a click that reaches the button adds nothing.
        Create()->click();
        // CREATE is clicked even though it is disabled, and no 9.9 folder may appear.
        EXPECT_FALSE(fs::exists(Path("store/SIGNAPP/9.9")));
    }
    // Browse stays usable after an unusable set, so the operator can pick another folder.
    EXPECT_TRUE(Find(screen.get(), "btnOpen")->isEnabled());
}

TEST_F(AddToSWTest, TheRecheckWarnsForEveryKindWhenTheSetHasGone) {
    for (const auto& [radio, FilePtn, file] :
         {std::tuple{"rdo_App", 1, "qm37app.mot"}, std::tuple{"rdo_IIS", 3, "FONT.mot"},
          std::tuple{"rdo_SDS", 4, "SDS.mot"}, std::tuple{"rdo_EDS", 5, "EDS.mot"}}) {
        SCOPED_TRACE(radio);
        Find(screen.get(), radio)->click();
        const std::string src = WriteSet(std::string("media/") + radio, FilePtn);
        Browse(src);
        Version()->setText("1.0");
        // The kind's file is deleted after Browse accepted the set, so only the check made again
        // at CREATE can notice.
        fs::remove(src + "/" + file);
        dialogs.Clear();
        Create()->click();
        // That check gives one warning naming the missing path. No unusable error and no success
        // message follow, and nothing is listed.
        EXPECT_EQ(dialogs.MessageTexts(),
                  std::vector<QString>{QString::fromStdString("Warning: Could not open [ " + src +
                                                              "/" + file + " ] file.")});
        EXPECT_TRUE(Rows(screen.get(), "listBox1").isEmpty());
    }
}

TEST_F(AddToSWTest, VersionNamesAreCheckedAndFailedCopiesReported) {
    Find(screen.get(), "rdo_SDS")->click();
    const std::string src = WriteSet("media/sds", 4);
    Browse(src);
    // The box allows at most six characters, which bounds every name below.
    EXPECT_EQ(Version()->maxLength(), 6);
    // Each name is rejected with one error box: one with a slash, "..", one with a leading space,
    // and the six-character name below.
    for (const char* bad : {"a/b", "..", " 1.0", "\xC3\x84\xC3\x96\xC3\x9C" "123"}) {
        SCOPED_TRACE(bad);
        dialogs.Clear();
        Add(bad);
        ASSERT_EQ(dialogs.Count(), 1u);
        EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("Error: The software cannot be added: "))
            << dialogs.MessageTexts()[0].toStdString();
    }
    EXPECT_TRUE(Rows(screen.get(), "listBox1").isEmpty());
    // Six characters fit the box; the message says why they cannot be a version.
    dialogs.Clear();
    Add("\xC3\x84\xC3\x96\xC3\x9C" "123");
    ASSERT_EQ(dialogs.Count(), 1u);
    EXPECT_TRUE(dialogs.MessageTexts()[0].contains("printable ASCII"))
        << dialogs.MessageTexts()[0].toStdString();
    EXPECT_FALSE(fs::exists(Path("store/SIGNSDS/\xC3\x84\xC3\x96\xC3\x9C" "123")));

    // A folder where the copy must go: the copy fails, and no success follows.
    fs::create_directories(Path("store/SIGNSDS/3.0/SDS.mot/inner"));
    dialogs.Clear();
    dialogs.AnswerConfirm(platform::MSG_YES);
    Add("3.0");
    const std::vector<QString> boxes = dialogs.MessageTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], kOverwrite);
    EXPECT_TRUE(boxes[1].startsWith("Error: The software could not be added: "))
        << boxes[1].toStdString();
}

TEST_F(AddToSWTest, KindChangeEmptiesTheFieldsAndCancelReturnsToTheMenu) {
    // Two IIS versions in the store must appear in the list once IIS is chosen.
    fs::create_directories(Path("store/SIGNIIS/1.1"));
    fs::create_directories(Path("store/SIGNIIS/1.2"));
    Browse(WriteSet("media/app", 1));
    Version()->setText("1.0");
    Find(screen.get(), "rdo_IIS")->click();
    EXPECT_TRUE(Text(screen.get(), "textBox1").isEmpty());
    EXPECT_TRUE(Version()->text().isEmpty());
    EXPECT_FALSE(Version()->isEnabled());
    EXPECT_EQ(Rows(screen.get(), "listBox1"), (QStringList{"1.1", "1.2"}));
    // The check value for IIS is 3, the same number used as its FilePtn in the tests above.
    EXPECT_EQ(screen->GetCheck(), 3);
    EXPECT_EQ(Find<QListWidget>(screen.get(), "listBox1")->selectionMode(),
              QAbstractItemView::NoSelection);

    // CANCEL hands control back to the host: it activates OtherAdmin and sets the location once.
    Find(screen.get(), "button2")->click();
    EXPECT_EQ(host.activated, std::vector<Child>{Child::OtherAdmin});
    EXPECT_EQ(host.locations, std::vector<std::string>{"ChangeAdminMainte"});
}

TEST_F(AddToSWTest, ShowsTheControlsAndTextsOfTheScreen) {
    EXPECT_EQ(screen->windowTitle(),
              "RX-9 Sign Portable Test Equipment - Add Software to be Downloaded Screen -");
    const std::pair<const char*, const char*> texts[] = {
        {"Label1", "ADD TO AVAILABLE SOFTWARE"},
        {"Label6", "Target Equipment"},
        {"label2", "Select Add to Available Software"},
        {"label3", "Software Version Infomation"},
        {"label5", "Existing Software Version Infomation List"}};
    for (const auto& [name, text] : texts)
        EXPECT_EQ(Text(screen.get(), name), text);
    const std::pair<const char*, const char*> buttons[] = {
        {"rdo_App", "Application"}, {"rdo_IIS", "IIS Data"}, {"rdo_SDS", "SDS Data"},
        {"rdo_EDS", "EDS Data"},    {"btnOpen", "Browse"},   {"button1", "CREATE"},
        {"button2", "CANCEL"}};
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(Find(screen.get(), name)->text(), text);
    EXPECT_TRUE(Find(screen.get(), "rdo_App")->isChecked());
    // The boot kind is hidden and disabled here, so Application is the default kind.
    EXPECT_TRUE(Find(screen.get(), "rdo_Boot")->isHidden());
    EXPECT_FALSE(Find(screen.get(), "rdo_Boot")->isEnabled());
    // The path box is read-only, so a path can only come from Browse.
    EXPECT_TRUE(Find<QLineEdit>(screen.get(), "textBox1")->isReadOnly());
}

}  // namespace
