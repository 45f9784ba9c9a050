/*
 * Implements the screen host interface for tests. A screen calls SendRequest, AddRoute, the flag
 * setters and the location methods as it would on the main window, and each call is recorded in
 * public fields that the test reads. Deliver plays an answer back through the callbacks registered
 * with AddRoute. It first runs the no-response and communication-error handling, then every
 * receive callback of that pattern, and finally may clear the sending flag. The flags are plain
 * fields shared by the screen's setters and the test, so a test can preset them before driving a
 * screen or read them afterwards.
 */
#pragma once

// A main window stand-in for screen tests: records the requests a screen
// sends (with copies of their data), hands answers to the registered routes
// as the window does (no-response handler and box first, then every route
// of the pattern), and keeps the shared flags and the location calls.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CPTEApp.h"
#include "app/Navigation.h"
#include "link/ComDefs.h"
#include "platform/ui/Dialogs.h"
#include "screens/ScreenHost.h"

namespace screentest {

// A copy of one request: data is copied out of the caller's buffer so it stays valid after the
// screen reuses or frees that buffer.
struct SentRequest {
    int32_t CNCT = 0;
    int32_t command_ptn = 0;
    int32_t iPriority = 0;
    std::vector<uint8_t> data;
};

class FakeHost : public ZOZ::ScreenHost {
public:
    // Gives the app object a known iReserved value for every test.
    FakeHost() { mApp.iReserved = 0; }

    // --- what the test sets and reads ----------------------------------------
    bool acceptRequests = true;                    // what SendRequest answers
    std::vector<SentRequest> sent;                 // every request, accepted or not
    int aborts = 0;                                // SendAbortRequest(Async) calls
    std::vector<ZOZ::Child> activated;             // ActivateChild calls
    std::vector<std::string> locations;            // the location calls, by name
    std::vector<int32_t> refreshedLogStatus;       // RefreshLogStatus states
    std::vector<int32_t> indicatedSavedStatus;     // IndicateSavedStatus states
    std::vector<bool> timerCalls;                  // EnableTimer arguments
    std::vector<bool> menuCalls;                   // EnableMenu arguments
    int exits = 0;
    std::vector<ZOZ::Child> existing;              // children HasChild reports; empty = all
    ZOZ::Child active = ZOZ::Child::MainMenu;
    bool mainteVisible = false;
    bool cnctSendingFlag = false;
    bool commErrFlag = false;
    bool downloadingFlag = false;
    bool noPeriodicSendFlag = false;
    int32_t connectPtn = 0;
    int32_t filePtn = 0;
    // Called inside SendRequest, after recording: lets a test answer at once,
    // as the link does when the interface cannot be opened.
    std::function<void(const SentRequest&)> onSend;

    // Indexed by command pattern. AddRoute drops patterns outside 0 to kCommandTableSize - 1, so
    // those never receive answers.
    std::vector<ZOZ::ScreenHost::ResponseRoute> routes[ZOZ::Communication::kCommandTableSize];
    std::vector<std::function<void()>> commErrorHandlers;
    // One saver per child screen, indexed by ZOZ::Index(child); SetLogSaver replaces any earlier
    // saver for that child.
    LogSaver logSavers[ZOZ::kChildCount];
    std::function<bool(int32_t)> ioStatusSender;
    std::function<int32_t(const std::string&, int32_t)> downloadFileCheck;

    // Delivers an answer as the window routes it: the no-response handlers
    // and box, the open-failure box and handlers, then every route of the
    // pattern. The frame is copied to a buffer of exactly its size.
    void Deliver(int32_t commandPtn, int32_t iResult, const std::vector<uint8_t>& frame = {},
                 int32_t cnct = 0) {
        using namespace ZOZ::Communication;
        // Routes must not keep pbyData past their call, because this copy is destroyed when
        // Deliver returns. An empty frame gives a null pointer and length 0.
        std::vector<uint8_t> exact(frame);
        _tCOM_RESPONSE_PARAM rsp;
        rsp.CNCT = cnct;
        rsp.command_ptn = commandPtn;
        rsp.iResult = iResult;
        rsp.dwDataLen = int32_t(exact.size());
        rsp.pbyData = exact.empty() ? nullptr : exact.data();
        // An unknown pattern still gets the message boxes and flag changes, but no route runs.
        const bool known = commandPtn >= 0 && commandPtn < kCommandTableSize;
        // The noResponse callbacks run before the error box is shown.
        if (iResult == RSP_NO_RESPONSE) {
            if (known)
                for (auto& r : routes[commandPtn])
                    if (r.noResponse) r.noResponse();
            // IO status and connect polls fail without a box; every other pattern shows the cable
            // message.
            if (commandPtn != PTN_IO_STATUS && commandPtn != PTN_CONNECT)
                platform::ui::MessageBox(
                    nullptr, platform::MsgKind::Error,
                    "No response. Check communication cable and the equipment connected.");
        } else if (iResult == RSP_COMM_ERROR) {
            // Set before the handlers run, so they see it. Deliver never clears it, and while it
            // is set the sending flag below stays as it is.
            commErrFlag = true;
            platform::ui::MessageBox(nullptr, platform::MsgKind::Error,
                                     "Could not open network interface.");
            for (auto& h : commErrorHandlers)
                h();
        }
        // Receive callbacks run for every result, including the two failures handled above.
        if (known)
            for (auto& r : routes[commandPtn])
                if (r.receive) r.receive(&rsp);
        // Answers inside the download range keep the sending flag set between steps. Any other
        // answer, for example a connect answer, clears it while no communication error has been
        // recorded.
        const bool download = commandPtn >= PTN_DOWN_START && commandPtn <= PTN_DOWN_FINAL_ACK;
        if (!download && !commErrFlag) cnctSendingFlag = false;
    }

