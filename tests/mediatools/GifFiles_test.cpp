// The converters between video and GIF with real GIF files, made and read
// back with gifsicle and ImageMagick.

#include "MediaTools_support.h"

#include "support/EngineEnvironment.h"
#include "support/ImageDiff.h"
#include "support/TempDir.h"
#include "support/UnfinishedFiles.h"

#include "common/StopFlag.h"
#include "platform/Error.h"
#include "tools/Gif2Video.h"
#include "tools/Video2Gif.h"

#include <QFile>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const bool usesRealEngine = UseRealEngine();

// ImageMagick makes the frames, gifsicle puts their colours in one global
// table; the logical screen is then set to `screen` (gifsicle widens it to
// hold every frame).
QString makeGif(const QString &path, const QStringList &convertArguments, QSize screen)
{
    RunTool("convert", convertArguments + QStringList{path + ".im.gif"});
    RunTool("gifsicle", {"--no-warnings", "--colors", "256", path + ".im.gif", "-o", path});
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[6] = char(screen.width() & 255);
    bytes[7] = char(screen.width() >> 8);
    bytes[8] = char(screen.height() & 255);
    bytes[9] = char(screen.height() >> 8);
    file.seek(0);
    file.write(bytes);
    return path;
}

// ImageMagick's pictures of a GIF as a viewer shows them, flattened on black.
std::vector<QImage> coalesced(const QString &gif, const QString &folder)
{
    RunTool("convert", {gif, "-coalesce", "-background", "black", "-alpha", "remove", "-alpha", "off",
                        folder + "co_%03d.png"});
    std::vector<QImage> frames;
    for (int i = 0;; ++i) {
        QImage frame(folder + QStringLiteral("co_%1.png").arg(i, 3, 10, QChar('0')));
        if (frame.isNull())
            break;
        frames.push_back(frame.convertToFormat(QImage::Format_RGB888));
    }
    return frames;
}

// Converts `gif` into `video` with the GIF-to-video window; the canvases its
// frame handler gave the encoder, as RGB888.
std::vector<QImage> framesSentConverting(const QString &gif, const QString &video)
{
    Tf_gif2video form;
    form.FormCreate();
    std::vector<QImage> sent;
    const auto designed = form.FIA->OnReadFrameCanvas;
    form.FIA->OnReadFrameCanvas = [&](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        const int result = designed(sender, canvas, info);
        if (result == 0)
            sent.push_back(canvas.convertToFormat(QImage::Format_RGB888));
        return result;
    };
    form.SourceFile = gif;
    form.TargetFile = video;
    form.btnStartClick();
    return sent;
}

class GifFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { ASSERT_TRUE(EngineLibrariesLoaded()); }
};

TEST_F(GifFilesTest, FourFramesBecomeAVideoAtTheirAverageFrameTime)
{
    const QString gif = makeGif(dir.file("four.gif"),
                                {"-size", "101x75", "-delay", "10", "xc:red", "-delay", "10", "xc:lime", "-delay", "20",
                                 "xc:blue", "-delay", "0", "xc:white", "-loop", "0"},
                                QSize(101, 75));
    const QString video = dir.file("four.mp4");
    GifToVideo(gif, video);

    const ProbedMedia p = ProbeMediaFile(video);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 102);
    EXPECT_EQ(p.height, 76);
    EXPECT_EQ(p.videoCodec, "mpeg4"); // 4:2:0 that every player shows
    // 100, 100, 200 and 100 ms: 125 ms each on average. The video runs at a
    // constant rate, so each picture first shows at the first frame at or
    // after 0, 125, 250 and 375 ms.
    const std::vector<double> times = FrameTimes(video);
    const std::vector<QImage> frames = DecodeFrames(video, 102, 76);
    ASSERT_EQ(times.size(), frames.size());
    ASSERT_GT(frames.size(), 1u);
    const double step = times[1] - times[0];
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int n = 0; n < 4; ++n) {
        size_t first = 0;
        while (first < frames.size()) {
            const QColor c = frames[first].pixelColor(50, 37);
            if (std::abs(c.red() - colors[n].red()) < 40 && std::abs(c.green() - colors[n].green()) < 40 &&
                std::abs(c.blue() - colors[n].blue()) < 40)
                break;
            ++first;
        }
        ASSERT_LT(first, frames.size()) << "picture " << n;
        EXPECT_GE(times[first] + 1e-6, n * 0.125) << "picture " << n;
        EXPECT_LT(times[first], n * 0.125 + step + 1e-6) << "picture " << n;
    }
}

TEST_F(GifFilesTest, OffsetTransparentAndDisposedFramesMatchImageMagick)
{
    const QString gif = makeGif(
        dir.file("mix.gif"),
        {"-delay", "10", "-dispose", "none", "-size", "60x40", "xc:navy",
         // cleared to the background after it was shown
         "-dispose", "background", "-page", "60x40+5+5", "-size", "20x20", "xc:yellow",
         // a red disc with a transparent surround, taken away again afterwards
         "-dispose", "previous", "-page", "60x40+30+10", "(", "-size", "20x20", "xc:none", "-fill", "red", "-draw",
         "circle 10,10 10,2", ")",
         "-dispose", "none", "-page", "60x40+10+20", "(", "-size", "16x16", "xc:none", "-fill", "lime", "-draw",
         "rectangle 2,2 13,13", ")",
         "-dispose", "none", "-page", "60x40+44+28", "-size", "12x10", "xc:magenta", "-loop", "0"},
        QSize(60, 40));
    const std::vector<QImage> expected = coalesced(gif, dir.path());
    ASSERT_EQ(expected.size(), 5u);

    const std::vector<QImage> sent = framesSentConverting(gif, dir.file("mix.mp4"));
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i].size(), expected[i].size());
        EXPECT_EQ(ChangedCount(sent[i], expected[i]), 0) << "frame " << i;
    }
    EXPECT_TRUE(ProbeMediaFile(dir.file("mix.mp4")).ok);
}

