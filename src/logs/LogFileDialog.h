#pragma once

// Saving and opening log files through the file dialogs. The window installs
// the dialogs as hooks; without a hook a dialog counts as cancelled, so this
// code runs (and is tested) without a user interface. The file-name rules
// (proposed name, start folder, default extension) live here.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logs/LogData.h"

namespace ZOZ::Logs {

inline constexpr char kLogFileFilter[] = "Log Files(*.TXT)|*.TXT||";
inline constexpr char kLogDefaultExt[] = "txt";
inline constexpr char kOpenDialogTitle[] = "Open File";
inline constexpr char kKindDifferentMessage[] = "The kind of file is different !!";

struct FileDialogParams {
    std::string title;
    std::string filter;
    std::string defaultExt;
    std::string startFolder;
    std::string fileName;  // proposed name (save dialog)
};

// Returns the chosen full file name, or nothing when the operator cancels.
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogParams&)>;

// Install a dialog (an empty hook removes it); each returns the previous one.
FileDialogHook SetSaveDialogHook(FileDialogHook hook);
FileDialogHook SetOpenDialogHook(FileDialogHook hook);

// The folder both dialogs start in: RX9ZOZ/Data/Sign in the home folder.
std::string LogStartFolder();

// A chosen name whose last part has no extension gets ".txt".
std::string WithDefaultExtension(const std::string& fileName);

enum class SaveOutcome { Saved, Cancelled, Failed };

// The save procedure of the log screens: proposes GetSaveFileNameA in the
// save dialog titled `title`, then writes the file with SaveLogs.
SaveOutcome SaveLogAs(const LogData& data, const std::string& title);

struct OpenOutcome {
    enum Kind { Opened, Cancelled, Rejected } kind = Cancelled;
    std::string fileName;
    std::vector<std::string> lines;  // when Opened
};

// The viewer's OPEN: the open dialog, then GetLogs; a file that cannot be
// shown gets "The kind of file is different !!".
OpenOutcome OpenLogFile(const LogData& data);

}  // namespace ZOZ::Logs
