#pragma once

#include <QString>

// Path splitting. Paths use "/" only; "\" and ":" are ordinary name characters.

// The program's folder, ending in "/".
QString GetAppFolder();
// Where to read one of the program's own files (settings, lists): the
// program's folder; when the program moved to the per-user folder (its
// executable's folder is read-only) and that holds no such file yet, the one
// beside the executable. Writes always go to the program's folder.
QString ProgramFileToRead(const QString &name);
// File name without folder and without extension ("a.b" for "/pics/a.b.jpg").
QString GetPathFileName(const QString &path);
// Lower-case extension with its dot (".jpg"), or empty.
QString GetPathFileExt(const QString &path);
// Folder part ending in "/", or empty when the path has no "/".
QString GetPathFolder(const QString &path);
