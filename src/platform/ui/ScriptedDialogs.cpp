/*
 * Provides a test double for the dialog backend that installs itself on construction and restores
 * the earlier backend on destruction, so instances must end in reverse order of creation. Each
 * dialog call records what would have been shown and pops the next queued answer. Confirmations
 * fall back to a settable default; file and folder dialogs fall back to an empty text, meaning
 * cancel. One mutex guards the record and all queues.
 */
#include "ScriptedDialogs.h"

namespace platform::ui {

ScriptedDialogs::ScriptedDialogs() {
    // mPrevious is nullptr when the Qt backend was active, and SetDialogBackend turns that back
    // into the Qt one.
    mPrevious = SetDialogBackend(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    SetDialogBackend(mPrevious);
}

void ScriptedDialogs::AnswerConfirm(int answer) {
    std::lock_guard lk(mMutex);
    mConfirms.push_back(answer);
}

void ScriptedDialogs::SetConfirmDefault(int answer) {
    std::lock_guard lk(mMutex);
    mConfirmDefault = answer;
}

void ScriptedDialogs::QueueFile(const QString& path) {
    std::lock_guard lk(mMutex);
    mFiles.push_back(path);
}

void ScriptedDialogs::QueueFolder(const QString& path) {
    std::lock_guard lk(mMutex);
    mFolders.push_back(path);
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::Recorded() const {
    std::lock_guard lk(mMutex);
    return mShown;
}

std::vector<QString> ScriptedDialogs::MessageTexts() const {
    std::lock_guard lk(mMutex);
    std::vector<QString> texts;
    for (const Shown& s : mShown)
        if (s.type == Shown::Message) texts.push_back(s.caption + ": " + s.text);
    return texts;
}

size_t ScriptedDialogs::Count() const {
    std::lock_guard lk(mMutex);
    return mShown.size();
}

void ScriptedDialogs::Clear() {
    std::lock_guard lk(mMutex);
    // Only the record is emptied; queued answers and the confirmation default stay.
    mShown.clear();
}

int ScriptedDialogs::Message(QWidget*, MsgKind kind, const QString& text) {
    std::lock_guard lk(mMutex);
    mShown.push_back({Shown::Message, kind, QString::fromLatin1(MsgCaption(kind)), text});
    if (kind != MsgKind::Confirm) return MSG_OK;
    if (mConfirms.empty()) return mConfirmDefault;
    int answer = mConfirms.front();
    mConfirms.pop_front();
    return answer;
}

// Runs with mMutex already held by OpenFile or SaveFile, and both dialogs draw from this one
// queue.
QString ScriptedDialogs::NextFile() {
    if (mFiles.empty()) return {};
    QString path = mFiles.front();
    mFiles.pop_front();
    return path;
}

QString ScriptedDialogs::OpenFile(QWidget*, const FileDialogRequest& request) {
    std::lock_guard lk(mMutex);
    // For file dialogs the record's text holds the starting folder, and its kind is only a
    // placeholder.
    mShown.push_back({Shown::OpenFile, MsgKind::Information, request.title, request.folder});
    return NextFile();
}

QString ScriptedDialogs::SaveFile(QWidget*, const FileDialogRequest& request) {
    std::lock_guard lk(mMutex);
    mShown.push_back({Shown::SaveFile, MsgKind::Information, request.title, request.folder});
    return NextFile();
}

QString ScriptedDialogs::Folder(QWidget*, const QString& title, const QString& start) {
    std::lock_guard lk(mMutex);
    mShown.push_back({Shown::Folder, MsgKind::Information, title, start});
    if (mFolders.empty()) return {};
    QString path = mFolders.front();
    mFolders.pop_front();
    return path;
}

}  // namespace platform::ui
