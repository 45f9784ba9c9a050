/*
 * Test helpers for the shell tests: WaitUntil pumps the Qt event loop until a condition holds or a
 * time bound passes, and ConfigFolder builds a temporary folder holding a generated ZOZ.ini plus
 * copies of the two code tables from the program folder, removing the folder again on destruction.
 */
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/Paths.h"

namespace shelltest {

// Runs the event loop until `done` holds or `boundMs` passed; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int boundMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // On timeout done() is asked once more, so a condition met during the last 20 ms slice
        // still counts as success.
        if (clock.elapsed() > boundMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A configuration folder of its own: ZOZ.ini naming `device` with every
// folder below the temporary folder, and the shipped code tables.
struct ConfigFolder {
    std::filesystem::path root;

    explicit ConfigFolder(const std::string& device) {
        // The process id and the per-process counter keep names apart across parallel test
        // processes and across several folders in one process.
        root = std::filesystem::temp_directory_path() /
               ("zozshell-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        // Clears leftovers from an earlier run that reused this process id and counter value.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::string bin = platform::ProgramFolder();
        for (const char* name : {"PTEHIST.ini", "PTESELF.ini"})
            std::filesystem::copy_file(bin + "/" + name, root / name);
        // The data and tmp folders are only named in the ini here, not created.
        std::ofstream ini(root / "ZOZ.ini");
        ini << "[LON]\nDevice_Name=" << device << "\n[Files]\n"
            << "Self_File=" << (root / "data/Self").string() << "\n"
            << "Hist_File=" << (root / "data/Hist").string() << "\n"
            << "Open_File=" << (root / "data/Software").string() << "\n"
            << "Tmp_Dir=" << (root / "tmp").string() << "\n"
            << "Tmp_hst_File=" << (root / "tmp/HIST.TMP").string() << "\n"
            << "Tmp_Slf_File=" << (root / "tmp/SELF.TMP").string() << "\n"
            << "[Equipment_TBL]\n1=IIS1,Interior Information Sign 1\n"
               "2=IIS2,Interior Information Sign 2\n3=SDS1,Side Destination Sign 1\n"
               "4=SDS2,Side Destination Sign 2\n7=EDS,End Destination Sign\n";
    }
    ~ConfigFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string Path() const { return root.string(); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};

}  // namespace shelltest
