/*
 * Shows a modal progress window with an animated clip and an ABORT button. ClipView loads an AVI
 * clip into images, keys out its background colour and steps through the frames on a timer,
 * looping back to a chosen first frame. FAnimation lays out the labels, takes its texts and clip
 * from the pattern and starts playback on first show. Before ending with ResultAbort it asks for
 * confirmation, and mEnded, set in done, keeps a late answer from replacing a result already
 * given.
 */
#include "FAnimation.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/Paths.h"
#include "platform/ui/Dialogs.h"
#include "screens/AviClip.h"

namespace ZOZ {

ClipView::ClipView(QWidget* parent) : QWidget(parent), mTimer(new QTimer(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Each tick advances and wraps to mFirst rather than 0. With five frames and a first of 1, the
    // loop runs 1, 2, 3, 4, 1.
    QObject::connect(mTimer, &QTimer::timeout, this, [this] {
        if (mFrames.empty()) return;
        ++mCurrent;
        if (mCurrent >= int(mFrames.size()) || mCurrent < mFirst) mCurrent = mFirst;
        update();
    });
}

bool ClipView::Open(const QString& path) {
    // Clearing first means a failed load leaves the view empty instead of showing the old clip.
    Close();
    std::optional<AviClip> clip = AviClip::Load(path.toStdString());
    if (!clip) return false;
    // Like the platform's transparent animation: the first frame's top-left
    // colour is the background and lets the window show through.
    const uint32_t key = clip->frames.front().front();
    for (auto& pixels : clip->frames) {
        for (uint32_t& px : pixels)
            if (px == key) px = 0;
        QImage image(reinterpret_cast<const uchar*>(pixels.data()), clip->width, clip->height,
                     clip->width * 4, QImage::Format_ARGB32);
        // The QImage only wraps the vector's memory; the copy gives it its own pixels.
        mFrames.push_back(image.copy());  // the pixels go with the clip
    }
    // A clip without a usable rate plays at ten frames a second.
    uint32_t us = clip->microSecPerFrame;
    // For example, 66666 microseconds becomes 66 ms, while 5000 or 0 falls back to 100.
    mIntervalMs = (us >= 10000 && us <= 2000000) ? int(us / 1000) : 100;
    return true;
}

void ClipView::Close() {
    mTimer->stop();
    mFrames.clear();
    mCurrent = -1;
    update();
}

void ClipView::Play(int first) {
    if (mFrames.empty()) return;
    // A first frame out of range falls back to 0, so a one-frame clip played from 1 still shows
    // frame 0.
    mFirst = (first >= 0 && first < int(mFrames.size())) ? first : 0;
    mCurrent = mFirst;
    mTimer->start(mIntervalMs);
    update();
}

bool ClipView::IsPlaying() const {
    return mTimer->isActive();
}

void ClipView::paintEvent(QPaintEvent*) {
    // Nothing is drawn after Close, which sets mCurrent to -1.
    if (mCurrent < 0 || mCurrent >= int(mFrames.size())) return;
    QPainter painter(this);
    const QImage& frame = mFrames[mCurrent];
    // A frame larger than the view gets a negative offset, so it is drawn centred and cut at the
    // view's edges.
    painter.drawImage(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2),
                      frame);
}

FAnimation::FAnimation(AnimationPattern ap, QWidget* owner) : QDialog(owner) {
    setObjectName("FAnimation");
    setWindowTitle("FAnimation");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(320, 150);

    lblMessage = new QLabel("Message", this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setGeometry(20, 66, 160, 22);
    lblItemNum = new QLabel("0", this);
    lblItemNum->setObjectName("lblItemNum");
    lblItemNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblItemNum->setGeometry(180, 66, 60, 22);
    lblItems = new QLabel("items", this);
    lblItems->setObjectName("lblItems");
    lblItems->setGeometry(246, 66, 60, 22);
    btnCancel = new QPushButton("ABORT", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry((width() - 100) / 2, 104, 100, 30);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });

    hAnim = new ClipView(this);
    hAnim->setObjectName("hAnim");
    // Left without size until the pattern gives it a place.
    hAnim->setGeometry(0, 0, 0, 0);

    SetAnimationPattern(ap);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void FAnimation::done(int result) {
    // Records that the dialog has a result, whoever ended it.
    mEnded = true;
    QDialog::done(result);
}

FAnimation::~FAnimation() {
    // Stops the timer and releases the frames.
    hAnim->Close();
}

void FAnimation::SetAnimationPattern(AnimationPattern ap) {
    pattern = ap;
    switch (ap) {
        case AnimationPattern::Download: {
            setWindowTitle("Download");
            lblMessage->setText("Downloading...");
            lblItems->setVisible(true);
            lblItems->setEnabled(true);
            lblItemNum->setVisible(true);
            lblItemNum->setEnabled(true);
            abortMessage = "Abort download?";
            hAnim->setGeometry(width() / 2 - 130, 18, 260, 40);
            // A missing clip only means no animation.
            auto clip = platform::FindFileNoCase(platform::ProgramFolder(), "Filecopy.avi");
            if (clip) hAnim->Open(QString::fromStdString(*clip));
            break;
        }
    }
}

void FAnimation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Playback starts only on the first show, from frame 1.
    if (mLoaded) return;
    mLoaded = true;
    hAnim->Play(1);
}

void FAnimation::btnCancel_Click() {
    // Events keep being handled while the confirmation is open, so the owner can call done before
    // the answer arrives.
    const bool yes = platform::ui::MessageBox(this, platform::MsgKind::Confirm, abortMessage) ==
                     platform::MSG_YES;
    // The owner may have ended the wait while the question was open; its
    // result stands.
    if (yes && !mEnded) done(ResultAbort);
}

}  // namespace ZOZ
