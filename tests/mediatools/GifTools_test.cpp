// The converters between video and GIF, driven with frames made in code (a
// scripted GIF source, a recording GIF sink) so the encoder side is checked
// on its own.

#include "MediaTools_support.h"

#include "support/EngineEnvironment.h"
#include "support/FileSizeLimit.h"
#include "support/MainWindowTest.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "support/UnfinishedFiles.h"
#include "support/WaitFor.h"
#include "support/trace/FileSyncTrace.h"

#include "app/MainWindow.h"
#include "common/StopFlag.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "tools/Gif2Video.h"
#include "tools/GifPictureFrames.h"
#include "tools/Video2Gif.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const bool usesRealEngine = UseRealEngine();

struct ScriptedFrame {
    TGifFrameInfo info;
    QImage picture; // ARGB32
};

class ScriptedGif final : public TGifFrameSource {
public:
    QSize screen;
    std::vector<ScriptedFrame> frames;
    QSize ScreenSize() const override { return screen; }
    int FrameCount() const override { return int(frames.size()); }
    TGifFrameInfo FrameInfo(int index) const override { return frames[size_t(index)].info; }
    QImage RenderFrame(int index) override { return frames[size_t(index)].picture; }
};

QImage solid(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color | 0xff000000u);
    return image;
}

ScriptedFrame frame(QRect bounds, QRgb color, int delayCs, bool hasImage = true)
{
    ScriptedFrame f;
    f.info.Bounds = bounds;
    f.info.DelayCs = delayCs;
    f.info.HasImage = hasImage;
    if (hasImage)
        f.picture = solid(bounds.width(), bounds.height(), color);
    return f;
}

// Keeps the frames it gets; writes their count and delay as its "GIF".
struct RecordedGif {
    std::vector<QImage> frames;
    int delay = -1;
};
RecordedGif *recorded = nullptr;

class RecordingSink final : public TGifFrameSink {
public:
    void AppendFrame(const uchar *bgr, int width, int height, qsizetype stride) override
    {
        recorded->frames.push_back(QImage(bgr, width, height, stride, QImage::Format_BGR888).copy());
    }
    int FrameCount() const override { return int(recorded->frames.size()); }
    void SetFrameDelay(int delayCs) override { recorded->delay = delayCs; }
    void SaveToFile(const QString &path) override
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw QxError("cannot write " + path);
        file.write(QByteArray::number(recorded->frames.size()));
    }
};

class GifToolsTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordedGif gif;
    std::unique_ptr<ScriptedGif> nextSource;

    void SetUp() override
    {
        ASSERT_TRUE(EngineLibrariesLoaded());
        recorded = &gif;
        GifSinkFactory() = [] { return std::make_unique<RecordingSink>(); };
        GifSourceFactory() = [this](const QString &) -> std::unique_ptr<TGifFrameSource> {
            if (!nextSource)
                throw QxError("no source");
            return std::move(nextSource);
        };
        StopRequested = false;
    }
    void TearDown() override
    {
        recorded = nullptr;
        StopRequested = false;
    }
    // An existing file for the converter to "read".
    QString gifFile()
    {
        const QString path = dir.file("in.gif");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("GIF89a");
        return path;
    }
};

TEST_F(GifToolsTest, TheConverterMadeAtStartLoadsTheEngineAndTakesFrames)
{
    Tf_gif2video startUp;
    startUp.FormCreate();
    ASSERT_TRUE(startUp.FFEncoder);
    ASSERT_TRUE(startUp.FIA);
    TInputOptions input;
    input.Options = "-f frameinput -input_type canvas -pix_fmt bgr24 -r 15 -s 16x16";
    EXPECT_GE(startUp.FFEncoder->AddTask(QString::number(startUp.FIA->Id()), input), 0)
        << startUp.FFEncoder->LastErrorMessage().toStdString();
}

TEST_F(GifToolsTest, OnlyFramesWithPicturesAreSent)
{
    Tf_gif2video form;
    form.FormCreate();
    auto source = std::make_unique<ScriptedGif>();
    source->screen = QSize(16, 16);
    source->frames = {frame({0, 0, 16, 16}, qRgb(255, 0, 0), 10), frame({4, 4, 8, 8}, qRgb(0, 255, 0), 10),
                      frame({}, 0, 0, false)};
    nextSource = std::move(source);
    form.SourceFile = gifFile();
    form.TargetFile = dir.file("two.mp4");
    form.btnStartClick();
    EXPECT_EQ(form.FramesSent, 2);
    EXPECT_EQ(form.FrameTime, 100000);
}

