#pragma once

// Puts the program's file dialogs behind the log code's save and open hooks,
// so SAVE and OPEN reach the operator (and the scripted dialogs in tests).

#include <QString>
#include <string>

namespace ZOZ {

void InstallLogDialogHooks();

// "Log Files(*.TXT)|*.TXT||" (description|patterns pairs) as a Qt name
// filter: "Log Files(*.TXT)".
QString QtNameFilter(const std::string& filter);

}  // namespace ZOZ
