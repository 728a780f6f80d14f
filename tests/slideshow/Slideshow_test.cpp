#include "SlideshowWindowTest.h"
#include "support/EngineEnvironment.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/UnfinishedFiles.h"
#include "support/WaitFor.h"
#include "support/trace/FileSyncTrace.h"

#include "app/CacheNames.h"
#include "app/MainWindow.h"
#include "app/RadioGroup.h"
#include "common/EngineInstaller.h"
#include "common/StopFlag.h"
#include "platform/ButtonEdit.h"
#include "platform/EngineLoader.h"
#include "platform/Error.h"
#include "platform/Folders.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr int W = 160;
constexpr int H = 120;

// ffprobe's facts, with MPEG-1 layer II sound told from layer III.
ProbedMedia probe(const QString &path)
{
    ProbedMedia p = ProbeMediaFile(path);
    // MP4 files tag MPEG-1 layer II and III audio alike and ffprobe names
    // both "mp3"; the first frame header tells them apart.
    if (p.audioCodec == "mp3") {
        bool copied = false;
        const QByteArray packet = RunTool("ffmpeg",
                                          {"-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-frames:a", "1",
                                           "-f", "data", "-"},
                                          &copied);
        if (packet.size() >= 2 && uchar(packet[0]) == 0xff && ((uchar(packet[1]) >> 1) & 3) == 2)
            p.audioCodec = "mp2";
    }
    return p;
}

// 'r', 'g' or 'b' for a frame filled mostly with one primary colour.
char dominant(const QImage &frame)
{
    const QColor c = frame.pixelColor(W / 2, H / 2);
    if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
        return 'r';
    if (c.green() > 180 && c.red() < 80 && c.blue() < 80)
        return 'g';
    if (c.blue() > 180 && c.red() < 80 && c.green() < 80)
        return 'b';
    return '?';
}

const bool usesRealEngine = UseRealEngine();

class SlideshowTest : public SlideshowWindowTest {
protected:
    QString red, green, blue;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SlideshowWindowTest::SetUp());
        red = MakeFlatPicture(dir.file("1.png"), Qt::red, QSize(W, H));
        green = MakeFlatPicture(dir.file("2.png"), Qt::green, QSize(W, H));
        blue = MakeFlatPicture(dir.file("3.png"), Qt::blue, QSize(W, H));
        makeForm();
    }
    void makeForm()
    {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        form->ck_image->setChecked(false);
        form->BitmapListBox->addItems({red, green, blue});
        form->e_delay->setValue(400);
    }

    // Clicks "转换" as the user would (an error is reported, not thrown) and
    // waits until the window is idle again.
    void convert()
    {
        ASSERT_NO_FATAL_FAILURE(clickConvert());
        EXPECT_EQ(form->b_do->text(), "转换");
        EXPECT_TRUE(form->pgc1->isEnabled());
        EXPECT_TRUE(form->BitmapListBox->isEnabled());
        EXPECT_FALSE(form->Running());
    }

    QString output(const QString &name)
    {
        const QString path = dir.file("out/" + name);
        TestDialogs().saveAnswers.push_back(path);
        return path;
    }
};

TEST_F(SlideshowTest, ThreePicturesWithoutSoundShowOneTwoThreeOne)
{
    const QString path = output("show.mp4");
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    EXPECT_TRUE(TestDialogs().questions.isEmpty());
    EXPECT_EQ(form->Panel1->text(), "生成完毕,保存到" + path);

    const ProbedMedia p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.videoCodec, "mpeg4");
    EXPECT_TRUE(p.audioCodec.isEmpty());
    EXPECT_DOUBLE_EQ(p.baseFrameRate, 15.0);

    // Four slots of 400 ms at 15 frames per second: six frames each of
    // pictures 1, 2, 3 and 1 again, then the stream ends.
    QString seen;
    for (const QImage &frame : DecodeFrames(path, W, H))
        seen += QChar(dominant(frame));
    EXPECT_EQ(seen, "rrrrrrggggggbbbbbbrrrrrr");
}