TEST_F(GifFilesTest, AFileThatIsNoGifGivesTheReadersMessageAndNoVideo)
{
    const QString bad = dir.write("bad.gif", "GIF89a\x10\x00");
    QString message;
    try {
        GifToVideo(bad, dir.file("bad.mp4"));
    } catch (const std::exception &e) {
        message = ExceptionMessage(e);
    }
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("bad.mp4")));
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
}

TEST_F(GifFilesTest, AFailedConversionKeepsTheFileItWouldHaveReplaced)
{
    const QString badGif = dir.write("bad.gif", "GIF89a\x10\x00");
    const QString badVideo = dir.write("bad.mp4", "not a video");
    const struct {
        const char *output;
        std::function<void(const QString &)> convert;
    } cases[] = {
        {"old.mp4", [&](const QString &out) { GifToVideo(badGif, out); }},
        {"old.gif", [&](const QString &out) { VideoToGif(badVideo, out, 10, 0, 1); }},
    };
    for (const auto &c : cases) {
        const QString output = dir.write(c.output, "the user's file");
        QString message;
        try {
            c.convert(output);
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
        }
        EXPECT_FALSE(message.isEmpty()) << c.output;
        QFile kept(output);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.output;
        EXPECT_EQ(kept.readAll(), "the user's file") << c.output;
    }
}

TEST_F(GifFilesTest, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    const QString pipe = dir.file("pipe.gif");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Should the converter open the pipe, a writer comes along after a while
    // and ends it at once, so the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done && std::chrono::steady_clock::now() < until) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QString message;
    try {
        GifToVideo(pipe, dir.file("pipe.mp4"));
    } catch (const std::exception &e) {
        message = ExceptionMessage(e);
    }
    done = true;
    writer.join();
    EXPECT_EQ(message, "文件不存在" + pipe);
    EXPECT_FALSE(QFile::exists(dir.file("pipe.mp4")));
}

QString gifInfo(const QString &gif);

TEST_F(GifFilesTest, FramesWithColourTablesOfTheirOwnAreRenderedDitheredOntoTheWebColours)
{
    // ImageMagick gives every frame after the first a table of its own.
    const QString gif = dir.file("local.gif");
    RunTool("convert", {"-delay", "10", "-size", "40x30", "xc:#000080", "xc:#80ff40", gif});
    ASSERT_TRUE(gifInfo(gif).contains("local color table"));
    const std::vector<QImage> sent = framesSentConverting(gif, dir.file("local.mp4"));
    ASSERT_EQ(sent.size(), 2u);
    // Web colours only (steps of 0x33), mixing to the frame's colour on average.
    const QColor expected[] = {QColor(0, 0, 0x80), QColor(0x80, 0xff, 0x40)};
    for (size_t i = 0; i < sent.size(); ++i) {
        double r = 0, g = 0, b = 0;
        bool webOnly = true;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const QColor c = sent[i].pixelColor(x, y);
                webOnly = webOnly && c.red() % 0x33 == 0 && c.green() % 0x33 == 0 && c.blue() % 0x33 == 0;
                r += c.red(), g += c.green(), b += c.blue();
            }
        EXPECT_TRUE(webOnly) << "frame " << i;
        EXPECT_NEAR(r / 1200, expected[i].red(), 12) << "frame " << i;
        EXPECT_NEAR(g / 1200, expected[i].green(), 12) << "frame " << i;
        EXPECT_NEAR(b / 1200, expected[i].blue(), 12) << "frame " << i;
    }
}

// gifsicle's summary of a GIF.
QString gifInfo(const QString &gif)
{
    return QString::fromUtf8(RunTool("gifsicle", {"--info", gif}));
}

TEST_F(GifFilesTest, ASpanOfAVideoBecomesALoopingGifCloseToItsFrames)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 20, 640, 360, 30, false);
    const QString gif = dir.file("span.gif");
    StopRequested = false;
    ASSERT_TRUE(VideoToGif(video, gif, 10, 5, 15));
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());

    const QString info = gifInfo(gif);
    const int images = info.section(' ', 2, 2).toInt();
    EXPECT_NEAR(images, 100, 2) << info.left(200).toStdString();
    EXPECT_TRUE(info.contains("logical screen 640x360"));
    EXPECT_EQ(info.count("loop forever"), 1);
    EXPECT_EQ(info.count("delay 0.10s"), images);

    // Each frame is one of the video's, near its time, in at most 256
    // colours: ffmpeg's decoding of the GIF against its decoding of the video.
    const std::vector<QImage> frames = DecodeFrames(gif, 640, 360);
    ASSERT_EQ(int(frames.size()), images);
    const std::vector<QImage> source = DecodeSpan(video, 5, 10, 30, 640, 360);
    double worst = 99;
    for (size_t i = 0; i < frames.size(); i += 9)
        worst = std::min(worst, BestPsnrNear(frames[i], source, 3 * int(i), 2));
    EXPECT_GT(worst, 30.0);
    std::printf("[ info     ] worst PSNR of the GIF's frames: %.1f dB\n", worst);
}

} // namespace
