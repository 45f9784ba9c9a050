/*
 * Installs save and open hooks for the log code. Each hook turns the log code's dialog parameters
 * into a platform file dialog request and shows that dialog over the active window. It hands back
 * the chosen path, or nothing when the operator cancels.
 */
#include "LogDialogHooks.h"

#include <QApplication>
#include <QStringList>

#include "logs/LogFileDialog.h"
#include "platform/ui/Dialogs.h"

namespace ZOZ {
namespace {

platform::ui::FileDialogRequest ToRequest(const Logs::FileDialogParams& p) {
    platform::ui::FileDialogRequest r;
    r.title = QString::fromStdString(p.title);
    r.folder = QString::fromStdString(p.startFolder);
    r.fileName = QString::fromStdString(p.fileName);
    r.filter = QtNameFilter(p.filter);
    r.defaultSuffix = QString::fromStdString(p.defaultExt);
    return r;
}

// The dialog gives an empty name on cancel, and that becomes nullopt, which tells the log code
// that no file was chosen.
std::optional<std::string> Chosen(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

}  // namespace

QString QtNameFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Reads the parts two at a time as description and patterns, and a lone last part is dropped.
    // For "Log Files(*.TXT)|*.TXT||" the parts are "Log Files(*.TXT)", "*.TXT", "" and "", so the
    // second pair is skipped for its empty description. For "Logs|*.TXT;*.LOG" the result is "Logs
    // (*.TXT *.LOG)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        const QString patterns = parts[i + 1];
        if (desc.isEmpty()) continue;
        // A description that names its patterns already stands as it is.
        if (desc.contains('('))
            filters << desc;
        else
            filters << desc + " (" + QString(patterns).replace(';', ' ') + ")";
    }
    return filters.join(";;");
}

void InstallLogDialogHooks() {
    Logs::SetSaveDialogHook([](const Logs::FileDialogParams& p) {
        return Chosen(platform::ui::GetSaveFileName(QApplication::activeWindow(), ToRequest(p)));
    });
    Logs::SetOpenDialogHook([](const Logs::FileDialogParams& p) {
        return Chosen(platform::ui::GetOpenFileName(QApplication::activeWindow(), ToRequest(p)));
    });
}

}  // namespace ZOZ
