#pragma once

#include "platform/DialogService.h"

#include <QString>
#include <QStringList>

// File dialogs that open in the folder where they were last confirmed. The
// folder is kept per dialog, under the request's name, in a section of its own
// of the settings file, so it is still there after a restart. A dialog with
// nothing remembered (or whose folder is gone) opens in the request's own
// initial folder, or in the home folder when it names none.

// The open dialog's chosen files; empty when cancelled.
QStringList OpenFilesRemembered(FileDialogRequest request, const QString &settingsPath);
// The save dialog's chosen file; empty when cancelled.
QString SaveFileRemembered(FileDialogRequest request, const QString &settingsPath);

// The settings section that holds the folders, one key per dialog name.
extern const QString DialogFoldersSection;
