/*
 * Runs outside media tools as child processes and turns their output into test data: raw RGB
 * frames, a sine sound file, or the fields of ffprobe's JSON report. RunTool is the one place that
 * waits for a tool and judges how it ended; the other helpers build argument lists on top of it.
 */
#include "ToolRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

QByteArray RunTool(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    // A run counts as done only if it finishes within three minutes, is not killed or crashed, and
    // exits with 0.
    const bool done = process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    // With ok given, the caller decides what a failure means; without it, the failure is reported
    // here with the tool's standard error.
    if (ok)
        *ok = done;
    else if (!done)
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

bool RunConvert(const QStringList &arguments)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return false;
    bool ok = false;
    RunTool(convert, arguments, &ok);
    EXPECT_TRUE(ok) << "convert " << arguments.join(' ').toStdString();
    return ok;
}

double ProbedRatio(const QString &text)
{
    const QStringList parts = text.split('/');
    // The check on the denominator keeps "0/0" at 0: "30000/1001" gives about 29.97, while "0/0"
    // or "25" gives 0.
    return parts.size() == 2 && parts[1].toDouble() != 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

std::vector<QImage> DecodeFrames(const QString &path, int width, int height)
{
    return SplitRgbFrames(RunTool("ffmpeg", {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                                             "-pix_fmt", "rgb24", "-"}),
                          width, height);
}

std::vector<QImage> SplitRgbFrames(const QByteArray &raw, int width, int height)
{
    std::vector<QImage> frames;
    const qsizetype size = qsizetype(width) * height * 3;
    // Only whole frames are taken: at 2×2 a frame is 12 bytes, so 30 bytes give two frames and the
    // last 6 are dropped. copy() detaches each image from raw's buffer, which the QImage
    // constructor only borrows.
    for (qsizetype at = 0; at + size <= raw.size(); at += size)
        frames.push_back(QImage(reinterpret_cast<const uchar *>(raw.constData() + at), width, height, width * 3,
                                QImage::Format_RGB888)
                             .copy());
    return frames;
}

QString MakeSound(const QString &path, double seconds, int frequency)
{
    RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds),
                       "-ac", "1", path});
    return path;
}

ProbedMedia ProbeMediaFile(const QString &path)
{
    ProbedMedia p;
    const QByteArray json =
        RunTool("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path}, &p.ok);
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    p.duration = root["format"].toObject()["duration"].toString().toDouble();
    // With several video or audio streams, the later stream's values overwrite the earlier one's.
    for (const QJsonValue &v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        if (s["codec_type"].toString() == "video") {
            p.videoCodec = s["codec_name"].toString();
            p.width = s["width"].toInt();
            p.height = s["height"].toInt();
            p.frameRate = ProbedRatio(s["avg_frame_rate"].toString());
            p.baseFrameRate = ProbedRatio(s["r_frame_rate"].toString());
        } else if (s["codec_type"].toString() == "audio") {
            p.audioCodec = s["codec_name"].toString();
            p.sampleRate = s["sample_rate"].toString().toInt();
            p.audioDuration = s["duration"].toString().toDouble();
        }
    }
    return p;
}