TEST_F(GifToolsTest, GifsWithoutPicturesOrWithAHugeScreenAreRefused)
{
    struct Case {
        QSize screen;
        std::vector<ScriptedFrame> frames;
        QString message;
    };
    const Case cases[] = {
        {QSize(16, 16), {}, "转换后gif中没发现图片!"},
        {QSize(16, 16), {frame({}, 0, 0, false)}, "转换后gif中没发现图片!"},
        {QSize(16385, 8), {frame({0, 0, 8, 8}, qRgb(1, 2, 3), 10)}, "gif图像尺寸过大(16385x8),不能转换!\r\n"},
        {QSize(8, 16385), {frame({0, 0, 8, 8}, qRgb(1, 2, 3), 10)}, "gif图像尺寸过大(8x16385),不能转换!\r\n"},
    };
    for (const Case &c : cases) {
        nextSource = std::make_unique<ScriptedGif>();
        nextSource->screen = c.screen;
        nextSource->frames = c.frames;
        const QString video = dir.file("refused.mp4");
        QString message;
        try {
            GifToVideo(gifFile(), video);
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
        }
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_FALSE(QFile::exists(video));
        EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
    }
}

TEST_F(GifToolsTest, AScreenTooLargeForTheProgramOrTheEncoderIsRefusedBeforeTheGifIsRead)
{
    const struct {
        QSize declared;
        QString message;
    } cases[] = {
        {QSize(16385, 8), "gif图像尺寸过大(16385x8),不能转换!\r\n"},
        {QSize(8, 16385), "gif图像尺寸过大(8x16385),不能转换!\r\n"},
        {QSize(16384, 16384), "文件打开错误!Invalid value '16384x16384' for option '-s'"},
    };
    for (const auto &c : cases) {
        // The file declares the screen; the source stands for its frames.
        QByteArray header("GIF89a");
        for (const int side : {c.declared.width(), c.declared.height()})
            header += char(side & 0xFF), header += char(side >> 8);
        const QString gif = dir.write("huge.gif", header + QByteArray(3, '\0'));
        nextSource = std::make_unique<ScriptedGif>();
        nextSource->screen = c.declared;
        nextSource->frames = {frame({0, 0, 8, 8}, qRgb(1, 2, 3), 10)};
        QString message;
        try {
            GifToVideo(gif, dir.file("huge.mp4"));
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
        }
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_TRUE(nextSource) << "the GIF was read: " << c.message.toStdString();
        EXPECT_FALSE(QFile::exists(dir.file("huge.mp4")));
        EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
    }
}

TEST_F(GifToolsTest, AMissingOutputFolderIsRefusedBeforeTheVideoIsConverted)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 2, 64, 48, 10, false);
    const QString target = dir.file("missing/out.gif");
    QString message;
    try {
        VideoToGif(video, target, 10, 0, 0);
    } catch (const std::exception &e) {
        message = ExceptionMessage(e);
    }
    EXPECT_EQ(message, "输出目录不存在!\r\n" + target);
    EXPECT_TRUE(gif.frames.empty());
}

TEST_F(GifToolsTest, ASpanOfAVideoBecomesFramesAtTheAskedRate)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 20, 640, 360, 30, false);
    const QString target = dir.file("span.gif");
    EXPECT_TRUE(VideoToGif(video, target, 10, 5, 15));
    EXPECT_NEAR(double(gif.frames.size()), 100, 2);
    EXPECT_EQ(gif.delay, 10);
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());

    // Every frame is one of the video's own, taken near its time: frame i
    // matches one of ffmpeg's frames of the span (30 a second) near 3 × i.
    const std::vector<QImage> source = DecodeSpan(video, 5, 10, 30, 640, 360);
    ASSERT_GE(source.size(), 3 * gif.frames.size() - 6);
    for (size_t i = 0; i < gif.frames.size(); i += 7) {
        ASSERT_EQ(gif.frames[i].size(), QSize(640, 360));
        EXPECT_GT(BestPsnrNear(gif.frames[i], source, 3 * int(i), 2), 40.0) << "frame " << i;
    }
}

