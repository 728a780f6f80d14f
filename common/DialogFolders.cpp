/*
 * Runs the open and save file dialogs so that each one starts in the folder last chosen under the
 * same request name. That folder is stored in the settings INI file, in the DialogFolders section.
 * Both public calls follow the same order: pick the starting folder, show the dialog, then store
 * the folder of the choice. Failures to read or write the settings are swallowed, so the dialog
 * itself is never blocked.
 */
#include "common/DialogFolders.h"

#include "common/FastIniFile.h"
#include "common/FileUtils.h"
#include "common/Paths.h"

#include <QDir>

#include <exception>

const QString DialogFoldersSection = QStringLiteral("DialogFolders");

namespace {

// A request with no name reads nothing. A stored folder is used only when GetPathKind reports kind
// 2; otherwise the caller's initialFolder stays, and an empty one becomes the home folder.
void startInRememberedFolder(FileDialogRequest &request, const QString &settingsPath)
{
    QString folder;
    try {
        if (!request.name.isEmpty())
            folder = TIniFile(settingsPath).ReadString(DialogFoldersSection, request.name, {});
    } catch (const std::exception &) {
        // An unreadable settings file remembers nothing; the dialog still opens.
    }
    if (!folder.isEmpty() && GetPathKind(folder) == 2)
        request.initialFolder = folder;
    else if (request.initialFolder.isEmpty())
        request.initialFolder = QDir::homePath();
}

void rememberFolderOf(const FileDialogRequest &request, const QString &chosen, const QString &settingsPath)
{
    const QString folder = GetPathFolder(chosen);
    // Nothing is stored for an unnamed request, or when the chosen path yields no folder.
    if (request.name.isEmpty() || folder.isEmpty())
        return;
    try {
        TIniFile(settingsPath).WriteString(DialogFoldersSection, request.name, folder);
    } catch (const std::exception &) {
        // A settings file that cannot be written costs the remembered folder
        // only; the user's choice stands.
    }
}

} // namespace

QStringList OpenFilesRemembered(FileDialogRequest request, const QString &settingsPath)
{
    // The request is a by-value copy, so the folder chosen here never reaches the caller's
    // request.
    startInRememberedFolder(request, settingsPath);
    const QStringList chosen = Dialogs().openFiles(request);
    // When several files are chosen, only the first one's folder is remembered; a cancelled dialog
    // (empty list) stores nothing.
    if (!chosen.isEmpty())
        rememberFolderOf(request, chosen.first(), settingsPath);
    return chosen;
}

QString SaveFileRemembered(FileDialogRequest request, const QString &settingsPath)
{
    startInRememberedFolder(request, settingsPath);
    const QString chosen = Dialogs().saveFile(request);
    if (!chosen.isEmpty())
        rememberFolderOf(request, chosen, settingsPath);
    return chosen;
}