TEST_F(SlideshowTest, TwoSoundFilesAreMergedWithTheirLyrics)
{
    const QString a = MakeSound(dir.file("a.wav"), 1.2, 440);
    const QString b = MakeSound(dir.file("b.wav"), 1.0, 880);
    {
        QFile lrc(dir.file("b.lrc"));
        ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
        lrc.write("[00:00.50]second song\r\n");
    }
    form->lb_sound->addItems({a, b});
    form->e_delay->setValue(500);
    TestDialogs().questionAnswers = {true};
    const QString path = output("merged.mp4");
    convert();

    // 2.2 s of sound: 2 whole seconds at 500 ms a picture.
    EXPECT_EQ(TestDialogs().questions, QStringList{"共有3个图片,实际需要4个,继续?"});
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    const QString cache = SoundCacheName(form->WorkFolder, {a, b});
    EXPECT_TRUE(cache.startsWith(dir.path() + "program/temp/mp3/"));
    const ProbedMedia merged = probe(cache);
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.audioCodec, "mp3");
    EXPECT_NEAR(merged.duration, 2.2, 0.15);
    EXPECT_EQ(QDir(dir.path() + "program/temp/mp3/").entryList(QDir::Files).size(), 2); // mp3 and lrc only

    QFile lyrics(MergedLyricsName(cache));
    ASSERT_TRUE(lyrics.open(QIODevice::ReadOnly));
    const QString lrcText = QString::fromUtf8(lyrics.readAll());
    // The first sound has no lyrics and shows its name; the second's lines
    // come after the first sound's 1200 ms and 1 ms more.
    EXPECT_EQ(lrcText, "[000:00.00]a\r\n[000:01.70]second song\r\n");
    EXPECT_FALSE(form->LyricLines.isEmpty());

    const ProbedMedia p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.videoCodec, "mpeg4");
    EXPECT_EQ(p.audioCodec, "mp2");
    // The sound's whole seconds; the pictures fill the slots the sound
    // needs plus the one that ends the stream: 5 × 500 ms.
    EXPECT_NEAR(p.audioDuration, 2.0, 0.1);
    EXPECT_NEAR(p.duration, 2.5, 0.1);

    // A second run reuses the cache when the user keeps it.
    TestDialogs().reset();
    TestDialogs().questionAnswers = {false, true};
    output("again.mp4");
    convert();
    EXPECT_EQ(TestDialogs().questions,
              (QStringList{"音频缓存文件已存在,删除?", "共有3个图片,实际需要4个,继续?"}));
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
}

TEST_F(SlideshowTest, EveryOutputExtensionGivesAFileFfprobeAccepts)
{
    const QString sound = MakeSound(dir.file("s.wav"), 1.0);
    form->lb_sound->addItem(sound);
    form->e_delay->setValue(500);
    struct Case {
        const char *name;
        const char *video; // empty: no video stream
        const char *audio;
        bool knowsDuration; // swf keeps no duration
    };
    const Case cases[] = {
        {"v.mp4", "mpeg4", "mp2", true},  {"v.flv", "flv1", "mp3", true}, {"v.swf", "flv1", "mp3", false},
        {"v.avi", "mpeg4", "mp3", true},  {"v.wav", "", "pcm_s16le", true}, {"v.mp3", "", "mp3", true},
        {"v.3gp", "h263", "amr_nb", true}, {"V.MP4", "mpeg4", "mp2", true},
    };
    bool first = true;
    for (const Case &c : cases) {
        TestDialogs().reset();
        TestDialogs().questionAnswers = {true};
        const QString path = output(c.name);
        convert();
        EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"}) << c.name;
        // The output dialog opens where the last output went.
        ASSERT_EQ(TestDialogs().fileRequests.size(), 1u);
        EXPECT_EQ(TestDialogs().fileRequests[0].initialFolder, first ? QDir::homePath() : dir.file("out/")) << c.name;
        first = false;
        const ProbedMedia p = probe(path);
        EXPECT_TRUE(p.ok) << c.name;
        EXPECT_EQ(p.videoCodec, c.video) << c.name;
        EXPECT_EQ(p.audioCodec, c.audio) << c.name;
        if (c.knowsDuration) {
            EXPECT_GT(p.duration, 0.5) << c.name;
        }
    }
}

