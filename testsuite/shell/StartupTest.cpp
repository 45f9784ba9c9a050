// Start-up: one instance only, and the support files in the program folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/ScriptedDialogs.h"
#include "shell/InstanceLock.h"

using namespace ZOZ;
using platform::ui::ScriptedDialogs;

namespace {

struct TempFolder {
    std::filesystem::path root;
    TempFolder() {
        root = std::filesystem::temp_directory_path() /
               ("zozstart-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(root);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void Touch(const char* name) { std::ofstream(root / name) << "x"; }
    static inline int count = 0;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::InstallMessageHandler();  // as the entry point does first
        oldRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.root.string().c_str());
    }
    void TearDown() override {
        platform::SetMessageHandler({});
        qputenv("XDG_RUNTIME_DIR", oldRuntime.toLocal8Bit());
    }
    TempFolder runtime;
    QString oldRuntime;
    ScriptedDialogs dialogs;
};

TEST_F(StartupTest, SecondStartIsRefusedWhileTheFirstRuns) {
    TempFolder program;
    for (const char* name :
         {"ZOZ.ini", "PTESELF.ini", "PTEHIST.ini", "HELP.pdf", "libbaseforms.so", "Filecopy.avi"})
        program.Touch(name);
    EXPECT_EQ(InstanceLock::Path(), (runtime.root / "RX-9 Sign ZOZ").string());

    InstanceLock first;
    ASSERT_TRUE(zStartUp(first, program.root.string()));
    EXPECT_EQ(dialogs.Count(), 0u);

    InstanceLock second;
    EXPECT_FALSE(zStartUp(second, program.root.string()));
    std::vector<QString> boxes = dialogs.MessageTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Information: Application is already started !!");
    EXPECT_TRUE(first.Held()) << "the first is unaffected";

    first.Release();
    InstanceLock third;
    EXPECT_TRUE(third.TryAcquire()) << "the lock goes with the instance";
}

TEST_F(StartupTest, MissingManualAndClipReportOnlyTheManualAndNoWindowOpens) {
    TempFolder program;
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
