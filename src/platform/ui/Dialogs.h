#pragma once

// The thin dialog layer: message boxes with the four fixed captions, file
// dialogs and the folder chooser. Every dialog of the program goes through
// here so that tests can put a scripted double in place of the real boxes.

#include <QString>

#include "platform/Message.h"

class QWidget;

namespace platform::ui {

struct FileDialogRequest {
    QString title;
    QString folder;    // starting folder
    QString fileName;  // proposed name (save dialog)
    QString filter;    // "Text files (*.txt)"
    QString defaultSuffix;
};

// What actually shows a dialog. The Qt implementation is the default.
class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    // Returns MSG_OK, or MSG_YES / MSG_NO for a confirmation.
    virtual int Message(QWidget* owner, MsgKind kind, const QString& text) = 0;
    // The chosen file's full name, empty on cancel.
    virtual QString OpenFile(QWidget* owner, const FileDialogRequest& request) = 0;
    virtual QString SaveFile(QWidget* owner, const FileDialogRequest& request) = 0;
    // The chosen folder's full name, empty on cancel.
    virtual QString Folder(QWidget* owner, const QString& title, const QString& start) = 0;
};

// Replaces the backend (nullptr restores the Qt one); returns the previous one.
DialogBackend* SetDialogBackend(DialogBackend* backend);

// Shows a box; callable from any thread (other threads wait for the answer).
int MessageBox(QWidget* owner, MsgKind kind, const QString& text);
QString GetOpenFileName(QWidget* owner, const FileDialogRequest& request);
QString GetSaveFileName(QWidget* owner, const FileDialogRequest& request);

// Routes platform::ShowMessage to MessageBox, so code without a user
// interface shows its messages in proper boxes.
void InstallMessageHandler();

// The Qt message box itself (caption, icon and buttons of the kind).
int ShowQtMessageBox(QWidget* owner, MsgKind kind, const QString& text);

inline constexpr const char* kFolderDlgTitle = "Please select a folder.";
inline constexpr const char* kFolderDlgStart = "/";

}  // namespace platform::ui

// The folder chooser: returns the chosen folder, or an empty text when the
// operator cancels or picks something that is not a folder. `out` gets the
// same text.
QString zFolderDlg(QString& out, QWidget* hWnd);