    // --- ScreenHost --------------------------------------------------------
    CPTEApp& App() override { return mApp; }
    // Records before answering, so the request is in sent even when acceptRequests is false.
    bool SendRequest(ZOZ::Communication::_tCOM_REQUEST_PARAM* param) override {
        SentRequest r;
        r.CNCT = param->CNCT;
        r.command_ptn = param->command_ptn;
        r.iPriority = param->iPriority;
        // A null buffer or zero length records an empty data vector.
        if (param->pbyData && param->dwDataLen)
            r.data.assign(param->pbyData, param->pbyData + param->dwDataLen);
        sent.push_back(r);
        // onSend runs before SendRequest returns, so a Deliver made from it reaches the screen
        // while the screen is still inside its send call.
        if (onSend) onSend(sent.back());
        return acceptRequests;
    }
    // Both abort kinds add to one counter, so a test cannot tell them apart.
    void SendAbortRequest() override { ++aborts; }
    void SendAbortRequestAsync() override { ++aborts; }
    void AddRoute(int32_t commandPtn, ResponseRoute route) override {
        if (commandPtn >= 0 && commandPtn < ZOZ::Communication::kCommandTableSize)
            routes[commandPtn].push_back(std::move(route));
    }
    void AddCommErrorHandler(std::function<void()> handler) override {
        commErrorHandlers.push_back(std::move(handler));
    }
    void SetLogSaver(ZOZ::Child child, LogSaver saver) override {
        logSavers[ZOZ::Index(child)] = std::move(saver);
    }
    void SetIOStatusSender(std::function<bool(int32_t)> sender) override {
        ioStatusSender = std::move(sender);
    }
    void SetDownloadFileCheck(std::function<int32_t(const std::string&, int32_t)> check) override {
        downloadFileCheck = std::move(check);
    }
    // Also makes the child the active one, so ActiveChild reports the last activation.
    void ActivateChild(ZOZ::Child child) override {
        activated.push_back(child);
        active = child;
    }
    // While existing is empty every child exists; once any child is listed, only the listed ones
    // do.
    bool HasChild(ZOZ::Child child) const override {
        if (existing.empty()) return true;
        for (ZOZ::Child c : existing)
            if (c == child) return true;
        return false;
    }
    ZOZ::Child ActiveChild() const override { return active; }
    bool GetMainteVisible() const override { return mainteVisible; }
    // Location changes record only the method name; the argument is dropped.
    void ChangeOtherFunctions(int32_t) override { locations.push_back("ChangeOtherFunctions"); }
    void ChangeOtherAdmin(int32_t) override { locations.push_back("ChangeOtherAdmin"); }
    void ChangeLogSelect(int32_t) override { locations.push_back("ChangeLogSelect"); }
    void ChangeTestSelect(int32_t) override { locations.push_back("ChangeTestSelect"); }
    void ChangeSoftDNSelect(int32_t) override { locations.push_back("ChangeSoftDNSelect"); }
    void ChangeSWVer(int32_t) override { locations.push_back("ChangeSWVer"); }
    void ChangeLog(int32_t) override { locations.push_back("ChangeLog"); }
    void ChangeTest(int32_t) override { locations.push_back("ChangeTest"); }
    void ChangeMonitoring(int32_t) override { locations.push_back("ChangeMonitoring"); }
    void ChangeOtherMainte(int32_t) override { locations.push_back("ChangeOtherMainte"); }
    void ChangeSoftDown(int32_t) override { locations.push_back("ChangeSoftDown"); }
    void ChangeAdminMainte(int32_t) override { locations.push_back("ChangeAdminMainte"); }
    void ChangeAddToSW(int32_t) override { locations.push_back("ChangeAddToSW"); }
    void ChildScrEND(int32_t) override { locations.push_back("ChildScrEND"); }
    void RefreshLogStatus(int32_t state) override { refreshedLogStatus.push_back(state); }
    void IndicateSavedStatus(int32_t state) override { indicatedSavedStatus.push_back(state); }
    bool CnctSendingFlag() const override { return cnctSendingFlag; }
    bool CommErrFlag() const override { return commErrFlag; }
    void SetCnctSendingFlag(bool value) override { cnctSendingFlag = value; }
    bool DownloadingFlag() const override { return downloadingFlag; }
    void SetDownloadingFlag(bool value) override { downloadingFlag = value; }
    bool NoPeriodicSendFlag() const override { return noPeriodicSendFlag; }
    void SetNoPeriodicSendFlag(bool value) override { noPeriodicSendFlag = value; }
    int32_t ConnectPtn() const override { return connectPtn; }
    void SetConnectPtn(int32_t value) override { connectPtn = value; }
    int32_t FilePtn() const override { return filePtn; }
    void SetFilePtn(int32_t value) override { filePtn = value; }
    // With no check installed every name gives 0.
    int32_t GetDownloadFileCheck(const std::string& name, int32_t kind) override {
        return downloadFileCheck ? downloadFileCheck(name, kind) : 0;
    }
    void EnableMenu(bool enable) override { menuCalls.push_back(enable); }
    void EnableTimer(bool enable) override { timerCalls.push_back(enable); }
    void showHelpFile() override {}
    void Exit() override { ++exits; }

private:
    CPTEApp mApp;
};

}  // namespace screentest
