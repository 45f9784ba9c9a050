#pragma once

// The main window's 500 ms poll as plain code: one quiet tick, then one
// request to each unit in turn, never while an answer is outstanding. While
// the Unit-ID screen is shown, whole passes alternate between I/O-status and
// connect requests. The window's timer only calls Tick; answer routing tells
// it of every answer and of an interface that could not be opened.

#include <cstdint>
#include <functional>

namespace ZOZ {

class PollCycle {
public:
    struct Senders {
        // Each returns whether the request manager accepted the request.
        std::function<bool(int32_t cnct)> connect;
        std::function<bool(int32_t cnct)> ioStatus;  // empty: connect requests only
        std::function<bool()> monitoringShown;       // the Unit-ID screen is visible
    };

    PollCycle() = default;
    explicit PollCycle(Senders senders) : mSenders(std::move(senders)) {}
    void SetSenders(Senders senders) { mSenders = std::move(senders); }
    void SetIOStatusSender(std::function<bool(int32_t cnct)> sender) {
        mSenders.ioStatus = std::move(sender);
    }

    // The unit a poll step addresses; 0 for the quiet step.
    static int32_t UnitOfStep(int32_t step);

    // The window loaded: nothing outstanding, no interface failure.
    void Load();
    void Tick();
    // Routing of any answer: a non-download answer ends the outstanding
    // request, unless the interface failed to open.
    void OnAnswer(int32_t commandPtn);
    // The interface could not be opened: polling stays suspended until a
    // log transfer is cancelled.
    void OnCommError() { mCommErrFlag = true; }

    int32_t mConnectCnt = 0;
    int32_t mMonitoringCnt = 0;
    bool mCnctSendingFlag = false;
    bool mCommErrFlag = false;

private:
    // Sends one request; a refused one must not leave the poll waiting for
    // an answer that will never come.
    void Send(const std::function<bool(int32_t)>& sender, int32_t unit);

    Senders mSenders;
};

}  // namespace ZOZ
