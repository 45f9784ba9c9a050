/*
 * Maps each child screen to its form name, its menu button, its menu bar and caption, the location
 * text it shows, and the location call that reaches it. The table is indexed by Child, so its rows
 * must stay in enum order. Lookups go by screen, by button name, or by location call. Some calls
 * are shared by several screens, and those are resolved through the screen that is currently
 * active.
 */
#include "Navigation.h"

#include <array>

namespace ZOZ {

namespace {

using L = LocationCall;
using M = MenuBar;

// clang-format off
constexpr std::array<NavEntry, kChildCount> kTable{{
    {Child::MainMenu,      "FMainMenu",      nullptr,              M::None,           nullptr,             "",                                                 L::None},
    {Child::SoftVer,       "FSoftVer",       "cmdSystemSWVersion", M::Maintenance,    "System SW Version", "/SYSTEM SW VERSION",                               L::SWVer},
    {Child::LogSelect,     "FLogSelect",     "cmdLogs",            M::None,           nullptr,             "/LOG",                                             L::None},
    {Child::Hist,          "FLogView",       nullptr,              M::None,           nullptr,             "/LOG\n/HISTORICAL DATA",                           L::LogSelect},
    {Child::STestSelect,   "FSTestSelect",   "cmdTest",            M::Maintenance,    "Test",              "/TEST",                                            L::Test},
    {Child::STestDL,       "FLogView",       nullptr,              M::None,           nullptr,             "/TEST\n/SELF TEST DOWNLOAD",                       L::TestSelect},
    {Child::Monitoring,    "FMonitoring",    "cmdMonitoring",      M::Maintenance,    "Unit-ID",           "/UNIT ID",                                         L::Monitoring},
    {Child::OtherMainte,   "FOtherMainte",   "cmdOtherFunctions",  M::Maintenance,    "Other functions",   "/OTHER FUNCTIONS",                                 L::OtherMainte},
    {Child::ViewFile,      "FLogView",       nullptr,              M::None,           nullptr,             "/OTHER FUNCTIONS\n/VIEW FILE",                     L::OtherFunctions},
    {Child::SoftDown,      "FSoftDownSelect","cmdSWDownload",      M::Administration, "Software Download", "/SW DOWNLOAD",                                     L::SoftDown},
    {Child::OtherAdmin,    "FOtherAdmin",    "cmdAdminOthers",     M::Administration, "Other functions",   "/ADMIN OTHER FUNCTIONS",                           L::AdminMainte},
    {Child::CRC,           "FCRC",           nullptr,              M::None,           nullptr,             "/OTHER FUNCTIONS\n/CRC VERIFICATION",              L::OtherFunctions},
    {Child::SoftDLfromZOZ, "FSoftDLfromZOZ", nullptr,              M::None,           nullptr,             "/SW DOWNLOAD\n/DOWNLOAD FROM ZOZ",                 L::SoftDNSelect},
    {Child::AddToSW,       "FAddToSW",       nullptr,              M::None,           nullptr,             "/ADMIN OTHER FUNCTIONS\n/ADD TO AVAILABLE SOFTWARE", L::AddToSW},
    {Child::VisualTest,    "FVisualTest",    nullptr,              M::None,           nullptr,             "/TEST\n/VISUAL TEST EXECUTED",                     L::TestSelect},
    {Child::PatternTest,   "FPatternTest",   nullptr,              M::None,           nullptr,             "/TEST\n/PATTERN TEST EXECUTED",                    L::TestSelect},
}};
// clang-format on

bool SharedByScreens(LocationCall call) {
    // Each of these calls is the reachedBy of several rows, so a call alone cannot pick the
    // location text.
    return call == L::OtherFunctions || call == L::LogSelect || call == L::TestSelect;
}

}  // namespace

std::span<const NavEntry> NavTable() {
    // Callers receive a view of the whole table in Child order, MainMenu through PatternTest.
    return kTable;
}

const NavEntry& NavFor(Child child) {
    const int i = Index(child);
    // An index out of range falls back to the MainMenu row instead of reading past the array.
    return kTable[i >= 0 && i < kChildCount ? i : 0];
}

const NavEntry* NavForButton(const std::string& button) {
    // Rows with no button are skipped, so only screens opened from a menu command can match.
    for (const NavEntry& e : kTable)
        if (e.button && button == e.button) return &e;
    return nullptr;
}

std::optional<std::string> LocationText(LocationCall call, Child active) {
    // None yields no text. This also means the rows whose reachedBy is None are never found by
    // this function.
    if (call == L::None) return std::nullopt;
    // ChildScrEND yields an empty string, which is distinct from returning no text.
    if (call == L::ChildScrEND) return std::string();
    if (SharedByScreens(call)) {
        const NavEntry& e = NavFor(active);
        // For example, TestSelect with VisualTest active gives "/TEST\n/VISUAL TEST EXECUTED",
        // while with SoftVer active it gives no text.
        if (e.reachedBy == call) return std::string(e.location);
        return std::nullopt;
    }
    for (const NavEntry& e : kTable)
        if (e.reachedBy == call) return std::string(e.location);
    return std::nullopt;
}

}  // namespace ZOZ
