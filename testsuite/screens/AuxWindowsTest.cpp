// The download animation window, the clip it plays, the folder chooser and
// the screen base.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/Paths.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/AviClip.h"
#include "screens/FAnimation.h"
#include "screens/FChildBaseForm.h"

using namespace ZOZ;
using platform::ui::ScriptedDialogs;

namespace {

// Builds a 4-frame, 7 by 3 clip. Each frame holds 21 pixels with the frame number in bits 16 to 23
// and nine times the pixel index in the low bits, so every pixel of every frame differs.
AviClip SmallClip() {
    AviClip clip;
    clip.width = 7;  // odd: rows need padding
    clip.height = 3;
    // 50000 microseconds per frame is 20 frames a second.
    clip.microSecPerFrame = 50000;
    for (uint32_t f = 0; f < 4; ++f) {
        std::vector<uint32_t> pixels;
        for (uint32_t i = 0; i < 21; ++i)
            pixels.push_back(0xFF000000u | (f << 16) | (i * 9));
        clip.frames.push_back(pixels);
    }
    return clip;
}

TEST(AviClipTest, WrittenClipReadsBackPixelForPixel) {
    AviClip clip = SmallClip();
    std::string error;
    // Serialize and Parse must round-trip; error is filled only on failure and is printed with the
    // failed assertion.
    std::optional<AviClip> back = AviClip::Parse(clip.Serialize(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 7);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->microSecPerFrame, 50000u);
    EXPECT_EQ(back->frames, clip.frames);
}

TEST(AviClipTest, DamagedFilesAreRefusedWithoutHarm) {
    std::vector<uint8_t> good = SmallClip().Serialize();
    // Every cut of the file either fails cleanly or still holds whole frames.
    for (size_t len = 0; len < good.size(); len += 3) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(len));
        std::optional<AviClip> clip = AviClip::Parse(cut);
        if (clip) {
            // A truncated file that still parses must keep at least one frame, and only whole
            // 21-pixel frames.
            EXPECT_GT(clip->frames.size(), 0u);
            for (const auto& f : clip->frames)
                EXPECT_EQ(f.size(), 21u);
        }
    }
    std::vector<uint8_t> huge = good;
    huge[0x40] = 0xFF;  // somewhere in the headers: a wild size or field
    huge[0x41] = 0xFF;
    // The result is not checked: the call only has to return.
    AviClip::Parse(huge);
    std::string error;
    // 100 bytes of 0x41 are rejected with this exact error text.
    EXPECT_FALSE(AviClip::Parse(std::vector<uint8_t>(100, 0x41), &error));
    EXPECT_EQ(error, "not an AVI file");
    EXPECT_FALSE(AviClip::Load("/nonexistent/Filecopy.avi", &error));
}

TEST(AviClipTest, TheShippedClipIsALoopOfTheAnimationSize) {
    // Depends on Filecopy.avi sitting beside the test executable, found in any letter case.
    auto path = platform::FindFileNoCase(platform::ProgramFolder(), "Filecopy.avi");
    ASSERT_TRUE(path);
    std::string error;
    std::optional<AviClip> clip = AviClip::Load(*path, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->width, 260);
    EXPECT_EQ(clip->height, 40);
    EXPECT_GT(clip->frames.size(), 2u);
    // Frames 1 and 2 differing shows the clip animates rather than repeating one picture.
    EXPECT_NE(clip->frames[1], clip->frames[2]) << "the frames move";
}

TEST(FAnimationTest, DownloadPatternSetsTheWindowUpAndPlaysTheClip) {
    FAnimation window(AnimationPattern::Download);
    EXPECT_EQ(window.windowTitle(), "Download");
    EXPECT_EQ(window.lblMessage->text(), "Downloading...");
    EXPECT_EQ(window.lblItemNum->text(), "0");
    EXPECT_EQ(window.lblItems->text(), "items");
    EXPECT_EQ(window.btnCancel->text(), "ABORT");
    EXPECT_EQ(window.abortMessage, "Abort download?");
    // The 260 by 40 animation is centred across the window: x is half the window width minus 130,
    // and y is 18.
    EXPECT_EQ(window.hAnim->geometry(), QRect(window.width() / 2 - 130, 18, 260, 40));
    EXPECT_GT(window.hAnim->FrameCount(), 2);
    window.show();
    // Playing begins only once the window is shown.
    EXPECT_TRUE(window.hAnim->IsPlaying());
    EXPECT_EQ(window.hAnim->CurrentFrame(), 1) << "playing starts at frame 1";
}

TEST(FAnimationTest, AbortAsksAndOnlyYesEndsTheWaitWithAbort) {
    ScriptedDialogs dialogs;
    // Confirm answers are used in order: the first press gets No, the second Yes.
    dialogs.AnswerConfirm(platform::MSG_NO);
    dialogs.AnswerConfirm(platform::MSG_YES);
    FAnimation window(AnimationPattern::Download);
    int presses = 0;
    std::function<void()> press = [&] {
        ++presses;
        window.btnCancel->click();
        // Re-queues itself through the event loop so each click happens while exec() runs. It
        // stops after the second press or once the window has closed.
        if (window.isVisible() && presses < 2) QTimer::singleShot(0, press);
    };
    QTimer::singleShot(0, press);
    int result = window.exec();
    EXPECT_EQ(result, FAnimation::ResultAbort);
    EXPECT_EQ(presses, 2) << "No left the window open";
    std::vector<QString> boxes = dialogs.MessageTexts();
    ASSERT_EQ(boxes.size(), 2u);
    // MessageTexts prefixes each text with its box kind.
    EXPECT_EQ(boxes[0], "Confirm: Abort download?");
}

