/*
 * Walks a folder tree with POSIX directory calls and collects the paths of regular files whose
 * extension is in a mask list. SearchFiles clears the list, checks that the start path is a
 * folder, and hands a path ending in a slash to a Search object. Search::folder recurses depth
 * first and appends matches straight to the caller's list, which it holds by reference. A set of
 * device and inode pairs is shared across the whole recursion. MatchesMaskList unifies separators
 * and letter case, splits the list with maskItems and compares whole items with "*" plus the
 * extension.
 */
#include "common/FileSearch.h"

#include "common/FileUtils.h"
#include "common/MessagePump.h"
#include "common/Paths.h"
#include "common/StopFlag.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

bool isBlank(QChar c)
{
    // Every code unit up to the space counts as a blank, so tabs, line breaks and other control
    // characters also separate mask items.
    return c.unicode() <= 0x20;
}

// Splits a mask list (already lower-cased, separators turned into ",") into
// its non-empty items; a double-quoted item is taken whole, "" inside it
// standing for one quote.
QStringList maskItems(const QString &masks)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = masks.size();
    while (i < n) {
        const QChar c = masks.at(i);
        if (c == ',' || isBlank(c)) {
            ++i;
            continue;
        }
        QString item;
        // Example: the text `"*.j""pg",*.png` yields the items `*.j"pg` and `*.png`. A quote left
        // open takes the rest of the text as its item.
        if (c == '"') {
            ++i;
            while (i < n) {
                if (masks.at(i) == '"') {
                    if (i + 1 < n && masks.at(i + 1) == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += masks.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && masks.at(i) != ',' && !isBlank(masks.at(i)))
                ++i;
            item = masks.mid(start, i - start);
        }
        // A pair of empty quotes yields nothing, so no empty item ever reaches the comparison.
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

bool isSystemFolderPath(const QString &path)
{
    // The test is a substring match on the whole lower-cased path. Any entry whose path contains
    // either name, at any depth, is skipped.
    const QString lower = AsciiLower(path);
    return lower.contains(QLatin1String("$recycle.bin"))
           || lower.contains(QLatin1String("system volume information"));
}

bool isSkippedFileName(const QString &name)
{
    return SameTextAscii(name, QStringLiteral("Thumbs.db"))
           || SameTextAscii(name, QStringLiteral("desktop.ini"))
           || SameTextAscii(name, QStringLiteral("vssver.scc")) || name.startsWith(QLatin1String("~$"));
}

class Search {
public:
    Search(QStringList &list, const QString &masks) : list_(list), masks_(masks) {}

    // Searches one folder (ending in "/"); false when a stop was asked.
    bool folder(const QString &folder)
    {
        const QByteArray native = QFile::encodeName(folder);
        DIR *dir = ::opendir(native.constData());
        if (!dir)
            return true;
        // A folder reached twice (through a bind mount) is searched once.
        struct stat st;
        // The device and inode pair identifies the folder itself, whatever path reached it.
        // insert's second is false when the pair is already in visited_. A folder whose fstat
        // fails is skipped in the same way.
        if (::fstat(::dirfd(dir), &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second) {
            ::closedir(dir);
            return true;
        }
        // All names are read and the handle is closed before recursing, so only one folder handle
        // is open at a time however deep the tree. Sorting compares UTF-16 code units, so "B"
        // comes before "a".
        QStringList names;
        while (const dirent *entry = ::readdir(dir))
            names << QFile::decodeName(entry->d_name);
        ::closedir(dir);
        std::sort(names.begin(), names.end());

        for (const QString &name : names) {
            // The stop flag is checked before each entry. A false result passes up through every
            // recursive call, so the whole search unwinds at once and keeps the paths already
            // listed.
            if (StopRequested)
                return false;
            PumpMessages();
            // Only the trimmed name is tested against the dot entries. The untrimmed name builds
            // the path, so names with blanks at their ends are still reached.
            const QString trimmed = TrimBlanks(name);
            if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
                continue;
            const QString path = folder + name;
            if (isSystemFolderPath(path))
                continue;
            const QByteArray nativePath = QFile::encodeName(path);
            struct stat entry;
            // lstat does not follow links, so a link to a folder is not S_ISDIR here and is never
            // recursed into.
            if (::lstat(nativePath.constData(), &entry) != 0)
                continue;
            if (S_ISDIR(entry.st_mode)) {
                if (!this->folder(path + '/'))
                    return false;
                continue;
            }
            // Links are followed to files only, never into folders.
            if (S_ISLNK(entry.st_mode) && ::stat(nativePath.constData(), &entry) != 0)
                continue;
            // After the stat above, a link to a file looks like that file. Devices, FIFOs, sockets
            // and dangling links are dropped.
            if (!S_ISREG(entry.st_mode))
                continue;
            if (!isSkippedFileName(name) && MatchesMaskList(name, masks_))
                list_ << path;
        }
        return true;
    }

private:
    QStringList &list_;
    const QString &masks_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace

void SearchFiles(const QString &folder, QStringList &list, const QString &masks)
{
    list.clear();
    // GetPathKind follows links and gives 2 only for a folder. For a missing path or a file, the
    // list stays empty.
    if (GetPathKind(folder) != 2)
        return;
    // The start path is trimmed and given a trailing slash, so folder can append entry names
    // directly.
    Search(list, masks).folder(WithTrailingSlash(TrimBlanks(folder)));
}

bool MatchesMaskList(const QString &fileName, const QString &masks)
{
    const QString ext = GetPathFileExt(fileName);
    QString text = masks;
    // ";" and the full-width comma and semicolon all become ",", so maskItems splits on a single
    // separator.
    text.replace(QChar(0xFF0C), ',').replace(';', ',').replace(QChar(0xFF1B), ',');
    const QStringList items = maskItems(AsciiLower(text));
    // Example: the masks "*.JPG; *.png" become the items "*.jpg" and "*.png". A name without an
    // extension is compared with "*".
    if (items.contains(QLatin1String("*.*")))
        return true;
    return items.contains(ext.isEmpty() ? QStringLiteral("*") : QStringLiteral("*") + ext);
}
