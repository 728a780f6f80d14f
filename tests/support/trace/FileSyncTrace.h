#pragma once

#include <QString>
#include <QStringList>

#include <string>

// Records, in order, the calls that flush files to disk and rename them, as
// the C library sees them: a test program that uses this defines fsync,
// fdatasync and the rename calls itself, so every such call of the program's
// code (and of the libraries it loads) passes through here on its way to the
// C library. Each entry reads "fsync <path>" (the file or folder flushed) or
// "rename <from> -> <to>". Nothing is recorded between traces.
class FileSyncTrace {
public:
    FileSyncTrace();
    ~FileSyncTrace();
    FileSyncTrace(const FileSyncTrace &) = delete;
    FileSyncTrace &operator=(const FileSyncTrace &) = delete;

    QStringList Calls() const;

    // Whether `file` was flushed before it was renamed to `target`, and the
    // folder of `target` flushed after that: the rename of a finished file
    // that a power loss cannot undo. `file` is matched by its folder and
    // whether its name holds `fileMark` (the unfinished file's name is made
    // at run time); empty when it holds, else what is missing.
    std::string DurableRename(const QString &fileMark, const QString &target) const;
};