TEST_F(GifToolsTest, RateZeroTakesTheVideosOwnAndTheEndRunsToTheVideosEnd)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 3, 64, 48, 25, false);
    std::vector<std::pair<int64_t, int64_t>> progress;
    EXPECT_TRUE(VideoToGif(video, dir.file("own.gif"), 0, 1, 0,
                           [&](int64_t current, int64_t total) { progress.emplace_back(current, total); }));
    EXPECT_NEAR(double(gif.frames.size()), 50, 2);
    EXPECT_EQ(gif.delay, 4);
    // Progress counts the span's time.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().second, 2000000);
    EXPECT_GT(progress.back().first, 1500000);

    // A rate that is no whole number (NTSC's 30000/1001) is passed on as it is.
    gif = RecordedGif();
    const QString ntsc = dir.file("ntsc.mp4");
    RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30000/1001:duration=3",
                       "-c:v", "mpeg4", ntsc});
    EXPECT_TRUE(VideoToGif(ntsc, dir.file("ntsc.gif"), 0, 0, 2));
    EXPECT_NEAR(double(gif.frames.size()), 60, 2);
    EXPECT_EQ(gif.delay, 3);
}

TEST_F(GifToolsTest, SpansThatCannotBeConvertedAreRefusedBeforeTheyStart)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 10, 640, 360, 25, false);
    const QString sound = MakeSound(dir.file("s.wav"), 1);
    struct Case {
        QString source;
        double rate;
        int64_t start, end;
        QString message;
    };
    const Case cases[] = {
        {video, 10, 5, 5, "截止时间应大于开始时间!"},
        {video, 10, 12, 0, "截止时间应大于开始时间!"},
        {sound, 10, 0, 0, "文件中不包含视频\r\n" + sound},
        {dir.file("none.mp4"), 10, 0, 0, "文件不存在" + dir.file("none.mp4")},
        // 10 s at 1000 frames a second of 640 × 360: about 2.1 GiB.
        {video, 1000, 0, 10, "截取的视频约需2197MB内存,超过了1024MB的上限,请降低帧率或缩短截取时间!"},
        // 10 s at 500: about 1.07 GiB, just past the limit.
        {video, 500, 0, 10, "截取的视频约需1098MB内存,超过了1024MB的上限,请降低帧率或缩短截取时间!"},
    };
    for (const Case &c : cases) {
        const QString target = dir.file("refused.gif");
        QString message;
        try {
            VideoToGif(c.source, target, c.rate, c.start, c.end);
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
        }
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(gif.frames.empty());
    }
}

TEST(VideoToGifDelay, TheSpanSharedOutOverTheFramesIsRoundedHalfToEven)
{
    const struct {
        int64_t spanSeconds;
        int frames;
        int delay; // hundredths of a second
    } cases[] = {
        {10, 101, 10}, // 9.90: not cut down to 9
        {1, 8, 12},    // 12.5: the even neighbour, not 13
        {3, 8, 38},    // 37.5: the even neighbour, not 37
        {10, 100, 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GifFrameDelay(c.spanSeconds, c.frames), c.delay) << c.spanSeconds << " s, " << c.frames << " frames";
}

TEST(VideoToGifMemory, TheSpansFramesAndOneMoreMayTakeOneGibibyte)
{
    // 1024 x 1024 frames take a mebibyte each; 1023 s at one a second gives
    // 1023 frames and the one that may come on top: exactly 1 GiB.
    const QString over = QStringLiteral("截取的视频约需1025MB内存,超过了1024MB的上限,请降低帧率或缩短截取时间!");
    const struct {
        double rate;
        int64_t spanSeconds;
        QString message; // empty: accepted
    } cases[] = {
        {1, 1023, {}},
        {1, 1024, over},
        {0.5, 2046, {}},
        {0.5, 2047, over}, // 1023.5 frames count as 1024
    };
    for (const auto &c : cases) {
        QString message;
        try {
            CheckGifMemory(c.rate, c.spanSeconds, 1024, 1024);
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
        }
        EXPECT_EQ(message, c.message) << c.rate << " a second for " << c.spanSeconds << " s";
    }
}

TEST_F(GifToolsTest, EncoderFailuresAreReportedAndLeaveNoFile)
{
    // GIF to video: the disk fills while the video is written.
    nextSource = std::make_unique<ScriptedGif>();
    nextSource->screen = QSize(16, 16);
    nextSource->frames = {frame({0, 0, 16, 16}, qRgb(255, 0, 0), 10)};
    const QString gif = gifFile();
    QString message;
    {
        const FileSizeLimit full(16);
        try {
            GifToVideo(gif, dir.file("blocked.mp4"));
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
        }
    }
    EXPECT_TRUE(message.startsWith("不能转换视频文件,错误: ")) << message.toStdString();
    EXPECT_FALSE(message.contains(".qxpartial-")) << message.toStdString(); // the user's name for the file
    EXPECT_FALSE(QFile::exists(dir.file("blocked.mp4")));
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());

    // Video to GIF: the frames cannot be kept.
    struct FailingSink final : public TGifFrameSink {
        void AppendFrame(const uchar *, int, int, qsizetype) override { throw QxError("no room for frames"); }
        int FrameCount() const override { return 0; }
        void SetFrameDelay(int) override {}
        void SaveToFile(const QString &) override { ADD_FAILURE() << "saved"; }
    };
    GifSinkFactory() = [] { return std::make_unique<FailingSink>(); };
    const QString video = MakeVideo(dir.file("v.mp4"), 2, 64, 48, 10, false);
    message.clear();
    try {
        VideoToGif(video, dir.file("failed.gif"), 10, 0, 0);
    } catch (const std::exception &e) {
        message = ExceptionMessage(e);
    }
    EXPECT_TRUE(message.startsWith("不能转换视频文件,错误: ")) << message.toStdString();
    EXPECT_TRUE(message.contains("no room for frames")) << message.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file("failed.gif")));
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
}

