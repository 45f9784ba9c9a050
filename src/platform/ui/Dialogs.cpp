/*
 * Puts every message box and file or folder dialog behind one replaceable backend. The backend is
 * held in an atomic pointer that starts at the Qt implementation and that SetDialogBackend swaps.
 * Each public entry reads the backend once, then hands the call to OnUi. OnUi runs it directly on
 * the user-interface thread or, from any other thread, queues it there and blocks until the answer
 * comes back. ShowQtMessageBox maps a message kind to icon, buttons and caption, and turns the
 * box's answer into MSG_OK, MSG_YES or MSG_NO.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace platform::ui {
namespace {

// Counts as the user-interface thread when no application object exists yet, so early calls run
// inline instead of being posted to an object that is not there.
bool OnUiThread() {
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs `fn` on the user-interface thread and waits for it; a box may only be
// shown there, and link threads report through the same call.
template <typename Fn>
auto OnUi(Fn fn) -> decltype(fn()) {
    // Calling directly here is required: a blocking queued call into the caller's own thread would
    // never return.
    if (OnUiThread()) return fn();
    // The result type must be default-constructible. The lambda fills it by reference, which stays
    // valid because the caller waits until the call has run.
    decltype(fn()) result{};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

class QtDialogs final : public DialogBackend {
public:
    int Message(QWidget* owner, MsgKind kind, const QString& text) override {
        return ShowQtMessageBox(owner, kind, text);
    }

    QString OpenFile(QWidget* owner, const FileDialogRequest& r) override {
        return QFileDialog::getOpenFileName(owner, r.title, r.folder, r.filter);
    }

    QString SaveFile(QWidget* owner, const FileDialogRequest& r) override {
        // A dialog object rather than the static helper, so the default suffix and the proposed
        // name can be set.
        QFileDialog dlg(owner, r.title, r.folder, r.filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        if (!r.defaultSuffix.isEmpty()) dlg.setDefaultSuffix(r.defaultSuffix);
        if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);
        // Cancel and an accept with no selection both give an empty name.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        return dlg.selectedFiles().first();
    }

    QString Folder(QWidget* owner, const QString& title, const QString& start) override {
        // Our own dialog rather than the desktop's, so it can be placed.
        QFileDialog dlg(owner, title, start);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.move(358, 180);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        return dlg.selectedFiles().first();
    }
};

QtDialogs gQt;
std::atomic<DialogBackend*> gBackend{&gQt};

}  // namespace

DialogBackend* SetDialogBackend(DialogBackend* backend) {
    // nullptr restores the Qt backend, and the Qt backend is reported back as nullptr, so passing
    // the returned value back in always reinstates what was there before.
    DialogBackend* old = gBackend.exchange(backend ? backend : &gQt);
    return old == &gQt ? nullptr : old;
}

int ShowQtMessageBox(QWidget* owner, MsgKind kind, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
        case MsgKind::Error:
            icon = QMessageBox::Critical;
            break;
        case MsgKind::Warning:
            icon = QMessageBox::Warning;
            break;
        case MsgKind::Information:
            icon = QMessageBox::Information;
            break;
        case MsgKind::Confirm:
            icon = QMessageBox::Question;
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
    }
    QMessageBox box(icon, QString::fromLatin1(MsgCaption(kind)), text, buttons, owner);
    // Confirmations default to No, so pressing Enter does not agree.
    if (kind == MsgKind::Confirm) box.setDefaultButton(QMessageBox::No);
    int answer = box.exec();
    // Every other kind reports MSG_OK, whatever closed the box.
    if (kind != MsgKind::Confirm) return MSG_OK;
    return answer == QMessageBox::Yes ? MSG_YES : MSG_NO;
}

int MessageBox(QWidget* owner, MsgKind kind, const QString& text) {
    // The backend is read once, before the hop to the UI thread, so the call goes to whichever
    // backend was installed when it was made.
    DialogBackend* backend = gBackend.load();
    // A widget may only be touched on its own thread: from elsewhere the box
    // has no owner.
    if (!OnUiThread()) owner = nullptr;
    return OnUi([&] { return backend->Message(owner, kind, text); });
}

QString GetOpenFileName(QWidget* owner, const FileDialogRequest& request) {
    DialogBackend* backend = gBackend.load();
    return OnUi([&] { return backend->OpenFile(owner, request); });
}

QString GetSaveFileName(QWidget* owner, const FileDialogRequest& request) {
    DialogBackend* backend = gBackend.load();
    return OnUi([&] { return backend->SaveFile(owner, request); });
}

void InstallMessageHandler() {
    // Code that only knows the platform handler gets an ownerless box and its answer, from
    // whatever thread it runs on.
    SetMessageHandler([](MsgKind kind, const std::string& text) {
        return MessageBox(nullptr, kind, QString::fromStdString(text));
    });
}

}  // namespace platform::ui

QString zFolderDlg(QString& out, QWidget* hWnd) {
    using namespace platform::ui;
    // gBackend is reachable here through the using-directive, since it sits in this file's unnamed
    // namespace inside platform::ui.
    DialogBackend* backend = gBackend.load();
    // Test doubles pass through the same check below: a queued path that is not an existing folder
    // reaches the caller as an empty text, just like a cancel.
    QString chosen = OnUi([&] {
        return backend->Folder(hWnd, QString::fromLatin1(kFolderDlgTitle),
                               QString::fromLatin1(kFolderDlgStart));
    });
    // Only a real folder counts as a choice.
    if (!chosen.isEmpty() && !QFileInfo(chosen).isDir()) chosen.clear();
    out = chosen;
    return chosen;
}
