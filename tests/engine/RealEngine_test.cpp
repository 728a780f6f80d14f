/*
 * Checks the engine libraries embedded in the program. The binary must not link them dynamically,
 * must carry eight of them with versions, and at run time must map them only from the engine
 * folder, not from a system copy. It then builds media files with the ffmpeg tool and checks that
 * GetMultiMediaInfo reports the same facts as ffprobe. run and makeMedia start the external tools;
 * ffprobe's JSON output is parsed into ProbeFacts, and expectSameFacts compares the two field by
 * field. A zlib-compressed copy of a Flash file must probe the same as the uncompressed one.
 */
#include "support/EngineEnvironment.h"
#include "support/TempDir.h"

#include "common/EngineInstaller.h"
#include "compose/EncoderProbe.h"
#include "platform/EmbeddedEngine.h"
#include "platform/EngineLoader.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/TranscoderAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <zlib.h>

namespace {

// The eight file names checked below, both in the engine folder and in the process's memory maps.
const QStringList EngineNames{"libavcodec.so.59",  "libavdevice.so.59", "libavfilter.so.8",
                              "libavformat.so.59", "libavutil.so.57",   "libSDL2-2.0.so.0",
                              "libswresample.so.4", "libswscale.so.6"};

// Waits up to 120 seconds. A failure or a non-zero exit marks the test failed, but stdout is still
// returned so later checks see whatever was printed.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Makes a media file with the ffmpeg command-line tool.
QString makeMedia(const TempDir &temp, const QString &name, const QStringList &arguments)
{
    const QString path = temp.file(name);
    run("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
    return path;
}

const bool usesRealEngine = UseRealEngine();

TEST(RealEngine, ProgramLinksNoEngineLibrary)
{
    const QString dynamic = run("readelf", {"-d", QStringLiteral(QX_PROGRAM_PATH)});
    // Asserting that some dependency is listed keeps an empty readelf output from passing the
    // checks below without testing anything.
    ASSERT_TRUE(dynamic.contains("(NEEDED)"));
    for (const QString &name : EngineNames + QStringList{"libqxtranscoder.so", "libavcodec", "libavformat"})
        EXPECT_FALSE(dynamic.contains(name)) << name.toStdString();
}

TEST(RealEngine, ProgramCarriesTheEightLibrariesWithTheirVersions)
{
    ASSERT_EQ(EmbeddedEngineLibraries().size(), 8u);
    Tf_ffmpegdll store;
    for (TQxStoreFile *file : store.StoreFiles()) {
        // Each stored library must be larger than 100000 bytes and carry an eight-character
        // version that is not all zeros.
        EXPECT_GT(file->StoredLength(), 100000) << file->DataFile().toStdString();
        EXPECT_NE(file->SoftVer, "00000000") << file->DataFile().toStdString();
        EXPECT_EQ(file->SoftVer.size(), 8);
    }
    EXPECT_EQ(store.QxStoreFile1.SoftVer.left(2), "59"); // libavcodec 59.x
}

TEST(RealEngine, LoadsTheCopiesInTheEngineFolder)
{
    ASSERT_TRUE(EngineLibrariesLoaded());
    ASSERT_TRUE(EngineEnvironment::encoder);
    // The process's memory maps list every mapped file by full path, so a match on the engine
    // folder shows where a library was loaded from.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    const QString engine = EngineFolder();
    // Every library is installed; those the layer uses are loaded from there,
    // the device library and SDL not at all.
    for (const QString &name : EngineNames) {
        EXPECT_TRUE(QFileInfo(engine + name).isFile()) << name.toStdString();
        // A library is mapped from the engine folder exactly when the layer uses it, no more and
        // no fewer.
        EXPECT_EQ(mapped.contains(engine + name), EngineLibrariesTheLayerUses().contains(name)) << name.toStdString();
    }
    EXPECT_EQ(EngineLibrariesTheLayerUses().size(), 6);
    EXPECT_FALSE(mapped.contains("libavdevice.so") || mapped.contains("libSDL2"));
    // No second copy from the system.
    static const QRegularExpression systemCopy(R"(/usr/lib\S*/libav(codec|format|util|filter)\.so)");
    EXPECT_FALSE(mapped.contains(systemCopy));
}

// Fields default to false and zero, so a stream ffprobe does not report compares as absent.
struct ProbeFacts {
    bool hasVideo = false, hasAudio = false;
    QString videoCodec, audioCodec;
    int width = 0, height = 0, sampleRate = 0, channels = 0;
    double frameRate = 0, seconds = 0;
};

double rational(const QString &text)
{
    const QStringList parts = text.split('/');
    // "30000/1001" gives about 29.97. Text without exactly one slash, or with a zero denominator,
    // gives 0.
    return parts.size() == 2 && parts[1].toDouble() != 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

// What ffprobe says about a file; attached pictures (cover art) are not video.
ProbeFacts ffprobe(const QString &path)
{
    const QJsonObject root = QJsonDocument::fromJson(
        run("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", path}).toUtf8()).object();
    ProbeFacts facts;
    facts.seconds = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue &value : root["streams"].toArray()) {
        const QJsonObject s = value.toObject();
        // Cover art flagged as attached_pic does not count as video. If there are several video
        // streams, the last one read wins.
        if (s["codec_type"] == "video" && s["disposition"].toObject()["attached_pic"].toInt() == 0) {
            facts.hasVideo = true;
            facts.videoCodec = s["codec_name"].toString();
            facts.width = s["width"].toInt();
            facts.height = s["height"].toInt();
            facts.frameRate = rational(s["avg_frame_rate"].toString());
            // An avg_frame_rate that parses to 0 falls back to r_frame_rate.
            if (facts.frameRate == 0)
                facts.frameRate = rational(s["r_frame_rate"].toString());
        } else if (s["codec_type"] == "audio") {
            facts.hasAudio = true;
            facts.audioCodec = s["codec_name"].toString();
            // The sample rate is read as a string and converted, while channels is read as a
            // number.
            facts.sampleRate = s["sample_rate"].toString().toInt();
            facts.channels = s["channels"].toInt();
        }
    }
    return facts;
}

TMultiMediaInfo probe(const QString &path)
{
    TMultiMediaInfo info;
    // The result is returned even when the probe reports failure, so the caller's comparisons
    // still run.
    EXPECT_TRUE(GetMultiMediaInfo(*EngineEnvironment::encoder, path, info));
    return info;
}

void expectSameFacts(const TMultiMediaInfo &info, const ProbeFacts &facts, const std::string &what)
{
    EXPECT_EQ(info.HasVideo, facts.hasVideo) << what;
    EXPECT_EQ(info.HasAudio, facts.hasAudio) << what;
    // Duration is in microseconds and ffprobe reports seconds, so it is divided by 1e6 and allowed
    // 1 ms of difference.
    EXPECT_NEAR(info.Duration / 1e6, facts.seconds, 1e-3) << what;
    if (facts.hasVideo) {
        EXPECT_EQ(info.VideoCodec, facts.videoCodec) << what;
        EXPECT_EQ(info.Width, facts.width) << what;
        EXPECT_EQ(info.Height, facts.height) << what;
        EXPECT_NEAR(info.FrameRate, facts.frameRate, 1e-9) << what;
    }
    if (facts.hasAudio) {
        EXPECT_EQ(info.AudioCodec, facts.audioCodec) << what;
        EXPECT_EQ(info.SampleRate, facts.sampleRate) << what;
        EXPECT_EQ(info.Channels, facts.channels) << what;
    }
}

TEST(RealEngine, ProbesAgreeWithFfprobe)
{
    ASSERT_TRUE(EngineEnvironment::encoder);
    TempDir temp;
    const QString cover = makeMedia(temp, "cover.png", {"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1"});
    const struct {
        const char *name;
        QStringList arguments;
    } files[] = {
        {"clip.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v", "mpeg4", "-c:a", "aac"}},
        {"song.mp3", {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=22050:duration=3", "-i", cover, "-map",
                      "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic",
                      "-id3v2_version", "3"}},
        {"tone.wav", {"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=8000:duration=1.5", "-ac", "1"}},
    };
    for (const auto &f : files) {
        const QString path = makeMedia(temp, f.name, f.arguments);
        expectSameFacts(probe(path), ffprobe(path), f.name);
    }

