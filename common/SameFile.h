#pragma once

#include <QString>
#include <QStringList>

// Whether two paths name the same file: the same path once links, "." and
// ".." are resolved, or, where both exist, the same device and inode (a hard
// link, a bind mount).
bool IsSameFile(const QString &a, const QString &b);

// The first of `candidates` that is the same file as `path`, or an empty text.
QString FindSameFile(const QString &path, const QStringList &candidates);
