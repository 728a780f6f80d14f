/*
 * Wraps the dialog service's folder browser and message box for the program's callers.
 */
#include "common/UserDialogs.h"

#include "common/FileUtils.h"
#include "platform/DialogService.h"
#include "platform/Folders.h"

QString SelectFolder(const QString &title, const QString &startFolder)
{
    // Any other path kind opens the browser with no folder preselected.
    const QString start = GetPathKind(startFolder) == 2 ? startFolder : QString();
    return WithTrailingSlash(Dialogs().selectFolder(title, start));
}

int ShowMessageBox(const QString &text)
{
    Dialogs().showMessage(text, QStringLiteral("提示"));
    return 1;
}