    const TMultiMediaInfo mp4 = probe(temp.file("clip.mp4"));
    // 2 seconds at 25 frames per second gives 50 frames.
    EXPECT_EQ(mp4.FrameCount, 50);
    EXPECT_TRUE(mp4.InfoText.contains(QStringLiteral("帧速率:25\r\n")));
    const TMultiMediaInfo mp3 = probe(temp.file("song.mp3"));
    EXPECT_FALSE(mp3.HasVideo);
    // For a sound with no video, the frame count is the duration in seconds times 10, rounded: 3
    // seconds gives 30.
    EXPECT_EQ(mp3.FrameCount, static_cast<int>(std::nearbyint(mp3.Duration / 1e6 * 10)));
    EXPECT_TRUE(mp3.InfoText.contains(QStringLiteral("不包含视频\r\n包含音频\r\n")));
}

TEST(RealEngine, CompressedFlashGivesTheSameRecordAsUncompressed)
{
    ASSERT_TRUE(EngineEnvironment::encoder);
    TempDir temp;
    const QString swf = makeMedia(temp, "clip.swf",
                                  {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi", "-i",
                                   "sine=sample_rate=22050", "-t", "2", "-c:v", "flv", "-c:a", "libmp3lame"});
    QFile f(swf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray fws = f.readAll();
    ASSERT_TRUE(fws.startsWith("FWS"));
    uLongf size = compressBound(fws.size() - 8);
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    // An SWF header is 8 bytes: the 3-byte signature, then version and length. Only the body after
    // it is compressed, at level 9.
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
              reinterpret_cast<const Bytef *>(fws.constData() + 8), fws.size() - 8, 9);
    // compress2 updates size to the real compressed length, so the buffer is trimmed from
    // compressBound's worst case.
    packed.resize(static_cast<qsizetype>(size));
    // A compressed SWF keeps the original version and uncompressed length bytes and changes only
    // the signature to CWS.
    const QString cws = temp.write("packed.swf", "CWS" + fws.mid(3, 5) + packed);

    const TMultiMediaInfo plain = probe(swf);
    const TMultiMediaInfo compressed = probe(cws);
    expectSameFacts(plain, ffprobe(swf), "swf");
    EXPECT_TRUE(plain.HasVideo);
    // The whole info text, frame count and bit rates must match, so the record does not depend on
    // compression.
    EXPECT_EQ(compressed.InfoText, plain.InfoText);
    EXPECT_EQ(compressed.FrameCount, plain.FrameCount);
    EXPECT_EQ(compressed.VideoBitRate, plain.VideoBitRate);
    EXPECT_EQ(compressed.AudioBitRate, plain.AudioBitRate);
}

TEST(RealEngine, UnreadableFileReportsTheDecoderError)
{
    ASSERT_TRUE(EngineEnvironment::encoder);
    TempDir temp;
    // 4096 identical bytes are not a recognised format, so opening must fail.
    const QString path = temp.write("noise.mp4", QByteArray(4096, '\x5a'));
    TMultiMediaInfo info;
    EXPECT_THROW(GetMultiMediaInfo(*EngineEnvironment::encoder, path, info), QxError);
    EXPECT_TRUE(info.InfoText.startsWith(QStringLiteral("文件打开失败!\r\n") + path + "\r\n"));
    // Something must follow the heading and path, which is where the decoder's own error text
    // goes.
    EXPECT_GT(info.InfoText.size(), (QStringLiteral("文件打开失败!\r\n") + path + "\r\n").size());
}

} // namespace
