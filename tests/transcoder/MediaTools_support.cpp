#include "MediaTools_support.h"

#include "platform/transcoder/OptionText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

bool Run(const QString &program, const QStringList &arguments, QByteArray *out, QString *error)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

void RunFfmpeg(const QStringList &arguments)
{
    QString error;
    ASSERT_TRUE(Run("ffmpeg", QStringList{"-y", "-v", "error", "-nostdin"} + arguments, nullptr, &error))
        << arguments.join(' ').toStdString() << "\n" << error.toStdString();
}

bool RunFfmpegText(const QStringList &inputs, const QStringList &inputTexts, const QString &outputText,
                   const QString &output, QString *error)
{
    QStringList args{"-y", "-v", "error", "-nostdin"};
    for (int i = 0; i < inputs.size(); ++i)
        args << SplitOptionText(inputTexts.value(i)) << "-i" << inputs[i];
    args << SplitOptionText(outputText) << output;
    return Run("ffmpeg", args, nullptr, error);
}

const ProbedStream *ProbedFile::find(const QString &kind) const
{
    for (const ProbedStream &s : streams)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

ProbedFile Probe(const QString &path, bool countFrames)
{
    QStringList args{"-v", "error", "-show_entries",
                     "stream=codec_type,codec_name,width,height,sample_rate,channels,avg_frame_rate,nb_read_frames"
                     ":stream_disposition=attached_pic:format=duration",
                     "-of", "json"};
    if (countFrames)
        args << "-count_frames";
    args << path;
    QByteArray out;
    QString error;
    ProbedFile file;
    if (!Run("ffprobe", args, &out, &error)) {
        ADD_FAILURE() << "ffprobe failed on " << path.toStdString() << ": " << error.toStdString();
        return file;
    }
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    file.duration = root["format"].toObject()["duration"].toString("-1").toDouble();
    for (const QJsonValue &v : root["streams"].toArray()) {
        const QJsonObject o = v.toObject();
        if (o["disposition"].toObject()["attached_pic"].toInt() == 1)
            continue;
        ProbedStream s;
        s.kind = o["codec_type"].toString();
        s.codec = o["codec_name"].toString();
        s.width = o["width"].toInt();
        s.height = o["height"].toInt();
        s.sampleRate = o["sample_rate"].toString().toInt();
        s.channels = o["channels"].toInt();
        const QStringList rate = o["avg_frame_rate"].toString().split('/');
        if (rate.size() == 2 && rate[1].toDouble() > 0)
            s.frameRate = rate[0].toDouble() / rate[1].toDouble();
        s.frames = o["nb_read_frames"].toString().toInt();
        file.streams.push_back(s);
    }
    // Containers without a length of their own (swf): count the pictures.
    const ProbedStream *video = file.find("video");
    if (file.duration < 0 && video && video->frames > 0 && video->frameRate > 0)
        file.duration = video->frames / video->frameRate;
    return file;
}

bool WaitFor(const std::function<bool()> &done, int guardMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > guardMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString MakeVideo(const QString &path, double seconds, int width, int height, int rate, bool withAudio)
{
    QStringList args{"-f", "lavfi", "-i",
                     QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds)};
    if (withAudio)
        args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=330:sample_rate=48000:duration=%1").arg(seconds);
    args << "-c:v" << "mpeg4" << "-qscale:v" << "5" << "-pix_fmt" << "yuv420p";
    if (withAudio)
        args << "-c:a" << "aac" << "-ac" << "2";
    args << path;
    RunFfmpeg(args);
    return path;
}

QString MakeSound(const QString &path, double seconds, int frequency, int sampleRate, int channels)
{
    RunFfmpeg({"-f", "lavfi", "-i",
               QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(sampleRate).arg(seconds),
               "-ac", QString::number(channels), path});
    return path;
}