TEST_F(SlideshowTest, AStopDuringTheMergeLeavesNoCacheFile)
{
    const QString a = MakeSound(dir.file("a.wav"), 20, 440);
    const QString b = MakeSound(dir.file("b.wav"), 20, 660);
    form->lb_sound->addItems({a, b});
    // The user clicks "停止" once the merge reports progress.
    const auto designed = form->SavedOnProgress;
    bool clicked = false;
    form->SavedOnProgress = [&](TFFEncoder *sender, PProgressInfo info) {
        designed(sender, info);
        // The bar counts milliseconds.
        if (info->TotalDuration > 0) {
            EXPECT_EQ(form->pb->maximum(), info->TotalDuration / 1000);
            EXPECT_EQ(form->pb->value(), std::min(info->CurrentDuration, info->TotalDuration) / 1000);
        }
        EXPECT_TRUE(form->pb->isVisible());
        EXPECT_EQ(form->b_do->text(), "停止");
        EXPECT_FALSE(form->pgc1->isEnabled());
        if (!clicked) {
            clicked = true;
            form->b_doClick();
        }
    };
    convert();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(TestDialogs().messages, QStringList{"操作中断!"});
    EXPECT_TRUE(TestDialogs().fileRequests.empty()); // no output was asked for
    EXPECT_FALSE(QFile::exists(SoundCacheName(form->WorkFolder, {a, b})));
    EXPECT_TRUE(QDir(form->WorkFolder + "mp3/").entryList({"*.mp3"}, QDir::Files).isEmpty());
}

TEST_F(SlideshowTest, AFailedMergeLeavesNoCacheFileAndSaysWhy)
{
    const QString a = MakeSound(dir.file("a.wav"), 1.0, 440);
    const QString b = MakeSound(dir.file("b.wav"), 1.0, 660);
    form->lb_sound->addItems({a, b});
    const QString cache = SoundCacheName(form->WorkFolder, {a, b});
    {
        // The disk fills while the merge writes its file.
        const FileSizeLimit full(8192);
        convert();
    }
    ASSERT_EQ(TestDialogs().messages.size(), 1);
    EXPECT_TRUE(TestDialogs().messages[0].startsWith("不能转换音频文件,错误: ")) << TestDialogs().messages[0].toStdString();
    EXPECT_GT(TestDialogs().messages[0].size(), QString("不能转换音频文件,错误: ").size());
    EXPECT_FALSE(TestDialogs().messages[0].contains(".qxpartial-")) << TestDialogs().messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(cache));
    EXPECT_TRUE(UnfinishedFilesIn(form->WorkFolder + "mp3/").isEmpty());
    EXPECT_TRUE(TestDialogs().fileRequests.empty());
}

TEST_F(SlideshowTest, AStopDuringEncodingReportsOnceAndLeavesAPlayableFile)
{
    for (int i = 0; i < 6; ++i)
        form->BitmapListBox->addItems({red, green, blue});
    form->e_delay->setValue(200);
    const auto designed = form->FIA->OnReadFrameCanvas;
    int served = 0;
    form->FIA->OnReadFrameCanvas = [&](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        const int result = designed(sender, canvas, info);
        if (result == 0 && ++served == 4) // the click comes between frames
            QMetaObject::invokeMethod(form.get(), [&] { form->b_doClick(); }, Qt::QueuedConnection);
        return result;
    };
    const QString path = output("stopped.mp4");
    convert();
    EXPECT_EQ(TestDialogs().messages, (QStringList{"操作中断!", "生成完毕!"}));
    EXPECT_LT(served, 21);
    const ProbedMedia p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.videoCodec, "mpeg4");
    EXPECT_GE(DecodeFrames(path, W, H).size(), 4u);
}

