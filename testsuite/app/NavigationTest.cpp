// The navigation table: what leads to each screen and the location texts the
// main menu shows.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "app/Navigation.h"

using namespace ZOZ;

// NavTable has one entry per child in enum order, so NavTable()[Index(c)] is the entry for c.
TEST(Navigation, EveryChildHasItsEntryInChildOrder) {
    ASSERT_EQ(NavTable().size(), size_t(kChildCount));
    for (int i = 0; i < kChildCount; ++i)
        EXPECT_EQ(Index(NavTable()[i].child), i);
}

// Each main-menu button name leads to its child and its location text. Unknown or empty names give
// nullptr.
TEST(Navigation, ButtonsAndMenuItemsLeadToTheirScreens) {
    const struct {
        const char* button;
        Child child;
        const char* location;
    } buttons[] = {
        {"cmdSystemSWVersion", Child::SoftVer, "/SYSTEM SW VERSION"},
        {"cmdTest", Child::STestSelect, "/TEST"},
        {"cmdMonitoring", Child::Monitoring, "/UNIT ID"},
        {"cmdOtherFunctions", Child::OtherMainte, "/OTHER FUNCTIONS"},
        {"cmdLogs", Child::LogSelect, "/LOG"},
        {"cmdSWDownload", Child::SoftDown, "/SW DOWNLOAD"},
        {"cmdAdminOthers", Child::OtherAdmin, "/ADMIN OTHER FUNCTIONS"},
    };
    for (const auto& b : buttons) {
        const NavEntry* e = NavForButton(b.button);
        ASSERT_NE(e, nullptr) << b.button;
        EXPECT_EQ(e->child, b.child) << b.button;
        EXPECT_STREQ(e->location, b.location) << b.button;
    }
    EXPECT_EQ(NavForButton("cmdHelp"), nullptr);
    EXPECT_EQ(NavForButton(""), nullptr);

    const struct {
        MenuBar menu;
        const char* item;
        Child child;
        const char* location;  // what the item's location call shows
    } items[] = {
        {MenuBar::Maintenance, "System SW Version", Child::SoftVer, "/SYSTEM SW VERSION"},
        {MenuBar::Maintenance, "Test", Child::STestSelect, "/TEST"},
        {MenuBar::Maintenance, "Unit-ID", Child::Monitoring, "/UNIT ID"},
        {MenuBar::Maintenance, "Other functions", Child::OtherMainte, "/OTHER FUNCTIONS"},
        {MenuBar::Administration, "Software Download", Child::SoftDown, "/SW DOWNLOAD"},
        {MenuBar::Administration, "Other functions", Child::OtherAdmin, "/ADMIN OTHER FUNCTIONS"},
    };
    // Counting the entries that have a menu item proves these six are the only menu-bar items.
    int withItem = 0;
    for (const NavEntry& e : NavTable())
        if (e.menuItem) ++withItem;
    EXPECT_EQ(withItem, int(std::size(items)));
    for (const auto& it : items) {
        const NavEntry& e = NavFor(it.child);
        EXPECT_EQ(e.menu, it.menu) << it.item;
        EXPECT_STREQ(e.menuItem, it.item);
        // The menu activates first, so the item's call sees its own screen active.
        EXPECT_EQ(LocationText(e.reachedBy, it.child), std::optional<std::string>(it.location))
            << it.item;
    }
}

// LocationText gives the text to show for a location call made while a given child is active. An
// empty optional means the shown text stays as it is, and "" clears it. Single-screen calls give
// their text whatever child is active. Family calls such as OtherFunctions or TestSelect give a
// two-line text only for their own sub-screens; for any other child, including the family's own
// menu, the text is left unchanged.
TEST(Navigation, LocationFamilyTexts) {
    using L = LocationCall;
    const std::optional<std::string> unchanged;
    const struct {
        L call;
        Child active;
        std::optional<std::string> text;
    } cases[] = {
        {L::SWVer, Child::MainMenu, "/SYSTEM SW VERSION"},
        {L::Test, Child::CRC, "/TEST"},
        {L::Monitoring, Child::Monitoring, "/UNIT ID"},
        {L::OtherMainte, Child::OtherMainte, "/OTHER FUNCTIONS"},
        {L::SoftDown, Child::SoftDown, "/SW DOWNLOAD"},
        {L::AdminMainte, Child::AddToSW, "/ADMIN OTHER FUNCTIONS"},
        {L::AddToSW, Child::AddToSW, "/ADMIN OTHER FUNCTIONS\n/ADD TO AVAILABLE SOFTWARE"},
        {L::SoftDNSelect, Child::SoftDLfromZOZ, "/SW DOWNLOAD\n/DOWNLOAD FROM ZOZ"},
        {L::OtherFunctions, Child::ViewFile, "/OTHER FUNCTIONS\n/VIEW FILE"},
        {L::OtherFunctions, Child::CRC, "/OTHER FUNCTIONS\n/CRC VERIFICATION"},
        {L::OtherFunctions, Child::SoftVer, unchanged},
        {L::OtherFunctions, Child::OtherMainte, unchanged},
        {L::LogSelect, Child::Hist, "/LOG\n/HISTORICAL DATA"},
        {L::LogSelect, Child::LogSelect, unchanged},
        {L::LogSelect, Child::STestDL, unchanged},
        {L::TestSelect, Child::STestDL, "/TEST\n/SELF TEST DOWNLOAD"},
        {L::TestSelect, Child::VisualTest, "/TEST\n/VISUAL TEST EXECUTED"},
        {L::TestSelect, Child::PatternTest, "/TEST\n/PATTERN TEST EXECUTED"},
        {L::TestSelect, Child::STestSelect, unchanged},
        {L::ChildScrEND, Child::SoftVer, ""},
        {L::None, Child::SoftVer, unchanged},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocationText(c.call, c.active), c.text)
            << int(c.call) << " with child " << Index(c.active);
}

TEST(Navigation, EveryScreenButTheMainMenuIsReachableAndNamed) {
    // The set counts distinct screen names. Three entries share one name, so the set has two fewer
    // elements than there are children.
    std::set<std::string> screens;
    for (const NavEntry& e : NavTable()) {
        ASSERT_NE(e.screen, nullptr);
        screens.insert(e.screen);
        if (e.child == Child::MainMenu) continue;
        // A child other than the main menu must be reachable by a button or a location call and
        // must have a location text.
        EXPECT_TRUE(e.button || e.reachedBy != LocationCall::None) << e.screen;
        EXPECT_NE(std::string(e.location), "") << e.screen;
    }
    // Three children share the log viewer.
    EXPECT_EQ(screens.size(), size_t(kChildCount - 2));
}
