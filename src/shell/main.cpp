// The program's entry: one instance, the support files, then the main window.

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <string>

#include "platform/Trace.h"
#include "platform/ui/Dialogs.h"
#include "app/ConfigFiles.h"
#include "shell/InstanceLock.h"
#include "shell/ZOZMain.h"
#include "signsim/SimBackends.h"

namespace {

// The usage on standard error after `why`, or on standard output when asked for.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "zoz: %s\n", why);
    std::fprintf(why ? stderr : stdout,
                 "usage: zoz [--device NAME]\n"
                 "  --device  network interface instead of Device_Name of ZOZ.ini\n"
                 "            (LON1, lon:lon0, SIM, SIM:scenario.ini, udp:HOST:PORT)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // What is left after Qt took its own options.
    std::string device;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == "--device" && i + 1 < args.size() && !args[i + 1].isEmpty()) {
            device = args[++i].toStdString();
        } else if (a.startsWith("--device=") && a.size() > 9) {
            device = a.mid(9).toStdString();
        } else if (a == "--help" || a == "-h") {
            usage(nullptr);
            return 0;
        } else {
            return usage(("unknown or incomplete argument " + a.toStdString()).c_str());
        }
    }
    // The simulated sign network serves Device_Name=SIM and udp: peers.
    signsim::RegisterLdvBackends();
    platform::ui::InstallMessageHandler();

    ZOZ::InstanceLock lock;
    std::string folder;
    ZOZ::Common::zGetAppPathName(folder);
    if (!ZOZ::zStartUp(lock, folder)) return 1;

    ZOZ::ZOZMain window(std::string(), device);
    if (!lock.Problem().empty()) platform::TraceLog::Write(lock.Problem());
    window.show();
    return app.exec();
}
