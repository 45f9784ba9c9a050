// The window on a LON interface: the connect poll through the real path
// (packet socket, kernel, a tun interface that plays the USB LON interface)
// and the interface pulled out and plugged in again while the window runs.
// Creating a tun interface needs CAP_NET_ADMIN: CI runs as root; elsewhere
// the cases skip with the reason.

#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ShellTestUtil.h"
#include "link/ComDefs.h"
#include "platform/Trace.h"
#include "platform/ui/ScriptedDialogs.h"
#include "screens/FMainMenu.h"
#include "shell/ZOZMain.h"
#include "signsim/Network.h"
#include "signsim/TunServer.h"

using namespace ZOZ;
using namespace ZOZ::Communication;
using platform::ui::ScriptedDialogs;
using shelltest::WaitUntil;

namespace {

const char* const kStatusLabels[] = {"lblIIS1", "lblIIS2", "lblSDS1", "lblSDS2", "lblEDS"};
// Longer than any poll exchange with a silent unit (four 500 ms waits) and
// the ticks around it.
constexpr int kExchangeBoundMs = 20000;

class LonWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!signsim::TunAvailable(&why)) GTEST_SKIP() << why;
        signsim::Scenario scenario = signsim::Scenario::Default();
        scenario.bitRate = 0;
        network_ = std::make_shared<signsim::Network>(scenario);
        name_ = "zw" + std::to_string(::getpid() % 1000000);
        Plug();
        config_ = std::make_unique<shelltest::ConfigFolder>("lon:" + name_);
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(config_->root);  // the trace log goes below it
        window_ = std::make_unique<ZOZMain>(config_->Path());
        window_->show();
        // The test ticks the poll itself, so that it knows where the poll is.
        window_->EnableTimer(false);
    }
    void TearDown() override {
        window_.reset();
        tun_.reset();
        if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_);
    }

    // Header-less rather than of the LON type, so that its coming and going
    // never renumbers the LON interfaces the other suites count.
    void Plug() {
        std::string error;
        tun_ = signsim::TunServer::Start(name_, network_, {.lonType = false}, error);
        ASSERT_TRUE(tun_) << error;
    }
    QString Text(const char* label) { return window_->findChild<QLabel*>(label)->text(); }
    bool AllUnits(const QString& text) {
        for (const char* name : kStatusLabels)
            if (Text(name) != text) return false;
        return true;
    }
    // Ticks the poll as its timer would until `done` holds.
    bool TickUntil(const std::function<bool()>& done, int boundMs = kExchangeBoundMs) {
        return WaitUntil(
            [&] {
                if (done()) return true;
                window_->Timer500_Tick();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                return done();
            },
            boundMs);
    }
    std::string TraceLog() {
        std::ifstream in(platform::TraceLog::Path());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    ScriptedDialogs dialogs_;
    std::shared_ptr<signsim::Network> network_;
    std::string name_;
    std::unique_ptr<signsim::TunServer> tun_;
    std::unique_ptr<shelltest::ConfigFolder> config_;
    std::filesystem::path oldCwd_;
    std::unique_ptr<ZOZMain> window_;
};

TEST_F(LonWindowTest, PollFindsEveryUnitAndOutlivesTheInterfaceBeingPulledOut) {
    ASSERT_TRUE(TickUntil([&] { return AllUnits("CONNECT"); }));
    EXPECT_EQ(dialogs_.Count(), 0u);
    FMainMenu* menu = window_->MainMenuScreen();

    // Pulled out for a moment: the poll of one unit fails silently (a miss),
    // and with the interface back the next request opens it again.
    tun_.reset();
    ASSERT_TRUE(TickUntil([&] {
        for (int32_t unit : {CNCT_IIS1, CNCT_IIS2, CNCT_SDS1, CNCT_SDS2, CNCT_EDS})
            if (menu->MissField(unit) > 0) return true;
        return false;
    }));
    Plug();
    ASSERT_TRUE(TickUntil([&] {
        for (int32_t unit : {CNCT_IIS1, CNCT_IIS2, CNCT_SDS1, CNCT_SDS2, CNCT_EDS})
            if (menu->MissField(unit) > 0) return false;
        return AllUnits("CONNECT");
    }));
    EXPECT_EQ(dialogs_.Count(), 0u) << "a short pull shows nothing";

    // Pulled out for good: after the failed exchange the interface cannot be
    // opened again; the window says so once, the trace log says why, and
    // every unit shows disconnected.
    tun_.reset();
    ASSERT_TRUE(TickUntil([&] { return dialogs_.Count() >= 1; }));
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1u);
    EXPECT_EQ(dialogs_.MessageTexts()[0], "Error: Could not open network interface.");
    EXPECT_TRUE(AllUnits("DISCONNECT"));
    EXPECT_NE(TraceLog().find("lon:" + name_ + ": no network interface named " + name_),
              std::string::npos)
        << TraceLog();

    // Plugged in again, in the same run: the next request opens it.
    Plug();
    ASSERT_TRUE(menu->SendConnectRequest(CNCT_IIS1));
    EXPECT_TRUE(WaitUntil([&] { return Text("lblIIS1") == "CONNECT"; }, kExchangeBoundMs));
    EXPECT_EQ(dialogs_.Count(), 1u);
}

}  // namespace
