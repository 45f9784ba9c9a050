// Start-up: one instance per user, and the support files in the program folder.

#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AsUser.h"
#include "platform/ui/ScriptedDialogs.h"
#include "shell/InstanceLock.h"

using namespace ZOZ;
using platform::ui::ScriptedDialogs;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

struct TempFolder {
    fs::path root;
    TempFolder() {
        root = fs::temp_directory_path() /
               ("zozstart-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::create_directories(root);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Touch(const char* name) { std::ofstream(root / name) << "x"; }
    static inline int count = 0;
};

char Letter(InstanceLock::Outcome outcome) {
    switch (outcome) {
    case InstanceLock::Outcome::Acquired: return 'A';
    case InstanceLock::Outcome::HeldElsewhere: return 'H';
    case InstanceLock::Outcome::Unavailable: return 'U';
    }
    return '?';
}

// Another process trying the lock, as this user or (when root) as another.
// It reports its outcome as a letter and keeps whatever it holds until
// Finish, so a test can try the lock while it is held elsewhere.
class LockProcess {
public:
    explicit LockProcess(uid_t uid = ::geteuid()) {
        int report[2], release[2];
        if (::pipe(report) != 0 || ::pipe(release) != 0) return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(report[0]);
            ::close(release[1]);
            char letter = 'E';
            InstanceLock lock;  // held until released
            if (uid == ::geteuid() || (::setgroups(0, nullptr) == 0 &&
                                       ::setresgid(uid, uid, uid) == 0 &&
                                       ::setresuid(uid, uid, uid) == 0))
                letter = Letter(lock.TryAcquire());
            (void)!::write(report[1], &letter, 1);
            char byte;
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        mReport = report[0];
        mRelease = release[1];
    }
    ~LockProcess() { Finish(); }

    // The child's outcome ('A', 'H', 'U'; 'E' when it could not become the user).
    char Outcome() {
        if (mOutcome == 0 && mReport >= 0) {
            pollfd p{mReport, POLLIN, 0};
            if (::poll(&p, 1, 10000) == 1 && ::read(mReport, &mOutcome, 1) != 1) mOutcome = '-';
        }
        return mOutcome;
    }
    void Finish() {
        if (mRelease >= 0) ::close(mRelease);
        if (mReport >= 0) ::close(mReport);
        mRelease = mReport = -1;
        if (mPid > 0) ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    int mReport = -1, mRelease = -1;
    char mOutcome = 0;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::InstallMessageHandler();  // as the entry point does first
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        oldTmp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", runtime.root.string().c_str());
        // The fallback place, shared by every user like /tmp.
        fs::permissions(tmp.root, fs::perms::all | fs::perms::sticky_bit);
        qputenv("TMPDIR", tmp.root.string().c_str());
    }
    void TearDown() override {
        platform::SetMessageHandler({});
        Restore("XDG_RUNTIME_DIR", oldRuntime);
        Restore("TMPDIR", oldTmp);
    }
    static void Restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    fs::path OwnFallback() const { return tmp.root / ("zoz-" + std::to_string(::geteuid())); }
    void ProgramFiles() {
        for (const char* name : {"ZOZ.ini", "PTESELF.ini", "PTEHIST.ini", "HELP.pdf",
                                 "libbaseforms.so", "Filecopy.avi"})
            program.Touch(name);
    }

    TempFolder runtime, tmp, program;
    QByteArray oldRuntime, oldTmp;
    ScriptedDialogs dialogs;
};

TEST_F(StartupTest, SecondStartIsRefusedWhileTheFirstRuns) {
    ProgramFiles();
    InstanceLock first;
    ASSERT_TRUE(zStartUp(first, program.root.string()));
    EXPECT_EQ(first.Path(), (runtime.root / "RX-9 Sign ZOZ").string());
    EXPECT_EQ(dialogs.Count(), 0u);

    InstanceLock second;
    EXPECT_FALSE(zStartUp(second, program.root.string()));
    std::vector<QString> boxes = dialogs.MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Information: Application is already started !!");
    EXPECT_TRUE(first.Held()) << "the first is unaffected";

    first.Release();
    InstanceLock third;
    EXPECT_EQ(third.TryAcquire(), InstanceLock::Outcome::Acquired) << "the lock goes with the instance";
}

// As under "su - tech": an ordinary user without a runtime folder, so the
// lock lies in a folder of the user's own below the temporary folder, and a
// second process is refused.
TEST_F(StartupTest, TwoProcessesOfOneUserWithoutARuntimeFolder) {
    ZOZ_AS_ORDINARY_USER();
    qunsetenv("XDG_RUNTIME_DIR");
    ProgramFiles();
    InstanceLock first;
    ASSERT_TRUE(zStartUp(first, program.root.string()));
    ASSERT_TRUE(first.Held());
    EXPECT_EQ(first.Path(), (OwnFallback() / "RX-9 Sign ZOZ").string());
    struct stat st {};
    ASSERT_EQ(::lstat(OwnFallback().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    EXPECT_EQ(LockProcess().Outcome(), 'H') << "a second process of the same user";
    first.Release();
    EXPECT_EQ(LockProcess().Outcome(), 'A') << "free again once the first has ended";
}

// Root's lock and an ordinary user's lock in the same fallback place: each
// user locks its own, and neither blocks nor frees the other's.
TEST_F(StartupTest, AnotherUsersLockNeitherBlocksNorUnlocks) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    qunsetenv("XDG_RUNTIME_DIR");
    InstanceLock rootLock;
    ASSERT_EQ(rootLock.TryAcquire(), InstanceLock::Outcome::Acquired);

    LockProcess userFirst(kOtherUser);
    ASSERT_EQ(userFirst.Outcome(), 'A') << "root's lock does not keep the user out";
    EXPECT_EQ(LockProcess(kOtherUser).Outcome(), 'H') << "the user's second start is refused";
    EXPECT_EQ(LockProcess().Outcome(), 'H') << "root's lock is still held";

    rootLock.Release();
    EXPECT_EQ(LockProcess(kOtherUser).Outcome(), 'H') << "root's release leaves the user's lock";
    userFirst.Finish();
    EXPECT_EQ(LockProcess(kOtherUser).Outcome(), 'A');
}

// Something planted where the lock belongs is never used or followed; the
// program then starts without a lock and says so in one line.
TEST_F(StartupTest, PlantedFolderOrLinkIsNotUsedAndTheStartGoesOn) {
    qunsetenv("XDG_RUNTIME_DIR");
    ProgramFiles();
    const fs::path own = OwnFallback();
    const fs::path elsewhere = tmp.root / "elsewhere";
    struct Case {
        const char* what;
        std::function<bool()> plant;  // false: the case cannot be set up here
    };
    const Case cases[] = {
        {"the folder is a link to a folder",
         [&] {
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, own);
             return true;
         }},
        {"the folder belongs to another user",
         [&] {
             fs::create_directory(own);
             return ::geteuid() == 0 && ::chown(own.c_str(), kOtherUser, kOtherUser) == 0;
         }},
        {"the lock file is a link",
         [&] {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::owner_all);
             std::ofstream(elsewhere) << "keep";
             fs::create_symlink(elsewhere, own / "RX-9 Sign ZOZ");
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(own);
        fs::remove_all(elsewhere);
        if (!c.plant()) continue;
        InstanceLock lock;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(zStartUp(lock, program.root.string())) << "the operator is not kept out";
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("No single-instance lock"), std::string::npos) << err;
        EXPECT_NE(err.find(own.string()), std::string::npos) << err;
        EXPECT_EQ(dialogs.Count(), 0u);
        EXPECT_FALSE(fs::exists(elsewhere / "RX-9 Sign ZOZ")) << "nothing made through the link";
        if (fs::is_regular_file(elsewhere)) {
            std::ifstream in(elsewhere);
            std::string text;
            in >> text;
            EXPECT_EQ(text, "keep");
        }
    }
}

// A runtime folder that is not this user's (su without a login keeps the
// previous user's) is passed over for the user's own folder; one of ours
// that others may enter is closed again.
TEST_F(StartupTest, ForeignRuntimeFolderFallsBackAndAnOpenedFolderIsClosed) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(runtime.root.c_str(), kOtherUser, kOtherUser), 0);
        InstanceLock lock;
        ASSERT_EQ(lock.TryAcquire(), InstanceLock::Outcome::Acquired);
        EXPECT_EQ(lock.Path(), (OwnFallback() / "RX-9 Sign ZOZ").string());
    }
    qunsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(OwnFallback());
    fs::create_directory(OwnFallback());
    fs::permissions(OwnFallback(), fs::perms::all);
    InstanceLock lock;
    ASSERT_EQ(lock.TryAcquire(), InstanceLock::Outcome::Acquired);
    EXPECT_EQ(fs::status(OwnFallback()).permissions(), fs::perms::owner_all);
}

TEST_F(StartupTest, MissingManualAndClipReportOnlyTheManualAndNoWindowOpens) {
    for (const char* name : {"zoz.ini", "PTESELF.INI", "PTEHIST.ini", "libbaseforms.so"})
        program.Touch(name);
    InstanceLock lock;
    EXPECT_FALSE(zStartUp(lock, program.root.string()));
    std::vector<QString> boxes = dialogs.MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Warning: Could not open [ HELP.pdf ] file.");
    EXPECT_FALSE(lock.Held()) << "an ended start leaves no lock behind";
}

}  // namespace