TEST_F(GifToolsTest, AnOutputThatIsTheSourceIsRefusedAndTheSourceKept)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 2, 64, 48, 10, false);
    const QByteArray videoBytes = [&] {
        QFile file(video);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const QString gif = gifFile();
    ASSERT_TRUE(QFile::link(video, dir.file("link.mp4")));
    struct Case {
        bool toGif;
        QString source, target;
    };
    const Case cases[] = {
        {true, video, video},
        {true, video, dir.file("link.mp4")},
        {false, gif, gif},
    };
    for (const Case &c : cases) {
        QFile source(c.source);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray before = source.readAll();
        source.close();
        nextSource = std::make_unique<ScriptedGif>();
        nextSource->screen = QSize(16, 16);
        nextSource->frames = {frame({0, 0, 16, 16}, qRgb(255, 0, 0), 10)};
        QString message;
        try {
            if (c.toGif)
                VideoToGif(c.source, c.target, 10, 0, 0);
            else
                GifToVideo(c.source, c.target);
        } catch (const std::exception &e) {
            message = ExceptionMessage(e);
        }
        EXPECT_EQ(message, "输出文件不能是输入文件!\r\n" + c.target) << c.target.toStdString();
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << c.source.toStdString();
        EXPECT_EQ(source.readAll(), before) << c.source.toStdString();
    }
}

TEST_F(GifToolsTest, TheConvertersReplaceTheirOutputsDurablyAndLeaveEveryOtherFileAlone)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 1, 64, 48, 10, false);
    // A source named as the unfinished file of the output once was.
    const QString oldNamedSource = dir.file("named.partial.gif");
    ASSERT_TRUE(QFile::copy(video, oldNamedSource));
    const QByteArray sourceBytes = FileBytes(video);
    struct Case {
        bool toGif;
        QString source, target;
    };
    const Case cases[] = {
        {true, video, dir.file("clip.gif")},
        {false, gifFile(), dir.file("clip.mp4")},
        {true, oldNamedSource, dir.file("named.gif")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        QStringList users;
        for (const QString &name : OldUnfinishedNames(QFileInfo(c.target).completeBaseName()))
            if (dir.file(name) != c.source)
                users << dir.write(name, "the user's " + name.toUtf8());
        const QString old = dir.write(QFileInfo(c.target).fileName(), "old");
        SetPermissionBits(old, 0600);
        const QString leftover = UnfinishedFileOf(c.target, EndedProcessId());
        dir.write(QFileInfo(leftover).fileName(), "a killed run's");
        nextSource = std::make_unique<ScriptedGif>();
        nextSource->screen = QSize(16, 16);
        nextSource->frames = {frame({0, 0, 16, 16}, qRgb(255, 0, 0), 10)};
        FileSyncTrace trace;
        if (c.toGif)
            EXPECT_TRUE(VideoToGif(c.source, c.target, 10, 0, 0));
        else
            GifToVideo(c.source, c.target);
        EXPECT_NE(FileBytesOrMissing(c.target), "old");
        EXPECT_EQ(trace.DurableRename(".qxpartial-", c.target), "");
        EXPECT_EQ(PermissionBitsOf(c.target), 0600u);
        for (const QString &user : users)
            EXPECT_EQ(FileBytesOrMissing(user), "the user's " + QFileInfo(user).fileName().toUtf8());
        EXPECT_FALSE(QFile::exists(leftover));
        EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
        if (c.toGif) {
            EXPECT_EQ(FileBytes(c.source), sourceBytes);
        }
    }
}

