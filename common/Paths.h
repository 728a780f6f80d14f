#pragma once

#include <QString>

// Path splitting. Paths use "/" only; "\" and ":" are ordinary name characters.

// The program's folder, ending in "/".
QString GetAppFolder();
// File name without folder and without extension ("a.b" for "/pics/a.b.jpg").
QString GetPathFileName(const QString &path);
// Lower-case extension with its dot (".jpg"), or empty.
QString GetPathFileExt(const QString &path);
// Folder part ending in "/", or empty when the path has no "/".
QString GetPathFolder(const QString &path);
