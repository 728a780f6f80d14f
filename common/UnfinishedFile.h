#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A user's file is written beside its place under a name of its own and put
// in the target's place only once whole, so a failed, stopped or killed run
// never leaves half a file where a good one was, and never touches any other
// file of the user's.
//
// The unfinished file is hidden, beside the target, and made for this run
// alone: "." + the target's file name + ".qxpartial-" + process id + "-" +
// 16 random hexadecimal digits + the target's extension (which picks the
// container). It is created empty and exclusively, so no file of the user's
// is ever opened or removed under that name. A killed run leaves it behind;
// the next run to the same target removes such leftovers, and only those
// that are certainly the program's own: named so for this target, a regular
// file of this user's, made by a process that is gone.
class TUnfinishedFile {
public:
    TUnfinishedFile() = default;
    TUnfinishedFile(TUnfinishedFile &&other) noexcept;
    TUnfinishedFile &operator=(TUnfinishedFile &&other) noexcept;
    TUnfinishedFile(const TUnfinishedFile &) = delete;
    TUnfinishedFile &operator=(const TUnfinishedFile &) = delete;
    // Abandons a file neither committed nor abandoned.
    ~TUnfinishedFile();

    // Starts writing `target`: refuses a target that is one of the files the
    // run reads (CheckOutputIsNotInput) or whose folder is missing
    // ("输出目录不存在!\r\n" + target), removes the target's leftovers and
    // creates the unfinished file, with the permission bits of the file it
    // will replace ("文件保存失败!\r\n" + target + reason when it cannot).
    static TUnfinishedFile Begin(const QString &target, const QStringList &inputs);

    // Whether Begin made a file that is neither committed nor abandoned yet.
    bool Active() const { return !path_.isEmpty(); }
    // Where the writer writes.
    const QString &Path() const { return path_; }
    const QString &Target() const { return target_; }

    // Whether the writer left a file: one is there and it holds something.
    // Begin's file is empty, and no file the program writes ever is.
    bool Written() const;

    // Puts the written file in the target's place in one rename: flushed to
    // disk first, with the replaced file's permission bits and group, and
    // the folder flushed after. On failure the unfinished file is removed,
    // the target stays as it was, and "文件改名失败\r\n" + target + the reason
    // is raised.
    void Commit();

    // Removes the unfinished file, whatever the writer left there.
    void Abandon();

    // `message` with the unfinished file's name replaced by the target's:
    // the user knows the file by the name they chose.
    QString InTargetsName(const QString &message) const;

private:
    QString target_;
    QString path_;
};

// Raises "输出文件不能是输入文件!\r\n" + target when the target is one of
// the files the run reads (also through a link or a hard link), so no input
// is ever lost.
void CheckOutputIsNotInput(const QString &target, const QStringList &inputs);

// Writes the user's file `target` from the files `inputs` in one go: Begin,
// `write` fills the unfinished file, Commit. True when the new file took the
// target's place; false, with the target untouched, when `write` returned
// without leaving a file (a stop). Any failure abandons the unfinished file,
// leaves the target as it was and raises, naming the target rather than the
// unfinished file.
bool WriteThroughUnfinishedFile(const QString &target, const QStringList &inputs,
                                const std::function<void(const QString &unfinished)> &write);
