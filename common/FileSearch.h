#pragma once

#include <QString>
#include <QStringList>

// The recursive picture search behind the add-from-folder commands.

// Clears `list` and fills it with the full paths of the regular files under
// `folder` (and its subfolders, depth first) whose names match `masks`. Each
// folder's names are taken in sorted order, a subfolder's files at the place
// where the subfolder is met. Symbolic links to files are listed; links to
// folders are not searched. Skipped: paths containing "$RECYCLE.BIN" or
// "System Volume Information", and the files "Thumbs.db", "desktop.ini",
// "vssver.scc" (any letter case) and "~$*". The search stops at once, keeping
// what it found, when StopRequested is set; pending events run once per entry.
void SearchFiles(const QString &folder, QStringList &list, const QString &masks);

// Whether the file's extension is one of the mask list's items. Items are
// separated by "," ";" "，" "；" blanks and control characters (a double-quoted
// item is taken whole) and compared whole in any letter case: "*.*" matches
// every name, "*.jpg" every name ending in ".jpg", "*" a name without
// extension; an item such as "a*.jpg" matches nothing.
bool MatchesMaskList(const QString &fileName, const QString &masks);
