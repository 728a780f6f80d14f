#include "platform/transcoder/FFCommon.h"

#include "platform/Error.h"

#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {

thread_local QString threadLog;

void LogCallback(void *avcl, int level, const char *format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
    QString text = QString::fromUtf8(line).trimmed();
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

InputContextPtr OpenInputFile(const QString &path, const AVInputFormat *format)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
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
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogCallback); });
}

QString TakeFFmpegLog()
{
    QString text;
    text.swap(threadLog);
    return text;
}
