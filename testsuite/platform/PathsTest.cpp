/*
 * Checks the path helpers: that the program folder holds the test binary, that a case-blind file
 * lookup follows links and treats a link to nothing as no file, that only a leading tilde expands
 * to HOME, and that the trace log folder depends on where the program lives. The tests change HOME
 * and XDG_STATE_HOME with setenv. Only the log-folder test puts them back afterwards, so later
 * tests in the process may see the values left by earlier ones.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Paths.h"
#include "platform/Trace.h"

namespace fs = std::filesystem;

TEST(Paths, ProgramFolderHoldsThisExecutable) {
    fs::path folder = platform::ProgramFolder();
    // Holds only while the test executable is built under the name test_platform.
    EXPECT_TRUE(fs::exists(folder / "test_platform"));
}

TEST(Paths, FindFileNoCaseMatchesAnyLetterCase) {
    fs::path dir = fs::path(testing::TempDir()) / "zoz_nocase";
    // Clearing first keeps files from an earlier run from making a lookup succeed.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "Zoz.INI") << "x";
    std::ofstream(dir / "help.pdf") << "x";

    // The query differs from the stored name only in letter case (ZOZ.ini against Zoz.INI), and
    // the returned path must carry the name as it is on disk.
    auto ini = platform::FindFileNoCase(dir.string(), "ZOZ.ini");
    ASSERT_TRUE(ini);
    EXPECT_EQ(fs::path(*ini).filename(), "Zoz.INI");
    auto pdf = platform::FindFileNoCase(dir.string(), "HELP.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(fs::path(*pdf).filename(), "help.pdf");
    // A name that is not in the folder, and a folder that does not exist, both give an empty
    // optional rather than an error.
    EXPECT_FALSE(platform::FindFileNoCase(dir.string(), "PTEHIST.ini"));
    EXPECT_FALSE(platform::FindFileNoCase((dir / "missing").string(), "ZOZ.ini"));
}

// The installed program folder reaches its configuration through links to
// /etc; a site that deleted the file there has no file, not an empty one.
TEST(Paths, FindFileNoCaseFollowsLinksAndSkipsLinksToNothing) {
    fs::path dir = fs::path(testing::TempDir()) / "zoz_links";
    fs::remove_all(dir);
    fs::create_directories(dir / "etc");
    std::ofstream(dir / "etc" / "PTESELF.ini") << "x";
    // dir/PTESELF.ini points at a real file, while dir/zoz.INI points at etc/ZOZ.ini, which is
    // never created, so that link dangles.
    fs::create_symlink(dir / "etc" / "PTESELF.ini", dir / "PTESELF.ini");
    fs::create_symlink(dir / "etc" / "ZOZ.ini", dir / "zoz.INI");  // deleted in /etc
    auto self = platform::FindFileNoCase(dir.string(), "pteself.ini");
    ASSERT_TRUE(self);
    // Link and target share the name PTESELF.ini, so this check cannot tell which of the two paths
    // came back.
    EXPECT_EQ(fs::path(*self).filename(), "PTESELF.ini");
    // The dangling link matches the name in any case but must be skipped, giving no result.
    EXPECT_FALSE(platform::FindFileNoCase(dir.string(), "ZOZ.ini"));
    fs::remove_all(dir);
}

TEST(Paths, ExpandHomeOnlyForLeadingTilde) {
    // HOME is overwritten here and not restored.
    setenv("HOME", "/home/tech", 1);
    EXPECT_EQ(platform::ExpandHome("~/RX9ZOZ/Data"), "/home/tech/RX9ZOZ/Data");
    // A tilde in the middle of a path and the ~user form are both returned untouched.
    EXPECT_EQ(platform::ExpandHome("/srv/~/x"), "/srv/~/x");
    EXPECT_EQ(platform::ExpandHome("~user/x"), "~user/x");
}

// An installed program keeps its trace logs in the user's state folder; one
// run from its build folder keeps them below the working folder.
TEST(Paths, TraceLogFolderOfInstalledAndBuiltPrograms) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string keepState = oldState ? oldState : "";
    const std::string keepHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/tech", 1);
    // The expected folder for a program not taken as installed: log below the working folder,
    // computed at test time.
    const std::string here = (fs::current_path() / "log").string();
    struct Case {
        const char* programFolder;
        const char* stateHome;  // nullptr: not set
        std::string folder;
    };
    // Installed means exactly /usr/lib/zoz, with or without a trailing slash. An absolute
    // XDG_STATE_HOME replaces HOME/.local/state, while a relative one is ignored. /usr/lib/zozx,
    // /usr/libexec/zoz and /work/build/bin all fall back to the working folder, even with a state
    // home set.
    const Case cases[] = {
        {"/usr/lib/zoz", nullptr, "/home/tech/.local/state/zoz/log"},
        {"/usr/lib/zoz/", "/var/tmp/st", "/var/tmp/st/zoz/log"},
        {"/opt/site/lib/zoz", "relative/st", "/home/tech/.local/state/zoz/log"},
        {"/work/build/bin", "/var/tmp/st", here},
        {"/usr/lib/zozx", nullptr, here},
        {"/usr/libexec/zoz", nullptr, here},
    };
    for (const Case& c : cases) {
        if (c.stateHome)
            setenv("XDG_STATE_HOME", c.stateHome, 1);
        else
            unsetenv("XDG_STATE_HOME");
        // Streaming the program folder names the failing case.
        EXPECT_EQ(platform::TraceLogFolder(c.programFolder), c.folder) << c.programFolder;
    }
    // An originally unset XDG_STATE_HOME is unset again rather than set empty; HOME is always set
    // back, to empty if it had no value.
    if (oldState)
        setenv("XDG_STATE_HOME", keepState.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    setenv("HOME", keepHome.c_str(), 1);
}