class ToolsPageTest : public GifToolsTest {
protected:
    std::unique_ptr<TForm1> form;
    void SetUp() override
    {
        GifToolsTest::SetUp();
        SetProgramFolderOverride(dir.path() + "program/");
        QDir().mkpath(dir.path() + "program/");
        form = NewMainWindow();
        ASSERT_TRUE(ShowRestored(*form));
    }
    void TearDown() override
    {
        form.reset();
        SetProgramFolderOverride({});
        GifToolsTest::TearDown();
    }
};

TEST_F(ToolsPageTest, ChoosingAVideoFillsTheSpanAndEnablesTheConversion)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 20, 64, 48, 25, false);
    TestDialogs().openAnswers = {{video}};
    form->SpeedButton2Click();
    EXPECT_TRUE(TestDialogs().messages.isEmpty());
    EXPECT_EQ(form->Edit2->text(), video);
    EXPECT_EQ(form->Edit5->text(), "帧率:25 播放时长:00:00:20");
    EXPECT_EQ(form->dt2->time(), QTime(0, 0, 20));
    EXPECT_TRUE(form->b_video2gif->isEnabled());

    const QString sound = MakeSound(dir.file("s.wav"), 1);
    TestDialogs().openAnswers = {{sound}};
    form->SpeedButton2Click();
    EXPECT_EQ(TestDialogs().messages, QStringList{"文件中不包含视频\r\n" + sound});
    EXPECT_FALSE(form->b_video2gif->isEnabled());
}

TEST_F(ToolsPageTest, AStopEndsTheConversionWithAShorterGif)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 30, 320, 240, 25, false);
    TestDialogs().openAnswers = {{video}};
    form->SpeedButton2Click();
    form->Edit1->setText(" 10 ");
    const QString target = dir.file("stopped.gif");
    TestDialogs().saveAnswers = {target};
    // The user clicks "停止" once a few frames have come.
    GifSinkFactory() = [this] {
        struct StoppingSink final : public TGifFrameSink {
            TForm1 *form;
            TGifPictureSink inner; // the program's own GIF
            void AppendFrame(const uchar *bgr, int w, int h, qsizetype stride) override
            {
                inner.AppendFrame(bgr, w, h, stride);
                if (inner.FrameCount() == 5) {
                    EXPECT_EQ(form->b_video2gif->text(), "停止");
                    form->b_video2gifClick();
                }
            }
            int FrameCount() const override { return inner.FrameCount(); }
            void SetFrameDelay(int d) override { inner.SetFrameDelay(d); }
            void SaveToFile(const QString &path) override { inner.SaveToFile(path); }
        };
        auto sink = std::make_unique<StoppingSink>();
        sink->form = form.get();
        return sink;
    };
    form->b_video2gifClick();
    EXPECT_EQ(TestDialogs().messages, QStringList{"转换中断!"});
    EXPECT_EQ(form->b_video2gif->text(), "转gif");
    EXPECT_FALSE(form->Running());
    // A valid GIF of the frames received before the stop took effect, shown
    // at the rate asked for (not the whole span shared out over them).
    const QString info = QString::fromUtf8(RunTool("gifsicle", {"--info", target}));
    const int images = info.section(' ', 2, 2).toInt();
    EXPECT_GE(images, 5) << info.left(200).toStdString();
    EXPECT_LT(images, 300);
    EXPECT_EQ(info.count("delay 0.10s"), images);
    EXPECT_EQ(info.count("loop forever"), 1);
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
}

