#pragma once

#include <QString>

// The folder browser and the message box of the program, shown through the
// dialog service.

// The chosen folder ending in "/", or empty when cancelled. `startFolder` is
// preselected when it names an existing folder.
QString SelectFolder(const QString &title, const QString &startFolder);

// A top-most box with one OK button captioned "提示". Returns the OK button's
// identifier (1); callers ignore it.
int ShowMessageBox(const QString &text);
