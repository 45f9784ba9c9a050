#pragma once

// The composition root: the one owner of the application state and of the
// request manager. The window and zozctl each create one. The link is
// stopped before the state it reads is released.

#include <memory>
#include <string>

#include "app/CPTEApp.h"

namespace ZOZ::Communication {
class CZComManage;
struct tLINK_TIMEOUTS;
}  // namespace ZOZ::Communication

namespace ZOZ {

class AppRoot {
public:
    AppRoot();
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    // Reads ZOZ.ini, PTEHIST.ini and PTESELF.ini of `folder` (the program
    // folder when empty) into the state; the readers report file errors
    // themselves. Returns their result.
    bool ReadConfiguration(const std::string& folder = std::string());
    // Makes the configured data folders (see zCreateDataFolders).
    int CreateDataFolders();

    // Creates the request manager on the configured device (or `device` when
    // given): its threads start, the interface stays closed until the first
    // request. Once only; later calls return the running one.
    Communication::CZComManage& StartLink(const std::string& device = std::string());
    // The request manager, or nullptr before StartLink and after StopLink.
    Communication::CZComManage* Link() const { return mLink.get(); }
    // Stops the link threads and closes the interface.
    void StopLink();
    // Answer time-outs of the link StartLink creates next (tests shorten
    // them); the units' real ones otherwise.
    void SetLinkTimeouts(const Communication::tLINK_TIMEOUTS& timeouts);

    CPTEApp& App() { return *mApp; }
    const CPTEApp& App() const { return *mApp; }

private:
    // Declared first, released last.
    std::unique_ptr<CPTEApp> mApp;
    std::unique_ptr<Communication::CZComManage> mLink;
    std::unique_ptr<Communication::tLINK_TIMEOUTS> mTimeouts;
};

}  // namespace ZOZ
