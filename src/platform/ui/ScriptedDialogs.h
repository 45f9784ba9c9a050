#pragma once

// The dialog double for tests: installed for its lifetime, it records every
// box and dialog instead of showing it and hands out scripted answers.

#include <QString>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/Dialogs.h"

namespace platform::ui {

class ScriptedDialogs final : public DialogBackend {
public:
    struct Shown {
        enum Type { Message, OpenFile, SaveFile, Folder } type;
        MsgKind kind;     // Message only
        QString caption;  // the box's caption or the dialog's title
        QString text;     // the box's text, or the dialog's starting folder
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers of coming confirmations (MSG_YES / MSG_NO), in order; without
    // one a confirmation is answered `confirmDefault`.
    void AnswerConfirm(int answer);
    void SetConfirmDefault(int answer);
    // Results of coming file and folder dialogs, in order; empty = cancel.
    void QueueFile(const QString& path);
    void QueueFolder(const QString& path);

    std::vector<Shown> Recorded() const;
    std::vector<QString> MessageTexts() const;  // "Caption: text" of every box
    size_t Count() const;
    void Clear();

    int Message(QWidget* owner, MsgKind kind, const QString& text) override;
    QString OpenFile(QWidget* owner, const FileDialogRequest& request) override;
    QString SaveFile(QWidget* owner, const FileDialogRequest& request) override;
    QString Folder(QWidget* owner, const QString& title, const QString& start) override;

private:
    QString NextFile();

    mutable std::mutex mMutex;
    std::vector<Shown> mShown;
    std::deque<int> mConfirms;
    std::deque<QString> mFiles;
    std::deque<QString> mFolders;
    int mConfirmDefault = MSG_NO;
    DialogBackend* mPrevious = nullptr;
};

}  // namespace platform::ui
