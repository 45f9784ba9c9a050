#include "AppRoot.h"

#include "app/DataFolders.h"
#include "link/CZComManage.h"
#include "link/CZProtocol.h"
#include "platform/Lon.h"

namespace ZOZ {

// Registering the car's interface backend here means any request manager StartLink creates later
// finds it.
AppRoot::AppRoot() : mApp(std::make_unique<CPTEApp>()) {
    // The real car's interfaces, for the window and zozctl alike.
    platform::RegisterLonBackend();
    mApp->iReserved = 0;
}

AppRoot::~AppRoot() {
    // The link is released first and explicitly, so its threads stop before mApp, which they read,
    // is destroyed.
    StopLink();
}

bool AppRoot::ReadConfiguration(const std::string& folder) {
    // An empty folder selects the overload that looks in the program folder itself.
    if (folder.empty()) return Common::zReadIniFile(mApp->stConfig, mApp->stCodeTables) != 0;
    return Common::zReadIniFile(mApp->stConfig, mApp->stCodeTables, folder) != 0;
}

int AppRoot::CreateDataFolders() {
    return zCreateDataFolders(mApp->stConfig);
}

Communication::CZComManage& AppRoot::StartLink(const std::string& device) {
    // Only the first call builds the manager; later calls ignore `device`, and time-outs set
    // afterwards reach only a link created after StopLink.
    if (!mLink)
        mLink = std::make_unique<Communication::CZComManage>(
            device.empty() ? mApp->stConfig.strDeviceName : device,
            mTimeouts ? *mTimeouts : Communication::tLINK_TIMEOUTS{});
    return *mLink;
}

void AppRoot::SetLinkTimeouts(const Communication::tLINK_TIMEOUTS& timeouts) {
    mTimeouts = std::make_unique<Communication::tLINK_TIMEOUTS>(timeouts);
}

void AppRoot::StopLink() {
    mLink.reset();
}

}  // namespace ZOZ
