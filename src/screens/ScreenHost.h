#pragma once

// What a child screen may ask of its main window. The window implements it;
// screens include this header only, never the window's own.
//
// Answers reach the routes on the user-interface thread, in the order they
// arrived; the record and its bytes are valid only during the call.

#include <cstdint>
#include <functional>
#include <string>

#include "app/Child.h"
#include "link/ComParam.h"

struct CPTEApp;

namespace ZOZ {

class ScreenHost {
public:
    // What a screen does with the answers of one command pattern:
    // `noResponse` runs before the "No response" box (re-enabling controls),
    // `receive` gets every answer of the pattern, failed ones included.
    struct ResponseRoute {
        std::function<void()> noResponse;
        std::function<void(Communication::_tCOM_RESPONSE_PARAM*)> receive;
    };
    // A log screen's part in "File / Save Log".
    struct LogSaver {
        std::function<bool()> saveEnabled;
        std::function<void()> saveLog;
    };

    virtual ~ScreenHost() = default;

    // --- the application state ---------------------------------------------
    virtual CPTEApp& App() = 0;

    // --- requests ----------------------------------------------------------
    // True when the request manager accepted the request.
    virtual bool SendRequest(Communication::_tCOM_REQUEST_PARAM* param) = 0;
    virtual void SendAbortRequest() = 0;
    // Aborts on a worker thread and returns at once.
    virtual void SendAbortRequestAsync() = 0;

    // --- registration, once at construction ---------------------------------
    virtual void AddRoute(int32_t commandPtn, ResponseRoute route) = 0;
    // Run when the network interface cannot be opened.
    virtual void AddCommErrorHandler(std::function<void()> handler) = 0;
    virtual void SetLogSaver(Child child, LogSaver saver) = 0;
    // The poll's I/O-status request while the Unit-ID screen is shown.
    virtual void SetIOStatusSender(std::function<bool(int32_t cnct)> sender) = 0;
    // The software download menu's check of a chosen set.
    virtual void SetDownloadFileCheck(
        std::function<int32_t(const std::string& name, int32_t filePtn)> check) = 0;

    // --- navigation --------------------------------------------------------
    virtual void ActivateChild(Child child) = 0;
    // Whether the screen exists in this program.
    virtual bool HasChild(Child child) const = 0;
    virtual Child ActiveChild() const = 0;
    virtual bool GetMainteVisible() const = 0;

    // The location family: each passes the active child to the main menu.
    virtual void ChangeOtherFunctions(int32_t state) = 0;
    virtual void ChangeOtherAdmin(int32_t state) = 0;
    virtual void ChangeLogSelect(int32_t state) = 0;
    virtual void ChangeTestSelect(int32_t state) = 0;
    virtual void ChangeSoftDNSelect(int32_t state) = 0;
    virtual void ChangeSWVer(int32_t state) = 0;
    virtual void ChangeLog(int32_t state) = 0;
    virtual void ChangeTest(int32_t state) = 0;
    virtual void ChangeMonitoring(int32_t state) = 0;
    virtual void ChangeOtherMainte(int32_t state) = 0;
    virtual void ChangeSoftDown(int32_t state) = 0;
    virtual void ChangeAdminMainte(int32_t state) = 0;
    virtual void ChangeAddToSW(int32_t state) = 0;
    virtual void ChildScrEND(int32_t state) = 0;

    // --- the saved status of the log screens ---------------------------------
    virtual void RefreshLogStatus(int32_t state) = 0;
    virtual void IndicateSavedStatus(int32_t state) = 0;

    // --- shared flags ------------------------------------------------------
    virtual bool CnctSendingFlag() const = 0;
    virtual void SetCnctSendingFlag(bool value) = 0;
    // The network interface failed to open in this run (mCommErrFlag): the
    // poll stays suspended until a log transfer is cancelled.
    virtual bool CommErrFlag() const = 0;
    virtual bool DownloadingFlag() const = 0;
    virtual void SetDownloadingFlag(bool value) = 0;
    virtual bool NoPeriodicSendFlag() const = 0;
    virtual void SetNoPeriodicSendFlag(bool value) = 0;
    virtual int32_t ConnectPtn() const = 0;
    virtual void SetConnectPtn(int32_t value) = 0;
    // The kind of set being downloaded (mFilePtn): set by the download
    // screen, read by its progress window.
    virtual int32_t FilePtn() const = 0;
    virtual void SetFilePtn(int32_t value) = 0;

    // --- the window --------------------------------------------------------
    virtual int32_t GetDownloadFileCheck(const std::string& strName, int32_t FilePtn) = 0;
    virtual void EnableMenu(bool enable) = 0;
    virtual void EnableTimer(bool enable) = 0;
    virtual void showHelpFile() = 0;
    // Closes the main window; callable from any thread.
    virtual void Exit() = 0;
};

}  // namespace ZOZ
