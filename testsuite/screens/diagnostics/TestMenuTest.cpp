// The test menu: where its buttons lead, and the self-test button that is
// usable only when the self-test screen exists. Every test screen reports
// being hidden.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "FakeHost.h"
#include "screens/diagnostics/FMonitoring.h"
#include "screens/diagnostics/FPatternTest.h"
#include "screens/diagnostics/FSTestSelect.h"
#include "screens/diagnostics/FVisualTest.h"

using namespace ZOZ;
using screentest::FakeHost;

namespace {

// Each case uses a fresh menu, enables it and clicks one button. It then expects exactly one
// screen activated and one location change, "ChangeTestSelect".
TEST(TestMenu, EachButtonShowsItsScreenThenTheTestLocation) {
    struct Case {
        const char* button;
        const char* caption;
        const char* label;
        const char* explanation;
        Child child;
    };
    const Case cases[] = {
        {"btn_STestDL", "Self Test Execute", "lbl_STestDLExp", "Self Test is Executed.",
         Child::STestDL},
        {"btn_VTestExec", "Visual Test Execute", "label1", "Visual Test is Executed.",
         Child::VisualTest},
        {"btn_PTestExec", "Pattern Test Execute", "label2", "Pattern Test is Executed.",
         Child::PatternTest},
    };
    for (const Case& c : cases) {
        FakeHost host;
        FSTestSelect menu(&host);
        EXPECT_EQ(menu.windowTitle(), "RX-9 Sign Portable Test Equipment - Test Menu Screen -");
        EXPECT_EQ(menu.findChild<QLabel*>("lbl_title")->text(), "TEST MENU");
        EXPECT_EQ(menu.findChild<QLabel*>("lbl_titleStr")->text(), "Select an item.");
        EXPECT_EQ(menu.findChild<QLabel*>(c.label)->text(), c.explanation);
        QPushButton* button = menu.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(button->text(), c.caption);
        menu.EnableControls(1);
        ASSERT_TRUE(button->isEnabled()) << c.button;
        button->click();
        EXPECT_EQ(host.activated, std::vector<Child>{c.child}) << c.button;
        EXPECT_EQ(host.locations, std::vector<std::string>{"ChangeTestSelect"}) << c.button;
    }
}

// The self-test screen is left out of the existing screens, so its button stays disabled while the
// other test buttons work.
TEST(TestMenu, SelfTestButtonIsUsableOnlyWhenTheSelfTestScreenExists) {
    FakeHost host;
    host.existing = {Child::MainMenu, Child::STestSelect, Child::VisualTest, Child::PatternTest};
    FSTestSelect menu(&host);
    QPushButton* selfTest = menu.findChild<QPushButton*>("btn_STestDL");
    menu.EnableControls(1);
    EXPECT_FALSE(selfTest->isEnabled());
    EXPECT_TRUE(menu.findChild<QPushButton*>("btn_VTestExec")->isEnabled());
    // The click handler, called directly past the disabled button, still activates nothing and
    // changes no location.
    menu.btn_STestDL_Click();
    EXPECT_TRUE(host.activated.empty()) << "no screen to show";
    EXPECT_TRUE(host.locations.empty());

    host.existing.push_back(Child::STestDL);
    // Enabling the controls again rechecks which screens exist, so the button follows the updated
    // list.
    menu.EnableControls(1);
    EXPECT_TRUE(selfTest->isEnabled()) << "activation enables it once the screen exists";
}

// Each of the four test screens reports "ChildScrEND" when hidden and nothing when shown.
TEST(TestScreens, EachReportsBeingHiddenToTheMainMenu) {
    const std::function<std::unique_ptr<FChildBaseForm>(FakeHost&)> makers[] = {
        [](FakeHost& h) { return std::make_unique<FSTestSelect>(&h); },
        [](FakeHost& h) { return std::make_unique<FVisualTest>(&h); },
        [](FakeHost& h) { return std::make_unique<FPatternTest>(&h); },
        [](FakeHost& h) { return std::make_unique<FMonitoring>(&h); },
    };
    for (const auto& make : makers) {
        FakeHost host;
        std::unique_ptr<FChildBaseForm> screen = make(host);
        screen->show();
        EXPECT_TRUE(host.locations.empty()) << screen->objectName().toStdString();
        screen->hide();
        EXPECT_EQ(host.locations, std::vector<std::string>{"ChildScrEND"})
            << screen->objectName().toStdString();
    }
}

}  // namespace
