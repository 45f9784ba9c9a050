#pragma once

// The modal "Download" window: builds the image of the chosen set, sends the
// start, information and data requests one answer at a time, shows the byte
// count and the unit's status, allows Abort until 98 % of the bytes are
// counted, and after completion or abort has the operator restart.

#include <QDialog>
#include <cstdint>
#include <string>

#include "link/ComParam.h"
#include "platform/Message.h"
#include "software/DownloadFlow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ZOZ {

class ScreenHost;

class FProgress : public QDialog {
public:
    // Dialog results: back on the download screen (OK) or a failed start (Abort).
    enum DialogResult { OK = 1, Abort = 3 };

    explicit FProgress(ScreenHost* host, QWidget* parent = nullptr);

    // Before each showing: "Connecting...", "0 / 0", Abort disabled; the start
    // runs once when the window is next shown.
    void Initialize();
    // Every answer to the download requests and the block transfer.
    void ReceiveResponse(Communication::_tCOM_RESPONSE_PARAM* rsp);

    void timer1_Tick();
    void btnAbort_Click();
    void exitDownloadProgress(int result, const std::string& text, platform::MsgKind icon);
    void demandRestart();

    const DownloadFlow& Flow() const { return mFlow; }

protected:
    void showEvent(QShowEvent* event) override;
    // Not closed by Escape: only the download's end closes it.
    void reject() override {}

private:
    // The start: builds the image and sends the download-start request.
    void Start();
    bool SendNextRequest();
    void ShowState();
    // Back to the download screen; the poll takes up again.
    void CloseWith(int result);

    ScreenHost* mParent = nullptr;
    DownloadFlow mFlow;
    bool mStartPending = false;
    bool mRunning = false;

    QProgressBar* progressBar1 = nullptr;
    QLabel* lblValue1 = nullptr;
    QLabel* lblUnit1 = nullptr;
    QLabel* lblMessage = nullptr;
    QPushButton* btnAbort = nullptr;
    QTimer* timer1 = nullptr;
};

}  // namespace ZOZ