TEST_F(SlideshowTest, AWindowClosedDuringTheStartAsksNothingMoreAndCloses)
{
    const QString sound = MakeSound(dir.file("s.wav"), 1.0);
    form->lb_sound->addItem(sound);
    TestDialogs().questionAnswers = {true};
    const QString path = output("closed.mp4");
    // The start lets events run (saving the window state, probing the
    // sound): the close arrives there.
    QMetaObject::invokeMethod(form.get(), [&] { form->close(); }, Qt::QueuedConnection);
    convert();
    EXPECT_TRUE(TestDialogs().questions.isEmpty());
    EXPECT_TRUE(TestDialogs().fileRequests.empty());
    EXPECT_TRUE(TestDialogs().messages.isEmpty()) << TestDialogs().messages.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }, 10000));
}

TEST_F(SlideshowTest, AWindowClosedDuringEncodingStopsTheRunAndClosesAfterItsReport)
{
    for (int i = 0; i < 6; ++i)
        form->BitmapListBox->addItems({red, green, blue});
    form->e_delay->setValue(200);
    const auto designed = form->FIA->OnReadFrameCanvas;
    int served = 0;
    bool visibleAtReport = false;
    form->FIA->OnReadFrameCanvas = [&](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        const int result = designed(sender, canvas, info);
        if (result == 0 && ++served == 3)
            QMetaObject::invokeMethod(form.get(), [&] { form->close(); }, Qt::QueuedConnection);
        return result;
    };
    const auto designedEnd = form->SavedOnTerminate;
    form->SavedOnTerminate = [&](TFFEncoder *sender, const TTerminateInfo &info) {
        visibleAtReport = form->isVisible();
        designedEnd(sender, info);
    };
    const QString path = output("closed.mp4");
    convert();
    EXPECT_TRUE(visibleAtReport); // the window waited for the run's end
    EXPECT_EQ(TestDialogs().messages, (QStringList{"操作中断!", "生成完毕!"}));
    EXPECT_LT(served, 21);
    EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }, 10000));
    const ProbedMedia p = probe(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.videoCodec, "mpeg4");
}

// The real encoder, except that its task cannot be started.
class EncoderThatCannotStart : public TFFEncoder {
public:
    explicit EncoderThatCannotStart(std::unique_ptr<TFFEncoder> real) : real_(std::move(real)) {}
    void ClearTasks() override { real_->ClearTasks(); }
    int AddTask(const QString &f, const TInputOptions &o) override { return real_->AddTask(f, o); }
    int AddInput(int t, const QString &f, const TInputOptions &o) override { return real_->AddInput(t, f, o); }
    int SetOutput(int t, const QString &f, const TOutputOptions &o) override { return real_->SetOutput(t, f, o); }
    void RemoveTask(int t) override { real_->RemoveTask(t); }
    int TaskCount() const override { return real_->TaskCount(); }
    void StartTask(int) override { throw QxError(QStringLiteral("no thread")); }
    void Stop(bool wait) override { real_->Stop(wait); }
    bool Finished() const override { return real_->Finished(); }
    QString LastErrorMessage() const override { return real_->LastErrorMessage(); }
    TFFDecoder &Decoder() override { return real_->Decoder(); }

private:
    std::unique_ptr<TFFEncoder> real_;
};

