// The program's entry: one instance, the support files, then the main window.

#include <QApplication>

#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "app/ConfigFiles.h"
#include "shell/InstanceLock.h"
#include "shell/ZOZMain.h"
#include "signsim/SimBackends.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The simulated sign network serves Device_Name=SIM and udp: peers.
    signsim::RegisterLdvBackends();
    platform::ui::InstallMessageHandler();

    ZOZ::InstanceLock lock;
    std::string folder;
    ZOZ::Common::zGetAppPathName(folder);
    if (!ZOZ::zStartUp(lock, folder)) return 1;

    ZOZ::ZOZMain window;
    if (!lock.Problem().empty()) platform::TraceLog::Write(lock.Problem());
    window.show();
    return app.exec();
}
