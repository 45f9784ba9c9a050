// The window as the package installs it: its program folder is <prefix>/lib/zoz
// and a technician starts it from anywhere. Its trace log goes to the user's
// state folder, where the last 30 are kept, and a start without any possible
// single-instance lock says so in that log and on standard error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AsUser.h"
#include "Process.h"
#include "SetFiles.h"

namespace ctltest {
namespace {

std::vector<fs::path> TraceLogs(const fs::path& folder) {
    std::vector<fs::path> logs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("Log_", 0) == 0) logs.push_back(it->path());
    return logs;
}

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::string* value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old, mHad = true;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (mHad)
            ::setenv(mName, mOld.c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    const char* mName;
    std::string mOld;
    bool mHad = false;
};

TEST(InstalledProgram, TraceLogGoesToTheStateFolderAndTheLast30AreKept) {
    ZOZ_AS_ORDINARY_USER();  // a technician's own account
    const fs::path root =
        fs::temp_directory_path() / ("zozinstalled-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path program = root / "usr/lib/zoz";
    const fs::path state = root / "state";
    const fs::path logs = state / "zoz/log";
    const fs::path work = root / "work";
    const fs::path tmp = root / "tmp";
    for (const fs::path& p : {program, logs, work, tmp, root / "home"}) fs::create_directories(p);
    const fs::path built = fs::path(ZOZ_PATH).parent_path();
    for (const char* name : {"zoz", "libbaseforms.so", "ZOZ.ini", "PTEHIST.ini", "PTESELF.ini",
                             "HELP.pdf", "Filecopy.avi"})
        fs::copy_file(built / name, program / name);

    // 35 trace logs of earlier runs, the oldest first, and a file of the user's.
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 35; ++i) {
        const fs::path old = logs / ("Log_2501" + std::to_string(10 + i) + "_010000.txt");
        std::ofstream(old) << "run " << i << "\r\n";
        fs::last_write_time(old, now - std::chrono::hours(24 * (100 - i)));
    }
    std::ofstream(logs / "notes.txt") << "mine";
    // Where this user's fallback lock folder belongs, someone planted a link.
    fs::create_directory(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", tmp / ("zoz-" + std::to_string(::geteuid())));

    const std::string stateValue = state.string(), tmpValue = tmp.string(),
                      offscreen = "offscreen";
    EnvVar stateHome("XDG_STATE_HOME", &stateValue);
    EnvVar tmpDir("TMPDIR", &tmpValue);
    EnvVar runtime("XDG_RUNTIME_DIR", nullptr);
    EnvVar platform("QT_QPA_PLATFORM", &offscreen);
    const fs::path cwd = fs::current_path();
    fs::current_path(work);  // started from some folder of the technician's
    Process zoz({(program / "zoz").string()}, root / "out", root / "err", (root / "home").string());
    fs::current_path(cwd);
    ASSERT_TRUE(zoz.Started());

    fs::path fresh;
    const bool logged = WaitFor(
        [&] {
            for (const fs::path& log : TraceLogs(logs))
                if (ReadAll(log).find("No single-instance lock") != std::string::npos) {
                    fresh = log;
                    return true;
                }
            return false;
        },
        60000);
    const std::string err = zoz.Err();
    zoz.Signal(SIGTERM);
    zoz.Wait(30000);
    ASSERT_TRUE(logged) << "standard error: " << err;

    EXPECT_NE(err.find("No single-instance lock"), std::string::npos) << err;
    EXPECT_NE(err.find((tmp / ("zoz-" + std::to_string(::geteuid()))).string()), std::string::npos)
        << err;
    std::vector<fs::path> kept = TraceLogs(logs);
    EXPECT_EQ(kept.size(), 30u);
    for (int i = 0; i < 35; ++i) {
        const fs::path old = logs / ("Log_2501" + std::to_string(10 + i) + "_010000.txt");
        EXPECT_EQ(fs::exists(old), i >= 6) << old.filename() << ": the six oldest go";
    }
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(logs / "notes.txt")) << "only trace logs are removed";
    EXPECT_FALSE(fs::exists(work / "log")) << "nothing is left in the folder it was started from";
    EXPECT_TRUE(fs::is_empty(root / "elsewhere")) << "nothing made through the planted link";
    fs::remove_all(root);
}

// --device names the interface for the run; when it cannot be opened the
// reason is on standard error and in the trace log, one line each, while the
// box waits for the operator. Wrong arguments end the program with its usage.
TEST(InstalledProgram, DeviceOptionNamesTheInterfaceAndItsFailureIsExplained) {
    const fs::path root = fs::temp_directory_path() / ("zozdevice-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path program = root / "usr/lib/zoz";
    const fs::path logs = root / "state/zoz/log";
    for (const fs::path& p : {program, logs, root / "home", root / "runtime"})
        fs::create_directories(p);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    const fs::path built = fs::path(ZOZ_PATH).parent_path();
    for (const char* name : {"zoz", "libbaseforms.so", "ZOZ.ini", "PTEHIST.ini", "PTESELF.ini",
                             "HELP.pdf", "Filecopy.avi"})
        fs::copy_file(built / name, program / name);
    const std::string stateValue = (root / "state").string(),
                      runtimeValue = (root / "runtime").string(), offscreen = "offscreen";
    EnvVar stateHome("XDG_STATE_HOME", &stateValue);
    EnvVar runtime("XDG_RUNTIME_DIR", &runtimeValue);
    EnvVar platform("QT_QPA_PLATFORM", &offscreen);

    Process bad({(program / "zoz").string(), "--devices", "x"}, root / "bad.out", root / "bad.err",
                (root / "home").string());
    EXPECT_EQ(bad.Wait(60000), 2);
    EXPECT_NE(bad.Err().find("zoz: unknown or incomplete argument --devices"), std::string::npos)
        << bad.Err();
    EXPECT_NE(bad.Err().find("usage: zoz [--device NAME]"), std::string::npos) << bad.Err();

    const std::string why =
        "zoz: lon:zozabsent0: no network interface named zozabsent0; LON interfaces here: ";
    Process zoz({(program / "zoz").string(), "--device", "lon:zozabsent0"}, root / "out",
                root / "err", (root / "home").string());
    ASSERT_TRUE(zoz.Started());
    const bool said = WaitFor([&] { return zoz.Err().find(why) != std::string::npos; }, 60000);
    const std::string err = zoz.Err();
    zoz.Signal(SIGTERM);
    zoz.Wait(30000);
    ASSERT_TRUE(said) << err;
    std::string logged;
    for (const fs::path& log : TraceLogs(logs)) logged += ReadAll(log);
    EXPECT_NE(logged.find(why.substr(5)), std::string::npos) << logged;
    fs::remove_all(root);
}

}  // namespace
}  // namespace ctltest