TEST_F(SlideshowTest, ATaskThatCannotStartLeavesTheWindowIdleAndClosable)
{
    auto fake = std::make_unique<EncoderThatCannotStart>(std::move(form->FFEncoder));
    fake->OnTerminate = form->SavedOnTerminate;
    form->FFEncoder = std::move(fake);
    output("unstarted.mp4");
    EXPECT_THROW(form->b_doClick(), QxError);
    EXPECT_FALSE(form->EncodingScope);
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(form->b_do->text(), "转换");
    EXPECT_TRUE(form->pgc1->isEnabled());
    EXPECT_TRUE(form->BitmapListBox->isEnabled());
    form->close();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SlideshowTest, APictureThatCannotBeReadFailsTheRun)
{
    const auto designed = form->FIA->OnReadFrameCanvas;
    form->FIA->OnReadFrameCanvas = [&](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        const int result = designed(sender, canvas, info);
        // Gone before its slot begins (the first two are read as the run starts).
        QFile::remove(blue);
        return result;
    };
    const QString path = output("failed.mp4");
    convert();
    ASSERT_EQ(TestDialogs().messages.size(), 1);
    EXPECT_TRUE(TestDialogs().messages[0].startsWith("生成失败!\r\n")) << TestDialogs().messages[0].toStdString();
    EXPECT_TRUE(TestDialogs().messages[0].contains(blue)) << TestDialogs().messages[0].toStdString();
    EXPECT_FALSE(TestDialogs().messages[0].contains("生成完毕"));
    EXPECT_EQ(form->Panel1->text(), "生成失败!");
    EXPECT_FALSE(QFile::exists(path)); // no half-written video
}