TEST_F(ToolsPageTest, GifToVideoReportsTheSavedFileOrTheFailure)
{
    nextSource = std::make_unique<ScriptedGif>();
    nextSource->screen = QSize(32, 32);
    nextSource->frames = {frame({0, 0, 32, 32}, qRgb(255, 0, 0), 10)};
    const QString in = gifFile();
    const QString video = dir.file("g.mp4");
    TestDialogs().openAnswers = {{in}};
    TestDialogs().saveAnswers = {video};
    form->SpeedButton3Click();
    EXPECT_EQ(TestDialogs().messages, QStringList{"转换完毕!\r\n" + video});
    EXPECT_TRUE(ProbeMediaFile(video).ok);

    // No source this time: the reader's failure is shown, nothing is written.
    TestDialogs().reset();
    TestDialogs().openAnswers = {{in}};
    TestDialogs().saveAnswers = {dir.file("h.mp4")};
    form->SpeedButton3Click();
    EXPECT_EQ(TestDialogs().messages, QStringList{"no source"});
    EXPECT_FALSE(QFile::exists(dir.file("h.mp4")));
}

TEST_F(ToolsPageTest, GifToVideoLeavesTheVideoToGifButtonAsItFoundIt)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 2, 64, 48, 10, false);
    const QString in = gifFile();
    struct Case {
        bool videoChosen, readable;
        const char *output;
    };
    const Case cases[] = {{true, true, "ok.mp4"}, {false, true, "g.mp4"}, {true, false, "bad.mp4"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.videoChosen ? "video chosen, " : "no video, ") +
                     (c.readable ? "converted" : "failed"));
        TestDialogs().reset();
        if (c.videoChosen) {
            TestDialogs().openAnswers = {{video}};
            form->SpeedButton2Click();
            ASSERT_TRUE(form->b_video2gif->isEnabled());
        } else {
            form->b_video2gif->setEnabled(false);
        }
        if (c.readable) {
            nextSource = std::make_unique<ScriptedGif>();
            nextSource->screen = QSize(16, 16);
            nextSource->frames = {frame({0, 0, 16, 16}, qRgb(255, 0, 0), 10)};
        }
        TestDialogs().reset();
        TestDialogs().openAnswers = {{in}};
        TestDialogs().saveAnswers = {dir.file(c.output)};
        form->SpeedButton3Click();
        if (c.readable)
            EXPECT_EQ(TestDialogs().messages, QStringList{"转换完毕!\r\n" + dir.file(c.output)});
        else
            EXPECT_EQ(TestDialogs().messages.size(), 1);
        EXPECT_EQ(form->b_video2gif->isEnabled(), c.videoChosen);
        EXPECT_TRUE(form->SpeedButton2->isEnabled());
    }
}

TEST_F(ToolsPageTest, AnOutputThatIsTheInputIsRefusedAndTheInputKept)
{
    const QString video = MakeVideo(dir.file("v.mp4"), 2, 64, 48, 25, false);
    TestDialogs().openAnswers = {{video}};
    form->SpeedButton2Click();
    const QByteArray videoBytes = FileBytesOrMissing(video);
    TestDialogs().reset();
    TestDialogs().saveAnswers = {video};
    form->b_video2gifClick();
    EXPECT_EQ(TestDialogs().messages, QStringList{"输出文件不能是输入文件!\r\n" + video});
    EXPECT_EQ(FileBytesOrMissing(video), videoBytes);
    EXPECT_EQ(form->b_video2gif->text(), "转gif");
    EXPECT_TRUE(form->b_video2gif->isEnabled());

    nextSource = std::make_unique<ScriptedGif>();
    nextSource->screen = QSize(32, 32);
    nextSource->frames = {frame({0, 0, 32, 32}, qRgb(0, 255, 0), 10)};
    const QString gif = gifFile();
    const QByteArray gifBytes = FileBytesOrMissing(gif);
    TestDialogs().reset();
    TestDialogs().openAnswers = {{gif}};
    TestDialogs().saveAnswers = {gif};
    form->SpeedButton3Click();
    EXPECT_EQ(TestDialogs().messages, QStringList{"输出文件不能是输入文件!\r\n" + gif});
    EXPECT_EQ(FileBytesOrMissing(gif), gifBytes);
}

} // namespace
