#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A user's file is written under this name beside its place and renamed over
// it only once whole, so a failed, stopped or killed run never leaves half a
// file where a good one was. The extension stays last (it picks the
// container); `ext` overrides the target's own (".lrc" beside a video).
QString UnfinishedFileName(const QString &target, const QString &ext = QString());

// Raises "输出文件不能是输入文件!\r\n" + target when the target, or the
// unfinished file cleared before writing it, is one of the files the run
// reads (also through a link or a hard link), so no input is ever lost.
void CheckOutputIsNotInput(const QString &target, const QStringList &inputs, const QString &ext = QString());

// Writes the user's file `target` from the files `inputs`: refuses an output
// that is an input (as above) or whose folder is missing ("输出目录不存在!\r\n"
// + target), clears the unfinished file, lets `write` fill
// it and puts it in the target's place in one rename, which replaces a link
// there instead of writing through it. True when the new file took the
// target's place; false, with the target untouched, when `write` returned
// without leaving a file (a stop). Any failure removes the unfinished file,
// leaves the target as it was and raises, naming the target rather than the
// unfinished file.
bool WriteThroughUnfinishedFile(const QString &target, const QStringList &inputs,
                                const std::function<void(const QString &unfinished)> &write,
                                const QString &ext = QString());
