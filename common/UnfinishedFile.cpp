#include "common/UnfinishedFile.h"

#include "common/FileUtils.h"
#include "common/Paths.h"
#include "common/SameFile.h"
#include "platform/Error.h"
#include "platform/SaveFile.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <mutex>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Tag = QStringLiteral(".qxpartial-");
constexpr int TokenDigits = 16;
constexpr qsizetype MaxNameBytes = 255; // NAME_MAX of the usual file systems
constexpr qsizetype MaxPidDigits = 10;

// The unfinished files of this process that are being written: never
// leftovers, whatever their process id says.
std::mutex liveLock;
QSet<QString> live;

struct NameParts {
    QString folder; // as the target has it: empty or ending in "/"
    QString prefix; // "." + the target's file name + Tag
    QString ext;    // the target's extension, which picks the container
};

// The target's file name is shortened, where it must be, so the whole name
// stays within what a file system takes.
NameParts nameParts(const QString &target)
{
    NameParts parts;
    parts.folder = GetPathFolder(target);
    parts.ext = GetPathFileExt(target);
    QString name = target.mid(parts.folder.size());
    const qsizetype fixed = 1 + Tag.size() + MaxPidDigits + 1 + TokenDigits + QFile::encodeName(parts.ext).size();
    while (!name.isEmpty() && fixed + QFile::encodeName(name).size() > MaxNameBytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    parts.prefix = QStringLiteral(".") + name + Tag;
    return parts;
}

// The process id of a leftover's name, or 0 when the name is not one of
// ours for these parts.
qint64 leftoverProcess(const QString &name, const NameParts &parts)
{
    if (!name.startsWith(parts.prefix) || !name.endsWith(parts.ext))
        return 0;
    const QString middle = name.mid(parts.prefix.size(), name.size() - parts.prefix.size() - parts.ext.size());
    const qsizetype dash = middle.indexOf('-');
    if (dash < 1 || dash > MaxPidDigits || middle.size() - dash - 1 != TokenDigits)
        return 0;
    for (QChar c : middle.left(dash))
        if (c < '0' || c > '9')
            return 0;
    for (QChar c : middle.mid(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    return middle.left(dash).toLongLong();
}

// A process that has ended, or ended and waits for its parent to note it
// (a killed program's zombie): either way it writes nothing any more.
bool processIsGone(qint64 pid)
{
    if (pid == qint64(::getpid()))
        return false; // decided by the live set
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the name, which may hold ") ".
    const QByteArray line = stat.read(4096);
    const qsizetype end = line.lastIndexOf(") ");
    return end >= 0 && end + 2 < line.size() && (line[end + 2] == 'Z' || line[end + 2] == 'X');
}

// Removes the unfinished files that runs to this target left when they were
// killed. A file of another user's, a link, or one whose process still runs
// (another copy of the program at work) stays.
void removeLeftovers(const NameParts &parts)
{
    const QString folder = parts.folder.isEmpty() ? QStringLiteral(".") : parts.folder;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        const qint64 pid = leftoverProcess(name, parts);
        if (pid == 0)
            continue;
        const QString path = parts.folder + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        {
            std::lock_guard guard(liveLock);
            if (live.contains(path))
                continue;
        }
        if (pid == qint64(::getpid()) || processIsGone(pid))
            ::unlink(QFile::encodeName(path).constData());
    }
}

QString randomToken()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), TokenDigits, 16, QLatin1Char('0'));
}

} // namespace

TUnfinishedFile::TUnfinishedFile(TUnfinishedFile &&other) noexcept
    : target_(std::move(other.target_)), path_(std::exchange(other.path_, QString()))
{
}

TUnfinishedFile &TUnfinishedFile::operator=(TUnfinishedFile &&other) noexcept
{
    if (this != &other) {
        Abandon();
        target_ = std::move(other.target_);
        path_ = std::exchange(other.path_, QString());
    }
    return *this;
}

TUnfinishedFile::~TUnfinishedFile()
{
    Abandon();
}

TUnfinishedFile TUnfinishedFile::Begin(const QString &target, const QStringList &inputs)
{
    CheckOutputIsNotInput(target, inputs);
    // Known before any work is done, not after the whole conversion.
    const NameParts parts = nameParts(target);
    if (!parts.folder.isEmpty() && GetPathKind(parts.folder) != 2)
        throw QxError(QStringLiteral("输出目录不存在!\r\n") + target);
    removeLeftovers(parts);

    // The new file is never more open to others than the one it replaces.
    struct stat old {};
    const unsigned mode =
        ::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 0777 : 0666;
    const QString stem = parts.folder + parts.prefix + QString::number(::getpid()) + '-';
    TUnfinishedFile file;
    QString reason;
    for (int attempt = 0; attempt < 8 && !file.Active(); ++attempt) {
        const QString path = stem + randomToken() + parts.ext;
        std::lock_guard guard(liveLock); // a leftover scan never sees it half made
        if (!CreateNewFile(path, mode, &reason)) {
            if (errno == EEXIST)
                continue;
            break;
        }
        live.insert(path);
        file.target_ = target;
        file.path_ = path;
    }
    if (!file.Active())
        throw QxError(QStringLiteral("文件保存失败!\r\n") + target + QStringLiteral("\r\n") + reason);
    return file;
}

bool TUnfinishedFile::Written() const
{
    if (!Active())
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path_).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return st.st_size > 0;
}

void TUnfinishedFile::Commit()
{
    QString reason;
    const bool replaced = Active() && ReplaceFileWith(target_, path_, &reason);
    if (!replaced) {
        Abandon();
        throw QxError(QStringLiteral("文件改名失败\r\n") + target_ +
                      (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
    }
    std::lock_guard guard(liveLock);
    live.remove(std::exchange(path_, QString()));
}

void TUnfinishedFile::Abandon()
{
    if (!Active())
        return;
    ::unlink(QFile::encodeName(path_).constData());
    std::lock_guard guard(liveLock);
    live.remove(std::exchange(path_, QString()));
}

QString TUnfinishedFile::InTargetsName(const QString &message) const
{
    return Active() ? QString(message).replace(path_, target_) : message;
}

void CheckOutputIsNotInput(const QString &target, const QStringList &inputs)
{
    if (!FindSameFile(target, inputs).isEmpty())
        throw QxError(QStringLiteral("输出文件不能是输入文件!\r\n") + target);
}

bool WriteThroughUnfinishedFile(const QString &target, const QStringList &inputs,
                                const std::function<void(const QString &unfinished)> &write)
{
    TUnfinishedFile file = TUnfinishedFile::Begin(target, inputs);
    try {
        write(file.Path());
    } catch (const QxError &e) {
        const QString message = file.InTargetsName(e.message());
        file.Abandon();
        throw QxError(message);
    }
    if (!file.Written())
        return false; // abandoned as it goes
    file.Commit();
    return true;
}
