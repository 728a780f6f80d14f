#pragma once

#include <QString>

// Raises "输出文件不能是输入文件!" when the output a converter is about to
// delete and replace, or the unfinished file it writes first, is its source
// (also through a link), so the source is never lost.
void CheckOutputIsNotSource(const QString &source, const QString &target, const QString &partial);
