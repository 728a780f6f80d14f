#pragma once

#include <QString>

// Makes sure a folder exists, is a real folder (not a symbolic link), belongs
// to the current user and is closed to everyone else (mode 0700). Missing
// parents are created. A folder that belongs to another user cannot be made
// private and raises QxError, as does any failure to create it.
void EnsurePrivateFolder(const QString &folder);