TEST(FAnimationTest, OwnerEndsTheWaitWithOkAndEscapeDoesNothing) {
    FAnimation window(AnimationPattern::Download);
    QTimer::singleShot(0, [&] {
        window.reject();  // Escape: no control box, nothing happens
        window.lblItemNum->setText("14");
        // The label update shows the window stays usable until the owner's done() ends the wait.
        if (window.isVisible()) window.done(FAnimation::ResultOK);
    });
    EXPECT_EQ(window.exec(), FAnimation::ResultOK);
}

// The question is open while the transfer completes: the owner closes the
// window with OK inside the question's wait, then the operator says Yes.
class OwnerClosesWhileAsking : public platform::ui::DialogBackend {
public:
    // Installs itself as the dialog backend for its lifetime and puts the previous one back on
    // destruction, so instances must be destroyed in reverse order of creation.
    explicit OwnerClosesWhileAsking(FAnimation& window) : mWindow(window) {
        mPrevious = platform::ui::SetDialogBackend(this);
    }
    ~OwnerClosesWhileAsking() override { platform::ui::SetDialogBackend(mPrevious); }
    // Each question closes the window with OK from inside the question's wait, then answers Yes.
    int Message(QWidget*, platform::MsgKind, const QString&) override {
        ++asked;
        mWindow.done(FAnimation::ResultOK);
        return platform::MSG_YES;
    }
    // The other dialog kinds answer with an empty string, as a cancel would.
    QString OpenFile(QWidget*, const platform::ui::FileDialogRequest&) override { return {}; }
    QString SaveFile(QWidget*, const platform::ui::FileDialogRequest&) override { return {}; }
    QString Folder(QWidget*, const QString&, const QString&) override { return {}; }
    int asked = 0;

private:
    FAnimation& mWindow;
    platform::ui::DialogBackend* mPrevious = nullptr;
};

TEST(FAnimationTest, ALateYesDoesNotTurnTheOwnersOkIntoAbort) {
    FAnimation window(AnimationPattern::Download);
    OwnerClosesWhileAsking dialogs(window);
    QTimer::singleShot(0, [&] { window.btnCancel->click(); });
    EXPECT_EQ(window.exec(), FAnimation::ResultOK);
    EXPECT_EQ(dialogs.asked, 1);
    // result() shows the Yes that came after done(OK) left the outcome as OK.
    EXPECT_EQ(window.result(), FAnimation::ResultOK);
}

TEST(FAnimationTest, MissingOrBrokenClipShowsNoAnimation) {
    // A view with no parent that is never shown; only its loading and playing are checked.
    ClipView view(nullptr);
    EXPECT_FALSE(view.Open("/nonexistent/FILECOPY.AVI"));
    std::filesystem::path broken = std::filesystem::temp_directory_path() / "zoz-broken.avi";
    // A RIFF header followed by junk, which must fail to open.
    std::ofstream(broken) << "RIFF\x10\x00\x00\x00"
                          << "AVI garbage";
    EXPECT_FALSE(view.Open(QString::fromStdString(broken.string())));
    std::filesystem::remove(broken);
    // Play on a view with nothing loaded stays idle with zero frames.
    view.Play(1);
    EXPECT_EQ(view.FrameCount(), 0);
    EXPECT_FALSE(view.IsPlaying());
}

TEST(FolderDialogTest, TitleStartAndResults) {
    ScriptedDialogs dialogs;
    QString out = "stale";
    // With no queued answer the folder dialog counts as cancelled: both the return value and out
    // become empty, replacing the stale value.
    EXPECT_EQ(zFolderDlg(out, nullptr), "") << "cancel";
    EXPECT_EQ(out, "");
    std::vector<ScriptedDialogs::Shown> shown = dialogs.Recorded();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, ScriptedDialogs::Shown::Folder);
    EXPECT_EQ(shown[0].caption, "Please select a folder.");
    // The dialog starts at the root folder.
    EXPECT_EQ(shown[0].text, "/");

    QString folder = QDir::tempPath();
    dialogs.QueueFolder(folder);
    EXPECT_EQ(zFolderDlg(out, nullptr), folder);
    EXPECT_EQ(out, folder);

    // Something that is not a folder is no choice.
    std::filesystem::path file = std::filesystem::temp_directory_path() / "zoz-not-a-folder";
    std::ofstream(file) << "x";
    dialogs.QueueFolder(QString::fromStdString(file.string()));
    // A regular file picked as the folder is refused like a cancel.
    EXPECT_EQ(zFolderDlg(out, nullptr), "");
    std::filesystem::remove(file);
}

TEST(ChildBaseFormTest, EnableControlsLeavesDeliberatelyDisabledControlsAlone) {
    FChildBaseForm form;
    // Buttons parented to the form are the controls EnableControls walks; the form owns and
    // deletes them.
    auto* usable = new QPushButton("EXECUTE", &form);
    auto* off = new QPushButton("SAVE", &form);
    off->setEnabled(false);
    // 0 disables and 1 enables, but a control that was disabled before stays disabled when the
    // form is enabled again.
    form.EnableControls(0);
    EXPECT_FALSE(usable->isEnabled());
    form.EnableControls(1);
    EXPECT_TRUE(usable->isEnabled());
    EXPECT_FALSE(off->isEnabled());
}

}  // namespace
