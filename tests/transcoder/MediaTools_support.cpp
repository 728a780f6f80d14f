/*
 * Test helpers that run ffmpeg and ffprobe as child processes through Run, which collects their
 * stdout and stderr. On top of it they make test media, sample the colour of a decoded picture or
 * the peak volume of a span, and parse ffprobe's JSON into a ProbedFile of streams. Helper
 * failures are reported as gtest failures, and the helpers return empty or zero values instead of
 * stopping. RunFirstTask drives one encoder task to its end and hands back task 0's terminate
 * report.
 */
#include "MediaTools_support.h"

#include "platform/transcoder/OptionText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// fork/exec rather than QProcess: QProcess starts children in a way that
// ThreadSanitizer does not follow, which blinds it to later locking.
bool Run(const QString &program, const QStringList &arguments, QByteArray *out, QString *error)
{
    // argv points into the strings of `args`, so `args` must outlive the exec call.
    std::vector<std::string> args{program.toStdString()};
    for (const QString &a : arguments)
        args.push_back(a.toStdString());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return false;
    const pid_t pid = fork();
    // In the child, both pipe write ends become stdout and stderr.
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        execvp(argv[0], argv.data());
        // Reached only when exec fails. _exit skips the parent's exit handlers and buffered
        // output, and the 127 status makes the run count as failed.
        _exit(127);
    }
    // The parent closes its write ends so that reads see end-of-file once the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    QByteArray stdoutBytes, stderrBytes;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int openPipes = 2;
    // Both pipes are drained together, so a child filling one pipe never blocks while the other is
    // being read.
    while (openPipes > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (pollfd &f : fds) {
            // POLLHUP is included so that a closed pipe is read once more, returns 0 and is then
            // closed.
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[65536];
            const ssize_t n = read(f.fd, buffer, sizeof buffer);
            // End-of-file or a read error retires the pipe. Its fd is set to -1, so poll ignores
            // it afterwards.
            if (n <= 0) {
                close(f.fd);
                f.fd = -1;
                --openPipes;
            } else {
                (f.fd == fds[0].fd ? stdoutBytes : stderrBytes).append(buffer, n);
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = stdoutBytes;
    if (error)
        *error = QString::fromUtf8(stderrBytes);
    // Success means fork worked and the child exited normally with status 0.
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

void RunFfmpeg(const QStringList &arguments)
{
    QString error;
    // -y overwrites outputs, and -v error keeps stderr down to errors, which are printed with the
    // arguments on failure.
    ASSERT_TRUE(Run("ffmpeg", QStringList{"-y", "-v", "error", "-nostdin"} + arguments, nullptr, &error))
        << arguments.join(' ').toStdString() << "\n" << error.toStdString();
}

namespace {

// The picture shown at `seconds` through the filter `filter`, as rgb24 bytes;
// empty (with a failure) unless there are `bytes` of them.
QByteArray FilteredPictureAt(const QString &path, double seconds, const QString &filter, int bytes)
{
    QByteArray rgb;
    QString error;
    const bool ok = Run("ffmpeg",
                        {"-v", "error", "-nostdin", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1",
                         "-vf", filter, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                        &rgb, &error);
    if (!ok || rgb.size() != bytes) {
        ADD_FAILURE() << "cannot read a picture of " << path.toStdString() << " at " << seconds << ": "
                      << error.toStdString();
        return {};
    }
    return rgb;
}

QColor ColourAt(const QByteArray &rgb, int pixel)
{
    return QColor(uchar(rgb[3 * pixel]), uchar(rgb[3 * pixel + 1]), uchar(rgb[3 * pixel + 2]));
}

} // namespace

QColor PictureColourAt(const QString &path, double seconds)
{
    // Crops the centred quarter-size region, for example 80x60 of a 320x240 picture, and scales it
    // to one pixel: 3 bytes of that region's colour.
    const QByteArray rgb = FilteredPictureAt(path, seconds, "crop=iw/4:ih/4,scale=1:1", 3);
    return rgb.isEmpty() ? QColor() : ColourAt(rgb, 0);
}

std::pair<QColor, QColor> PictureHalvesAt(const QString &path, double seconds)
{
    // Area scaling to 1x2 averages the top half into pixel 0 and the bottom half into pixel 1,
    // giving 6 bytes.
    const QByteArray rgb = FilteredPictureAt(path, seconds, "scale=1:2:flags=area", 6);
    return rgb.isEmpty() ? std::pair<QColor, QColor>() : std::pair{ColourAt(rgb, 0), ColourAt(rgb, 1)};
}

double MaxVolumeDb(const QString &path, double start, double length)
{
    QString report;
    // Run's result is not checked. The volumedetect report on stderr decides the outcome, and that
    // is why -v info is used.
    Run("ffmpeg",
        {"-v", "info", "-nostdin", "-ss", QString::number(start), "-t", QString::number(length), "-i", path, "-af",
         "volumedetect", "-vn", "-f", "null", "-"},
        nullptr, &report);
    const qsizetype at = report.indexOf("max_volume:");
    if (at < 0) {
        ADD_FAILURE() << "no volume report for " << path.toStdString();
        return 0;
    }
    // Skips the 11 characters of "max_volume:" and takes the first word, so "max_volume: -20.5 dB"
    // gives -20.5.
    return report.mid(at + 11).trimmed().section(' ', 0, 0).toDouble();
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

// Returns the first stream of the given kind. The pointer stays valid only while this ProbedFile
// and its streams are unchanged.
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
    // A missing duration reads as -1, and the fallback below then handles it.
    file.duration = root["format"].toObject()["duration"].toString("-1").toDouble();
    for (const QJsonValue &v : root["streams"].toArray()) {
        const QJsonObject o = v.toObject();
        // Attached pictures, such as cover art, are not counted as streams.
        if (o["disposition"].toObject()["attached_pic"].toInt() == 1)
            continue;
        ProbedStream s;
        s.kind = o["codec_type"].toString();
        s.codec = o["codec_name"].toString();
        s.width = o["width"].toInt();
        s.height = o["height"].toInt();
        // ffprobe writes sample_rate as a string, so it is parsed from text.
        s.sampleRate = o["sample_rate"].toString().toInt();
        s.channels = o["channels"].toInt();
        const QStringList rate = o["avg_frame_rate"].toString().split('/');
        // "25/1" gives 25, while "0/0" leaves frameRate at its default.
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

QString MakeVideo(const QString &path, double seconds, int width, int height, int rate, bool withAudio)
{
    // A test-pattern picture, plus an optional 330 Hz tone encoded as stereo aac. The path is
    // returned so that calls can be chained.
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
    // A sine tone of the given frequency, rate and channel count. The format follows the file's
    // extension.
    RunFfmpeg({"-f", "lavfi", "-i",
               QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(sampleRate).arg(seconds),
               "-ac", QString::number(channels), path});
    return path;
}

TTerminateInfo RunFirstTask(TFFEncoder &encoder)
{
    TTerminateInfo end;
    // Keeps only task 0's report. `end` is captured by reference.
    encoder.OnTerminate = [&](TFFEncoder *, const TTerminateInfo &info) {
        if (info.TaskIndex == 0)
            end = info;
    };
    encoder.StartTask(1);
    // On a timeout, the default-built `end` is returned along with the failure.
    if (!WaitFor([&] { return encoder.Finished(); }))
        ADD_FAILURE() << "the task did not end";
    // Cleared before returning because the handler refers to the local `end`, which dies with this
    // call.
    encoder.OnTerminate = nullptr;
    return end;
}
