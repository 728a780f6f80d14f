/*
 * Wraps FFmpeg's allocation, error and logging calls for the transcoder. The allocators throw
 * std::bad_alloc instead of returning null. Check and Fail turn negative codes into a QxError that
 * carries the FFmpeg error lines gathered on the calling thread. OpenInputFile opens a user file
 * with the file protocol only, and with a demuxer list that leaves out formats which open further
 * inputs. Lines are gathered only after InstallFFmpegLog has run, and TakeFFmpegLog empties them,
 * so lines from an ignored failure must be taken before a later Fail attaches them to an unrelated
 * error.
 */
#include "platform/transcoder/FFCommon.h"

#include "platform/Error.h"

#include <QByteArrayList>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {

// Each thread gathers its own lines, so one conversion thread's error text never mixes with
// another's.
thread_local QString threadLog;

void LogCallback(void *avcl, int level, const char *format, va_list args)
{
    // FFmpeg levels grow with verbosity, so only errors and worse get through; warnings and
    // everything chattier are dropped.
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    // A value of 1 lets av_log_format_line2 put the context's name in front of the message.
    int printPrefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
    QString text = QString::fromUtf8(line).trimmed();
    // The log stops taking lines once it passes 4000 characters; the line that crosses the mark is
    // still appended whole.
    if (text.isEmpty() || threadLog.size() > 4000)
        return;
    if (!threadLog.isEmpty())
        threadLog += u'\n';
    threadLog += text;
}

} // namespace

FramePtr NewFrame()
{
    FramePtr f(av_frame_alloc());
    if (!f)
        throw std::bad_alloc();
    return f;
}

PacketPtr NewPacket()
{
    PacketPtr p(av_packet_alloc());
    if (!p)
        throw std::bad_alloc();
    return p;
}

QString ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

void Fail(const QString &message)
{
    // Taking the log also empties it, so its lines appear in one error only.
    const QString log = TakeFFmpegLog();
    throw QxError(log.isEmpty() ? message : message + u'\n' + log);
}

int Check(int code, const QString &what)
{
    if (code < 0)
        Fail(what + QStringLiteral(": ") + ErrorText(code));
    return code;
}

QByteArray FileUrl(const QString &path)
{
    return QByteArrayLiteral("file:") + path.toUtf8();
}

namespace {

// Some formats name other files or URLs in their content (concat lists,
// playlists); a user file is read as itself only, so every open but the one
// of the file itself is refused.
int OpenOwnFileOnly(AVFormatContext *s, AVIOContext **pb, const char *url, int flags, AVDictionary **options)
{
    // Any URL but the one being opened is refused, as is any write; a list naming another file
    // gets EPERM.
    if (!s->url || std::strcmp(url, s->url) != 0 || (flags & AVIO_FLAG_WRITE))
        return AVERROR(EPERM);
    AVDictionary *own = nullptr;
    if (options)
        av_dict_copy(&own, *options, 0);
    // The whitelist goes on a copy, so the caller's dictionary is left as it was, and the file
    // itself still opens only through the file protocol.
    av_dict_set(&own, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(pb, url, flags, &s->interrupt_callback, &own);
    av_dict_free(&own);
    return opened;
}

// Every demuxer but those that open further inputs by themselves, beyond the
// reach of OpenOwnFileOnly (concat lists, playlists, composition lists).
const char *DemuxerWhitelist()
{
    // Built once on the first call; the QByteArray is static, so the returned pointer stays valid.
    // Demuxer names may list several aliases joined by commas, hence the split.
    static const QByteArray list = [] {
        const QSet<QByteArray> following{"concat", "hls", "applehttp", "dash", "imf"};
        QByteArrayList names;
        void *state = nullptr;
        while (const AVInputFormat *f = av_demuxer_iterate(&state))
            for (const QByteArray &name : QByteArray(f->name).split(','))
                if (!following.contains(name))
                    names << name;
        return names.join(',');
    }();
    return list.constData();
}

} // namespace

InputContextPtr OpenInputFile(const QString &path, const AVInputFormat *format)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", DemuxerWhitelist(), 0);
    // Allocated here rather than inside avformat_open_input, so that io_open can be replaced
    // before anything is read.
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw) {
        av_dict_free(&options);
        throw std::bad_alloc();
    }
    raw->io_open = OpenOwnFileOnly;
    // On failure avformat_open_input frees raw itself, so the context is wrapped only after Check
    // has passed.
    const int opened = avformat_open_input(&raw, FileUrl(path).constData(), format, &options);
    av_dict_free(&options);
    Check(opened, QStringLiteral("Cannot open \"%1\"").arg(path));
    InputContextPtr context(raw);
    Check(avformat_find_stream_info(context.get(), nullptr),
          QStringLiteral("Cannot read the streams of \"%1\"").arg(path));
    return context;
}

void InstallFFmpegLog()
{
    // Installing more than once, from any thread, sets the callback a single time.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogCallback); });
}

QString TakeFFmpegLog()
{
    QString text;
    text.swap(threadLog);
    return text;
}