// The video is written beside the output and takes its place only when the
// run has made it: a run that fails or is stopped keeps the old video.
TEST_F(SlideshowTest, AFailedOrStoppedRunKeepsTheVideoAlreadyThere)
{
    struct Case {
        const char *what;
        // Called after each frame served, with how many were served.
        std::function<void(int served)> afterFrame;
        bool replaced;
    };
    const Case cases[] = {
        {"stopped while encoding",
         [&](int served) {
             if (served == 4) // the click comes between frames
                 QMetaObject::invokeMethod(form.get(), [&] { form->b_doClick(); }, Qt::QueuedConnection);
         },
         false},
        {"failed while encoding", [&](int) { QFile::remove(green); }, false},
        {"made whole", [](int) {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeFlatPicture(green, Qt::green, QSize(W, H));
        makeForm();
        TestDialogs().reset();
        for (int i = 0; i < 5; ++i)
            form->BitmapListBox->addItems({red, green, blue});
        const auto designed = form->FIA->OnReadFrameCanvas;
        int served = 0;
        form->FIA->OnReadFrameCanvas = [&](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
            const int result = designed(sender, canvas, info);
            if (result == 0)
                c.afterFrame(++served);
            return result;
        };
        const QString path = dir.write("out/kept.mp4", "last week's video");
        output("kept.mp4");
        convert();
        ASSERT_FALSE(TestDialogs().messages.isEmpty());
        EXPECT_EQ(TestDialogs().messages.last().startsWith("生成完毕!"), c.replaced) << TestDialogs().messages.join('|').toStdString();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll() == "last week's video", !c.replaced);
        if (c.replaced) {
            EXPECT_EQ(DecodeFrames(path, W, H).size(), 19u * 6); // 19 slots of 400 ms at 15 frames a second
        }
        EXPECT_EQ(QDir(dir.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.mp4"}); // nothing unfinished
    }
}

TEST_F(SlideshowTest, AFinishedVideoReplacesTheOldOneDurablyAndLeavesEveryOtherFileAlone)
{
    QDir().mkpath(dir.file("out"));
    const QString path = dir.write("out/holiday.mp4", "last week's video");
    SetPermissionBits(path, 0600);
    QStringList users;
    for (const QString &name : OldUnfinishedNames("holiday"))
        users << dir.write("out/" + name, "the user's " + name.toUtf8());
    // What a killed run left behind.
    const QString leftover = UnfinishedFileOf(path, EndedProcessId());
    QFile(leftover).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::exists(leftover));
    output("holiday.mp4");
    FileSyncTrace trace;
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    EXPECT_EQ(DecodeFrames(path, W, H).size(), 4u * 6); // 4 slots of 400 ms at 15 frames a second
    EXPECT_EQ(trace.DurableRename(".qxpartial-", path), "");
    EXPECT_EQ(PermissionBitsOf(path), 0600u);
    for (const QString &user : users)
        EXPECT_EQ(FileBytesOrMissing(user), "the user's " + QFileInfo(user).fileName().toUtf8());
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(UnfinishedFilesIn(dir.file("out")).isEmpty());
}

// A picture cut short (a photo still being copied) fails the run with its
// message, whichever format it is in, and the video already there stays.
TEST_F(SlideshowTest, APictureCutShortFailsTheRunAndKeepsTheVideoAlreadyThere)
{
    // Noise, so the picture's data is most of the file and a cut lands in it.
    QImage noise(W, H, QImage::Format_RGB32);
    QRandomGenerator random(9);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    struct Case {
        const char *name;
        const char *format;
        bool effects;
    };
    const Case cases[] = {
        {"cut.png", "PNG", false},
        {"cut.jpg", "JPEG", false},
        {"cut.png", "PNG", true},
        {"cut.jpg", "JPEG", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.effects ? " with effects" : " without effects"));
        makeForm();
        TestDialogs().reset();
        form->ck_image->setChecked(c.effects);
        form->e_count->setValue(4);
        form->e_count0->setValue(0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, c.format, 95));
        const QString cut = dir.write(c.name, bytes.left(bytes.size() * 2 / 3));
        form->BitmapListBox->item(2)->setText(cut);
        const QString path = dir.write("out/kept.mp4", "last week's video");
        output("kept.mp4");
        convert();
        ASSERT_EQ(TestDialogs().messages.size(), 1);
        const QString message = TestDialogs().messages[0];
        // With effects the clip making reads it before anything is encoded.
        const QString failure = c.effects ? "文件不是合法的图像文件!" : "生成失败!\r\n文件不是合法的图像文件!";
        EXPECT_TRUE(message.startsWith(failure)) << message.toStdString();
        EXPECT_TRUE(message.endsWith("\r\n" + cut)) << message.toStdString();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "last week's video");
        EXPECT_EQ(QDir(dir.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.mp4"}); // nothing unfinished
    }
}

TEST_F(SlideshowTest, AnUnreadablePictureIsRefusedBeforeEncodingStarts)
{
    struct Case {
        const char *name;
        QByteArray bytes; // of the third picture
        const char *reason;
    };
    const Case cases[] = {
        {"junk", "not a picture at all", "文件不是合法的图像文件!"},
        {"png signature only", QByteArray("\x89PNG\r\n\x1a\n", 8), "文件不是合法的图像文件!"},
        {"missing", {}, "文件不存在!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeForm();
        TestDialogs().reset();
        const QString third = dir.file(QStringLiteral("bad/3-%1.png").arg(&c - cases));
        if (!c.bytes.isEmpty())
            dir.write(QStringLiteral("bad/3-%1.png").arg(&c - cases), c.bytes);
        form->BitmapListBox->item(2)->setText(third);
        const QString path = output("early.mp4");
        convert();
        ASSERT_EQ(TestDialogs().messages.size(), 1);
        EXPECT_TRUE(TestDialogs().messages[0].startsWith(QString::fromUtf8(c.reason))) << TestDialogs().messages[0].toStdString();
        EXPECT_TRUE(TestDialogs().messages[0].endsWith(third)) << TestDialogs().messages[0].toStdString();
        EXPECT_TRUE(TestDialogs().fileRequests.empty()); // refused before the output was asked for
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(form->b_do->text(), "转换");
    }
}

TEST_F(SlideshowTest, APictureTheSoundLeavesNoSlotForIsNotChecked)
{
    // One second of sound at 500 ms a picture: slots for the first three only.
    form->BitmapListBox->addItem(dir.write("4.png", "not a picture"));
    form->lb_sound->addItem(MakeSound(dir.file("s.wav"), 1.0));
    form->e_delay->setValue(500);
    TestDialogs().questionAnswers = {true};
    const QString path = output("fourth.mp4");
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(SlideshowTest, AnEncoderErrorIsShownByTheLinesThatExplainItNotTheWholeLog)
{
    // A playlist named as a sound file: FFmpeg's log of it lists every demuxer.
    const QString other = MakeSound(dir.file("other.wav"), 1.0);
    const QString playlist = dir.write("list.mp3", ("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + other + "\n#EXT-X-ENDLIST\n").toUtf8());
    form->lb_sound->addItem(playlist);
    output("playlist.mp4");
    convert();
    ASSERT_EQ(TestDialogs().messages.size(), 1);
    const QString shown = TestDialogs().messages[0];
    EXPECT_TRUE(shown.startsWith("文件打开失败!\r\n" + playlist + "\r\n")) << shown.toStdString();
    EXPECT_LE(shown.split("\r\n").size(), 4) << shown.toStdString();
    EXPECT_FALSE(shown.contains("aac,")) << shown.toStdString();
    EXPECT_TRUE(form->FFEncoder->LastErrorMessage().contains("aac,")); // the whole log stays there
    EXPECT_TRUE(TestDialogs().fileRequests.empty());

    // The preview's sound probe says it the same way.
    form->TotalSoundDuration = 0;
    try {
        form->BitmapListBoxClick();
        ADD_FAILURE() << "the preview probed the playlist without error";
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), shown);
    }
}

TEST_F(SlideshowTest, ChecksBeforeTheTask)
{
    struct Case {
        const char *name;
        std::function<void(TForm1 &, const TempDir &)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"missing sound",
         [](TForm1 &f, const TempDir &d) { f.lb_sound->addItem(d.file("nothing.wav")); },
         "文件不存在\r\n" + dir.file("nothing.wav")},
        {"empty sound: the probe's own error",
         [](TForm1 &f, const TempDir &d) { f.lb_sound->addItem(d.write("empty.wav", {})); },
         "文件为空!\r\n" + dir.file("empty.wav")},
        {"missing watermark",
         [](TForm1 &f, const TempDir &d) {
             SetRadioGroupIndex(f.rg_image, 4);
             f.e_image->setText(d.file("nothing.png"));
         },
         "图片水印文件不存在!"},
        {"missing mask",
         [](TForm1 &f, const TempDir &d) {
             f.ck_frame->setChecked(true);
             f.e_frame->setText(d.file("nothing.png"));
         },
         "蒙板文件不存在!"},
    };
    for (const Case &c : cases) {
        makeForm();
        TestDialogs().reset();
        c.arrange(*form, dir);
        output("checked.mp4");
        convert();
        EXPECT_EQ(TestDialogs().messages, QStringList{c.message}) << c.name;
        EXPECT_FALSE(QFile::exists(dir.file("out/checked.mp4"))) << c.name;
    }
}

} // namespace

// A stop that lands before the conversion thread has opened the output: the
// end event finds no file and must not report one as saved.
TEST_F(SlideshowTest, AnEndWithoutAnOutputFileIsNeverReportedAsSaved)
{
    struct Case {
        bool stopClicked;
        QStringList messages;
        QString status;
    };
    const QString missing = dir.file("out/never-written.mp4");
    for (const Case &c : {Case{true, {"操作中断!"}, "操作中断!"},
                          Case{false, {"生成失败!\r\n输出文件未生成\r\n" + missing}, "生成失败!"}}) {
        TestDialogs().reset();
        form->Run = TSlideshowRun();
        form->Run.OutputFile = missing;
        form->Run.StopClicked = c.stopClicked;
        form->FFEncoder->Tag = 0;
        TTerminateInfo allEnded;
        allEnded.TaskIndex = -1;
        form->FFEncoderTerminate(form->FFEncoder.get(), allEnded);
        EXPECT_EQ(TestDialogs().messages, c.messages);
        EXPECT_EQ(form->Panel1->text(), c.status);
        EXPECT_EQ(form->b_do->text(), "转换");
    }
}
