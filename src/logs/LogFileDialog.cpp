/*
 * Runs the save and open dialogs through hooks that the user interface installs, and connects
 * their answers to a LogData store. SaveLogAs offers the store's proposed file name in the start
 * folder and saves the store where the user points. OpenLogFile reads the chosen file for viewing
 * and tells the operator when the file is refused. With no hook installed, both act as if the
 * dialog was cancelled.
 */
#include "logs/LogFileDialog.h"

#include <mutex>

#include "platform/Message.h"
#include "platform/Paths.h"

namespace ZOZ::Logs {
namespace {

std::mutex gMutex;
FileDialogHook gSaveHook;
FileDialogHook gOpenHook;

std::optional<std::string> Run(FileDialogHook& slot, const FileDialogParams& params) {
    FileDialogHook hook;
    {
        std::lock_guard lk(gMutex);
        // The hook is copied under the lock and called after it is released, so a hook that
        // installs a hook itself does not deadlock.
        hook = slot;
    }
    if (!hook) return std::nullopt;
    std::optional<std::string> chosen = hook(params);
    // An empty answer is handled like a cancel.
    if (chosen && chosen->empty()) return std::nullopt;
    return chosen;
}

}  // namespace

FileDialogHook SetSaveDialogHook(FileDialogHook hook) {
    std::lock_guard lk(gMutex);
    // The previous hook is returned so the caller can put it back later.
    std::swap(gSaveHook, hook);
    return hook;
}

FileDialogHook SetOpenDialogHook(FileDialogHook hook) {
    std::lock_guard lk(gMutex);
    std::swap(gOpenHook, hook);
    return hook;
}

std::string LogStartFolder() {
    return platform::ExpandHome("~/RX9ZOZ/Data/Sign");
}

std::string WithDefaultExtension(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // A dot counts only after the last slash and not as the first character after it: "a.b/log"
    // gets the default extension, while "a/log.txt" is kept as it is.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    // An empty name or a folder name is passed on unchanged, with no extension added.
    if (hasExt || fileName.empty() || fileName.back() == '/') return fileName;
    return fileName + "." + kLogDefaultExt;
}

SaveOutcome SaveLogAs(const LogData& data, const std::string& title) {
    FileDialogParams params{title, kLogFileFilter, kLogDefaultExt, LogStartFolder(),
                            data.GetSaveFileNameA()};
    std::optional<std::string> chosen = Run(gSaveHook, params);
    if (!chosen) return SaveOutcome::Cancelled;
    // SaveLogs shows its own error message, so this only tells the caller which outcome occurred.
    return data.SaveLogs(WithDefaultExtension(*chosen)) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

OpenOutcome OpenLogFile(const LogData& data) {
    OpenOutcome outcome;
    FileDialogParams params{kOpenDialogTitle, kLogFileFilter, {}, LogStartFolder(), {}};
    std::optional<std::string> chosen = Run(gOpenHook, params);
    if (!chosen) return outcome;
    outcome.fileName = *chosen;
    LogReadResult read = data.GetLogs(*chosen, 0);
    if (!read.ok) {
        outcome.kind = OpenOutcome::Rejected;
        // Every refusal shows the same message; the reason in read.error is not shown.
        platform::ShowMessage(platform::MsgKind::Error, kKindDifferentMessage);
        return outcome;
    }
    outcome.kind = OpenOutcome::Opened;
    outcome.lines = std::move(read.lines);
    return outcome;
}

}  // namespace ZOZ::Logs
