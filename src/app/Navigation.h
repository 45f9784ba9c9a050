#pragma once

// The one table of the program's navigation: for every child screen, the
// screen, the main-menu button and the menu item that lead to it, and the
// location text shown while it is the screen the operator chose. The main
// menu's buttons, its location family, the window's menus and their enabling
// all read it.

#include <optional>
#include <span>
#include <string>

#include "app/Child.h"

namespace ZOZ {

// The members of the main menu's location family; each is named after the
// window's operation that calls it.
enum class LocationCall {
    None,  // reached by a button only
    SWVer,
    Test,
    Monitoring,
    OtherMainte,
    SoftDown,
    AdminMainte,
    AddToSW,
    SoftDNSelect,
    OtherFunctions,
    LogSelect,
    TestSelect,
    ChildScrEND,
};

enum class MenuBar { None, Maintenance, Administration };

struct NavEntry {
    Child child;
    const char* screen;    // the screen's class, also its object name
    const char* button;    // the main-menu button leading here, or nullptr
    MenuBar menu;          // the menu holding the item leading here
    const char* menuItem;  // that item's text, or nullptr
    const char* location;  // location text while this screen is shown
    LocationCall reachedBy;
};

// One entry per child, in child order.
std::span<const NavEntry> NavTable();
const NavEntry& NavFor(Child child);
// The entry whose main-menu button has this object name, or nullptr.
const NavEntry* NavForButton(const std::string& button);

// The location text a member of the family sets while `active` is the active
// child, or nothing when that member leaves the location as it is. Members
// for one screen give its text whatever is active; members shared by several
// screens (OtherFunctions, LogSelect, TestSelect) give the active screen's
// text only when it is one of theirs. ChildScrEND gives the empty text.
std::optional<std::string> LocationText(LocationCall call, Child active);

}  // namespace ZOZ
