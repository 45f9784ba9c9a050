#pragma once

// The modal download window: a looping clip, the count of items received so
// far and an ABORT button that asks first.

#include <QDialog>
#include <QImage>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace ZOZ {

enum class AnimationPattern { Download = 0 };

// Plays the frames of a clip in a loop; shows nothing without a clip.
class ClipView : public QWidget {
public:
    explicit ClipView(QWidget* parent);
    // Opens the clip; false (and an empty view) when it is missing or unreadable.
    bool Open(const QString& path);
    void Close();
    // Plays frame `first` to the last, repeating without end.
    void Play(int first);
    int FrameCount() const { return int(mFrames.size()); }
    int CurrentFrame() const { return mCurrent; }
    bool IsPlaying() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QImage> mFrames;
    QTimer* mTimer = nullptr;
    int mFirst = 0;
    int mCurrent = -1;
    int mIntervalMs = 100;
};

class FAnimation : public QDialog {
public:
    // Dialog results the owner sees.
    enum Result { ResultOK = 1, ResultAbort = 3 };

    explicit FAnimation(AnimationPattern ap, QWidget* owner = nullptr);
    ~FAnimation() override;

    void SetAnimationPattern(AnimationPattern ap);

    AnimationPattern pattern = AnimationPattern::Download;
    QString abortMessage;

    QLabel* lblMessage = nullptr;
    QLabel* lblItemNum = nullptr;
    QLabel* lblItems = nullptr;
    QPushButton* btnCancel = nullptr;
    ClipView* hAnim = nullptr;

    void btnCancel_Click();

    // No control box: Escape does not end the wait, only ABORT or the owner.
    void reject() override {}
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool mLoaded = false;
    bool mEnded = false;  // a result has been given
};

}  // namespace ZOZ
