#pragma once

#include <QString>

#include <cstdint>

// File and folder helpers. Paths use "/" only. Where a rule speaks of an
// "empty file", it means a regular file: devices, FIFOs and sockets are never
// read or deleted by these rules.

// The utility temp folder: a private folder (mode 0700) made under the system
// temp folder on first use with `create` and removed at close-down. Without
// `create` it is the folder in use, or empty when none was made yet. With
// `create` the folder exists afterwards or "文件夹创建失败!\r\n" + path is raised.
QString GetUtilityTempFolder(bool create);

// Forgets the utility temp folder after close-down removed it.
void ForgetUtilityTempFolder();

// A new, empty file in the utility temp folder, created exclusively so no other
// process can take the same name:
// "qxsoft_temp_" + tag + "yyyyMMddHHmmss" + "_" + process id + "_" + n + ext,
// with the first n = 0, 1, 2, ... that is free. `ext` carries its own dot.
QString MakeTempFileName(const QString &tag, const QString &ext);

// 0 nothing there, 1 a file, 2 a folder (symbolic links followed; the path is trimmed).
int GetPathKind(const QString &path);

// Size in bytes of a regular file (0 for a folder or other entry), or -1 when
// nothing is found.
int64_t GetFileSize64(const QString &path);

// Whether a regular file exists at the (trimmed) path; an existing empty file is
// deleted first (raising "文件删除失败\r\n" + path when that fails).
bool CheckFileExists(const QString &path);

// Whether a folder exists at the (trimmed) path; a missing one is created with
// every missing parent first.
bool CheckFolderExists(const QString &path);

// Deletes the file (or symbolic link) at the trimmed path. True when nothing
// but possibly a folder is left there; on failure raises "文件删除失败\r\n" + path
// when `raiseOnFailure`, else returns false.
bool DeleteFileChecked(const QString &path, bool raiseOnFailure);

// Deletes the folder at the trimmed path with all its contents. Symbolic links
// inside are removed, never followed; a link at the path itself is removed
// without touching its target. An empty path, "/" and the user's home folder
// (or any folder holding it) are refused as a failure. True when no folder is
// left there; on failure raises
// "路径删除失败!\r\n" + path when `raiseOnFailure`, else returns false.
bool DeleteFolder(const QString &path, bool raiseOnFailure);

// Whether DeleteFolder refuses the path: an empty or blank one, "/" however
// written, the user's home folder or a folder holding it, or a link to any of them.
bool IsProtectedFolder(const QString &path);

// Qt date-time format of the file times the main window compares.
inline constexpr char FileTimeTextFormat[] = "yyyy-MM-dd HH:mm:ss";

// The creation time (kind 0; the last-write time where the file system keeps
// no creation time) or the last-write time (kind 1) of the file at `path` as
// local time, seconds in steps of 2, formatted with the Qt date-time `format`.
// Empty when no file (folders excluded) is found there.
QString GetFileTimeText(const QString &path, int kind, const QString &format);

class QDateTime;
// The text GetFileTimeText makes from the times of a file: `created` (invalid
// where the file system keeps none) or `lastWritten` per `kind`.
QString FileTimeText(const QDateTime &created, const QDateTime &lastWritten, int kind,
                     const QString &format);
