// Media files that are empty, cut short, random or not files at all, probed
// through the real engine: every failure is a message naming the file, and no
// probe crashes or hangs.

#include "support/EngineEnvironment.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include "common/EngineInstaller.h"
#include "common/FileUtils.h"
#include "compose/EncoderProbe.h"
#include "platform/EngineLoader.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/TranscoderAccess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Being initialised at namespace scope, this calls UseRealEngine once at start-up, before any test
// in this file runs.
const bool usesRealEngine = UseRealEngine();

// If ffmpeg fails or runs past 60 seconds, the test is marked failed but keeps going. The bytes of
// whatever file was written come back, or an empty array if it cannot be opened.
QByteArray makeMedia(const TempDir &temp, const QString &name, const QStringList &arguments)
{
    const QString path = temp.file(name);
    QProcess process;
    process.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg: " << process.readAllStandardError().toStdString();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The probe's message, or empty when it succeeded.
QString probeError(const QString &path, TMultiMediaInfo &info)
{
    // On success the message is empty. On a thrown QxError, the same text must also have been
    // stored in info.InfoText.
    try {
        EXPECT_TRUE(GetMultiMediaInfo(*EngineEnvironment::encoder, path, info));
    } catch (const QxError &e) {
        EXPECT_EQ(info.InfoText, e.message());
        return e.message();
    }
    return QString();
}

TEST(BadMediaFiles, UnusableFilesFailWithTheirPath)
{
    ASSERT_TRUE(EngineEnvironment::encoder);
    TempDir temp;
    const QByteArray mp4 = makeMedia(temp, "clip.mp4",
                                     {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1", "-c:v", "mpeg4"});
    // A directory named like a media file, so the probe meets a path that exists but is not a
    // file. The loop below skips writing to it.
    QDir().mkpath(temp.file("folder.mp4"));
    const struct {
        const char *name;
        QByteArray bytes;
        const char *message; // how the message starts
    } cases[] = {
        {"empty.mp4", "", "文件为空!\r\n"},
        {"random.mp4", RandomBytes(8192, 1), "文件打开失败!\r\n"},
        {"random.mp3", RandomBytes(8192, 2), "文件打开失败!\r\n"},
        {"random.wav", RandomBytes(8192, 3), "文件打开失败!\r\n"},
        {"index cut off.mp4", mp4.left(mp4.size() / 2), "文件打开失败!\r\n"},
        {"box header only.mp4", mp4.left(12), "文件打开失败!\r\n"},
        {"tag then text.mp3", QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(16, '\0') + QByteArray("words ").repeated(20),
         "文件打开失败!\r\n"},
        {"uncompressed flash of noise.swf", QByteArray("FWS\x0A\0\x10\0\0", 8) + RandomBytes(4096, 4), "文件打开失败!\r\n"},
        {"flash header only.swf", QByteArray("CWS\x0A\xFF\xFF\x00\x00", 8), "Flash文件损坏!\r\n"},
        {"folder.mp4", QByteArray(), "文件不存在!\r\n"},
    };
    // Counts the files in the utility temp folder so that any file a probe leaves behind changes
    // the count checked at the end.
    const int filesBefore = QDir(GetUtilityTempFolder(true)).entryList(QDir::Files).size();
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString path = name == "folder.mp4" ? temp.file(name) : temp.write(name, c.bytes);
        TMultiMediaInfo info;
        const QString error = probeError(path, info);
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message) + path)) << c.name << ": " << error.toStdString();
        // Each failed probe must leave the decoder with no open streams.
        EXPECT_EQ(EngineEnvironment::encoder->Decoder().StreamCount(), 0) << c.name;
    }
    // The uncompressed copy of the Flash file went too.
    EXPECT_EQ(QDir(GetUtilityTempFolder(true)).entryList(QDir::Files).size(), filesBefore);
}

TEST(BadMediaFiles, ASoundHeaderWithoutSamplesIsASoundOfNoLength)
{
    ASSERT_TRUE(EngineEnvironment::encoder);
    TempDir temp;
    // A 44-byte header whose data chunk has length zero, so the sound exists but holds no samples.
    const QByteArray wav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x80\x3E\0\0\x02\0\x10\0data\0\0\0\0", 44);
    const QString path = temp.write("silent.wav", wav);
    TMultiMediaInfo info;
    EXPECT_EQ(probeError(path, info), QString());
    EXPECT_TRUE(info.HasAudio);
    EXPECT_FALSE(info.HasVideo);
    EXPECT_EQ(info.Duration, 0);
    EXPECT_EQ(info.FrameCount, 0);
}

TEST(BadMediaFiles, CutSoundsAndMoviesWithTheirIndexFirstStillProbe)
{
    ASSERT_TRUE(EngineEnvironment::encoder);
    TempDir temp;
    const QByteArray mp3 =
        makeMedia(temp, "song.mp3", {"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=4", "-c:a", "libmp3lame"});
    const QByteArray mp4 = makeMedia(temp, "fast.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "2",
                                                        "-c:v", "mpeg4", "-movflags", "+faststart"});
    for (const auto &[name, bytes] : {std::pair{"cut.mp3", mp3.left(mp3.size() / 2)},
                                      std::pair{"cut.mp4", mp4.left(mp4.size() * 3 / 4)}}) {
        const QString path = temp.write(name, bytes);
        TMultiMediaInfo info;
        EXPECT_EQ(probeError(path, info), QString()) << name;
        EXPECT_TRUE(info.HasAudio || info.HasVideo) << name;
        EXPECT_GE(info.Duration, 0) << name;
        // Duration is in microseconds. The sources last 4 and 2 seconds, so 5000000 bounds both.
        EXPECT_LE(info.Duration, 5000000) << name;
    }
}

} // namespace
