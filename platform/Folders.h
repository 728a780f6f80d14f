#pragma once

#include <QString>

// Where the program keeps its own files. Every folder returned ends in "/".

// The executable's folder when it is writable, otherwise the per-user data
// folder (created on demand). Settings, list files and the work folder live here.
QString ProgramFolder();

// The per-user engine folder (normally ~/.local/share/qxsoft/ffmpeg/), created
// with mode 0700 on demand.
QString EngineFolder();

// The executable's own folder.
QString ExecutableFolder();

// Tests point the folders at temporary places; an empty path restores the default.
void SetProgramFolderOverride(const QString &folder);
void SetExecutableFolderOverride(const QString &folder);
void SetEngineFolderOverride(const QString &folder);

// Adds a trailing "/" when missing (an empty text stays empty).
QString WithTrailingSlash(const QString &folder);
