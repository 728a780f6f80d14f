/*
 * Joins the lyrics of sounds played one after another into one LRC file. Each sound's offset is
 * the sum of the lengths of the sounds before it, checked by durationAt. The lines of every sound
 * after the first get a new fixed-width tag from lyricLine, shifted by that offset plus 1 ms. The
 * merged lines are written in play order as UTF-8 with CR LF line ends.
 */
#include "compose/LyricsMerge.h"

#include "common/Paths.h"
#include "compose/LrcFinder.h"
#include "compose/LrcTime.h"
#include "compose/Lyrics.h"
#include "platform/Error.h"
#include "platform/SaveFile.h"

namespace {

qint64 durationAt(const QStringList &durations, qsizetype index)
{
    // Only indexes 0 to soundFiles.size() − 2 are ever asked for, so the last sound's own length
    // is never read and a list one entry short is enough.
    if (index >= durations.size())
        throw QxError(QStringLiteral("声音时长列表不完整!"));
    bool ok = false;
    const qint64 ms = durations.at(index).toLongLong(&ok);
    if (!ok || ms < 0)
        throw QxError(QStringLiteral("声音时长无效: ") + durations.at(index));
    return ms;
}

QString lyricLine(qint64 ms, const QString &text)
{
    return QLatin1Char('[') + FormatLrcTime(ms) + QLatin1Char(']') + text;
}

} // namespace

void MergeLrcFiles(const QStringList &soundFiles, const QStringList &durations, const QString &target,
                   SoundsWithoutLyrics withoutLyrics)
{
    QStringList merged;
    qint64 offset = 0;
    for (qsizetype i = 0; i < soundFiles.size(); ++i) {
        const QString &sound = soundFiles.at(i);
        // Running sum: with lengths "5000" and "3000", the third sound starts at 8000 ms, so its
        // line at 1234 ms becomes 9235 ms.
        if (i > 0)
            offset += durationAt(durations, i - 1);
        const QString lrc = FindLrcFileFor(sound);
        if (lrc.isEmpty()) {
            if (withoutLyrics == SoundsWithoutLyrics::ShowName)
                merged.append(lyricLine(offset + 1, GetPathFileName(sound)));
            continue;
        }
        const QStringList lines = LoadLrcFile(lrc);
        // The first sound's lines are copied as they are, without the 1 ms shift.
        if (i == 0) {
            merged.append(lines);
            continue;
        }
        for (const QString &line : lines) {
            // LoadLrcFile lines always have a 9-character tag after "[", so close is 10, the tag
            // is characters 1 to 9 and the text starts at 11.
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const qint64 ms = ParseLrcTime(line.mid(1, close - 1));
            merged.append(lyricLine(offset + ms + 1, line.mid(close + 1)));
        }
    }
    QByteArray bytes;
    for (const QString &line : merged)
        bytes += line.toUtf8() + "\r\n";
    WriteFileAtomically(target, bytes);
}
