// Slideshows with effect clips, end to end: the main window offscreen with
// scripted dialogs and the real engine.

#include "SlideshowWindowTest.h"
#include "support/EngineEnvironment.h"
#include "support/Fifo.h"
#include "support/ClipFiles.h"
#include "support/DamagedClip.h"
#include "support/ImageDiff.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/UnfinishedFiles.h"
#include "support/WaitFor.h"

#include <gif_lib.h>

#include "app/CacheNames.h"
#include "app/EffectClipSteps.h"
#include "app/MainWindow.h"
#include "app/RadioGroup.h"
#include "common/FileChecksum.h"
#include "common/Random.h"
#include "common/StopFlag.h"
#include "compose/GifFrame.h"
#include "compose/PictureBytes.h"
#include "compose/PictureFit.h"
#include "compose/Pictures.h"
#include "platform/ButtonEdit.h"
#include "platform/Error.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

constexpr int W = 160;
constexpr int H = 120;

// A picture with a few flat areas, so transitions have edges to move.
QString makePicture(const QString &path, const QColor &color, QSize size = QSize(W, H))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    for (int y = size.height() / 3; y < size.height() * 2 / 3; ++y)
        for (int x = size.width() / 4; x < size.width() * 3 / 4; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255) - (color.rgb() & 0xffffff));
    EXPECT_TRUE(image.save(path));
    return path;
}


// The frames giflib's record reader decodes from a file: their sizes, or
// nothing when it fails. (Its whole-file reader asks for one more sub-block
// after the empty comment block that closes every clip, so that one is not
// used here.)
std::optional<QList<QSize>> giflibFrames(const QString &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return std::nullopt;
    QList<QSize> sizes;
    bool ok = true;
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; ok && type != TERMINATE_RECORD_TYPE;) {
        ok = DGifGetRecordType(gif, &type) == GIF_OK;
        if (!ok)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            ok = DGifGetImageDesc(gif) == GIF_OK;
            const int w = gif->Image.Width, h = gif->Image.Height;
            std::vector<GifPixelType> row(size_t(std::max(w, 1)));
            for (int y = 0; ok && y < h; ++y)
                ok = DGifGetLine(gif, row.data(), w) == GIF_OK;
            sizes << QSize(w, h);
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            ok = DGifGetExtension(gif, &code, &block) == GIF_OK;
            while (ok && block)
                ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
        }
    }
    DGifCloseFile(gif, &error);
    return ok ? std::optional(sizes) : std::nullopt;
}

const bool usesRealEngine = UseRealEngine();

struct HandedFrame {
    QImage canvas;
    int64_t timestamp = 0;
};

class EffectClipsTest : public SlideshowWindowTest {
protected:
    QStringList pictures;
    std::vector<HandedFrame> handed; // what the frame handler gave the encoder

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SlideshowWindowTest::SetUp());
        pictures = {makePicture(dir.file("1.png"), QColor(200, 40, 40)),
                    makePicture(dir.file("2.png"), QColor(40, 180, 60), QSize(200, 100)),
                    makePicture(dir.file("3.png"), QColor(30, 60, 220))};
        ASSERT_NO_FATAL_FAILURE(openWindow());
        form->BitmapListBox->addItems(pictures);
        form->ck_image->setChecked(true);
        form->e_count->setValue(10);
        form->e_count0->setValue(5);
        form->e_delay->setValue(2000);
        form->SeedClipGenerator = [] { SetRandSeed(20261212); };
        auto handler = form->FIA->OnReadFrameCanvas;
        form->FIA->OnReadFrameCanvas = [this, handler](TFrameInputAdapter *sender, QImage &canvas,
                                                       PInputFrameInfo info) {
            const int result = handler(sender, canvas, info);
            if (result == 0)
                // The canvas is the encoder's buffer: a deep copy.
                handed.push_back({canvas.copy().convertToFormat(QImage::Format_BGR888), info->Timestamp});
            return result;
        };
    }
    QString clipFolder() const { return ClipCacheFolder(form->WorkFolder); }
    // The clip a run with the window's settings now shows for `picture`, in
    // a frame of `frame`.
    QString clipOf(const QString &picture, QSize frame = QSize(W, H)) const
    {
        return clipOfBytes(picture, FileBytes(picture), frame);
    }
    // The clip of `picture` when its file holds `bytes`.
    QString clipOfBytes(const QString &picture, const QByteArray &bytes, QSize frame = QSize(W, H)) const
    {
        TClipSource source;
        source.picture = picture;
        source.pictureSum = BytesChecksumText(bytes);
        source.frameSize = frame;
        source.frames = form->e_count->value();
        source.held = ClipHeldFrames(form->e_count->value(), form->e_count0->value());
        return ClipCacheName(form->WorkFolder, source);
    }
    QStringList clipFiles() const
    {
        return QDir(clipFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    void convert()
    {
        handed.clear();
        ASSERT_NO_FATAL_FAILURE(clickConvert());
        EXPECT_EQ(form->b_do->text(), "转换");
        EXPECT_TRUE(form->BitmapListBox->isEnabled());
    }
};

QImage clipFrame(const QString &clip, int index)
{
    QImage frame;
    LoadGifFrame(clip, frame, index);
    return frame.convertToFormat(QImage::Format_BGR888);
}

// A picture as a slideshow without effects shows it.
QImage fittedPicture(const QString &picture, QSize frame = QSize(W, H))
{
    QImage fitted;
    LoadPictureFile(picture, fitted, QImage::Format_BGR888, true);
    FitBitmapToFrame(fitted, frame.width(), frame.height());
    return fitted;
}

TEST(ClipFrameTimes, TheSlotsDelaySharedOutOverTheFramesIsRoundedHalfToEven)
{
    const struct {
        int delayMs, count;
        int frameMs;         // given to the clip maker
        int64_t frameTimeUs; // between the clip's frames in the video
    } cases[] = {
        {2000, 3, 667, 666667}, // 666.67: not cut down to 666
        {5, 2, 2, 2500},        // 2.5: the even neighbour
        {15, 2, 8, 7500},       // 7.5: the even neighbour
        {2000, 4, 500, 500000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delayMs);
        EXPECT_EQ(ClipFrameDelayMs(c.delayMs, c.count), c.frameMs);
        EXPECT_EQ(ClipFrameTime(c.delayMs, c.count), c.frameTimeUs);
    }
}

TEST_F(EffectClipsTest, ThreePicturesWithASoundEnterThroughTheirClipsAndReuseThemNextTime)
{
    form->lb_sound->addItem(MakeSound(dir.file("s.wav"), 6.4)); // 6 s: 3 slots + 1
    form->e_text->setText(QStringLiteral("水印"));
    SetRadioGroupIndex(form->rg_text, 0); // top left
    TestDialogs().questionAnswers = {true};
    TestDialogs().saveAnswers = {dir.file("out/first.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().questions, QStringList{"共有3个图片,实际需要3个,继续?"});
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});

    // One clip per picture, each of 10 frames of 200 ms.
    ASSERT_EQ(clipFiles().size(), 3);
    for (const QString &picture : pictures) {
        const QString clip = clipOf(picture);
        ASSERT_TRUE(QFileInfo(clip).isFile()) << clip.toStdString();
        EXPECT_EQ(GetPictureFrameCount(clip), 10);
    }

    // (4 - 1) × 10 + 1 frames, 200 ms apart.
    ASSERT_EQ(handed.size(), 31u);
    for (size_t n = 0; n < handed.size(); ++n)
        ASSERT_EQ(handed[n].timestamp, int64_t(n) * 200000) << n;
    // Slot 1 shows clip frames 0..4 of picture 1, then for its 5 held frames
    // the picture itself, with the text on top: the bottom half is the clip
    // frame or the picture, the top left corner carries text.
    const QString clip1 = clipOf(pictures[0]);
    const QImage fitted = fittedPicture(pictures[0]);
    for (int k = 0; k < 10; ++k) {
        const QImage expected = k < 5 ? clipFrame(clip1, k) : fitted;
        const QImage &got = handed[size_t(k)].canvas;
        ASSERT_EQ(got.size(), QSize(W, H));
        EXPECT_EQ(got.copy(0, H / 2, W, H / 2), expected.copy(0, H / 2, W, H / 2)) << "frame " << k;
        EXPECT_NE(got.copy(0, 0, W / 2, H / 4), expected.copy(0, 0, W / 2, H / 4)) << "frame " << k;
    }
    // Slot 4 begins with picture 1 again, and its first frame ends the video.
    EXPECT_EQ(handed[30].canvas, handed[0].canvas);
    // Picture 2 (200 × 100) was fitted to the 160 × 120 frame before its clip was made.
    EXPECT_EQ(clipFrame(clipOf(pictures[1]), 0).size(), QSize(W, H));

    const QString probe = QString::fromUtf8(RunTool(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", dir.file("out/first.mp4")}));
    EXPECT_EQ(probe.trimmed().toInt(), 31 * 3); // 200 ms at 15 frames per second

    // Again, keeping the clip folder: no clip is made, the frames are the same.
    QList<QByteArray> clips;
    for (const QString &picture : pictures)
        clips << FileBytes(clipOf(picture));
    const std::vector<HandedFrame> first = handed;
    QFile::remove(dir.file("out/first.mp4"));
    form->SeedClipGenerator = [] { SetRandSeed(1); }; // clips made now would differ
    TestDialogs().reset();
    TestDialogs().questionAnswers = {true, false};
    TestDialogs().saveAnswers = {dir.file("out/second.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().questions,
              (QStringList{"共有3个图片,实际需要3个,继续?", "图片缓存文件夹已存在,清空该目录?"}));
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FileBytes(clipOf(pictures[i])), clips[i]);
    ASSERT_EQ(handed.size(), first.size());
    for (size_t n = 0; n < handed.size(); ++n)
        ASSERT_EQ(handed[n].canvas, first[n].canvas) << n;
}

// A clip kept from an earlier run is shown only when it was made from what
// the run shows now: after each change below, the run that keeps the clip
// folder shows slot 1 as a run that made every clip afresh.
TEST_F(EffectClipsTest, AKeptClipIsShownOnlyWhenMadeFromThePictureAndSettingsOfThisRun)
{
    // A square first picture: turned, it keeps the frame size.
    const QSize square(120, 120);
    auto restorePicture = [&] { makePicture(pictures[0], QColor(200, 40, 40), square); };
    struct Row {
        const char *what;
        std::function<void()> before; // settings of the first run, besides the defaults
        std::function<void()> change; // made between the runs
    };
    const Row rows[] = {
        {"a clip damaged inside", [] {},
         [&] { ASSERT_NO_FATAL_FAILURE(DamageClipInside(clipOf(pictures[0], square))); }},
        {"the picture's bytes changed under its path", [] {},
         [&] { makePicture(pictures[0], QColor(240, 220, 20), square); }},
        {"the picture turned with 顺时针旋转90度", [] {},
         [&] {
             form->BitmapListBox->setCurrentRow(0);
             form->N901Click();
         }},
        {"e_count lowered", [] {}, [&] { form->e_count->setValue(6); }},
        {"e_count raised", [] {}, [&] { form->e_count->setValue(14); }},
        {"e_count0 changed", [] {}, [&] { form->e_count0->setValue(2); }},
        {"the output size changed", [&] { form->cb_size->setCurrentIndex(4); }, // 1/4
         [&] { form->cb_size->setCurrentIndex(0); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        restorePicture();
        form->e_count->setValue(10);
        form->e_count0->setValue(5);
        form->cb_size->setCurrentIndex(0);
        row.before();
        auto run = [&](const QString &name) {
            TestDialogs().reset(); // the clip folder's question is answered "cancel": kept
            TestDialogs().saveAnswers = {dir.file("out/" + name)};
            convert();
            EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
            const int count = form->e_count->value();
            return std::vector<HandedFrame>(handed.begin(), handed.begin() + std::min<size_t>(handed.size(), count));
        };
        ASSERT_TRUE(QDir(clipFolder()).removeRecursively());
        run("first.mp4");
        ASSERT_NO_FATAL_FAILURE(row.change());
        const std::vector<HandedFrame> kept = run("kept.mp4");
        ASSERT_TRUE(QDir(clipFolder()).removeRecursively());
        const std::vector<HandedFrame> fresh = run("fresh.mp4");
        EXPECT_EQ(fresh.size(), size_t(form->e_count->value()));
        if (kept.size() != fresh.size() || fresh.empty()) {
            ADD_FAILURE() << "slot 1 has " << kept.size() << " frames, a fresh run's " << fresh.size();
            continue;
        }
        EXPECT_EQ(kept.back().canvas, fresh.back().canvas) << "slot 1's last frame";
        for (size_t k = 0; k < kept.size(); ++k)
            EXPECT_EQ(kept[k].canvas, fresh[k].canvas) << "slot 1, frame " << k;
    }
}

// A photograph-like picture: gradients under noise, far more colours than
// a clip frame's 256.
QString makePhoto(const QString &path, QSize size = QSize(W, H))
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(24));
            image.setPixel(x, y, qRgb((x + noise) & 255, (y * 2 + noise) & 255, ((x + y) / 2 + 40) & 255));
        }
    EXPECT_TRUE(image.save(path));
    return path;
}

// In the video, the frames that hold the whole picture are the picture as a
// slideshow without effects shows it, not the clip's 256-colour copy.
TEST_F(EffectClipsTest, HeldFramesInTheVideoMatchThePictureWithoutEffects)
{
    makePhoto(pictures[0]);
    TestDialogs().saveAnswers = {dir.file("out/effects.mp4")};
    convert();
    ASSERT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    form->ck_image->setChecked(false);
    TestDialogs().reset();
    TestDialogs().saveAnswers = {dir.file("out/plain.mp4")};
    convert();
    ASSERT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    const std::vector<QImage> effects = DecodeFrames(dir.file("out/effects.mp4"), W, H);
    const std::vector<QImage> plain = DecodeFrames(dir.file("out/plain.mp4"), W, H);
    ASSERT_GE(effects.size(), 30u);
    ASSERT_GE(plain.size(), 30u);
    // Slot 1 lasts 2 s, 30 frames at 15 a second; its 5 held frames of
    // 200 ms are the last 15.
    for (int n = 15; n < 30; ++n)
        EXPECT_GE(Psnr(effects[size_t(n)], plain[size_t(n)]), 45.0) << "frame " << n;
    // The clip's own copy of the picture would be far off.
    EXPECT_LT(Psnr(clipFrame(clipOf(pictures[0]), 9), plain[29]), 30.0);
}

TEST_F(EffectClipsTest, AClipThatFailsWhileTheVideoIsEncodedIsNamedWithItsPicture)
{
    form->e_count->setValue(4);
    form->e_count0->setValue(1);
    const QString third = clipOf(pictures[2]);
    auto handler = form->FIA->OnReadFrameCanvas;
    form->FIA->OnReadFrameCanvas = [&, handler](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        // Spoilt after it was checked, before its slot reads it (the first
        // two are read as the run starts).
        if (info->FrameNumber == 1)
            dir.write(third.mid(dir.path().size()), "not a GIF at all");
        return handler(sender, canvas, info);
    };
    TestDialogs().saveAnswers = {dir.file("out/failed.mp4")};
    convert();
    ASSERT_EQ(TestDialogs().messages.size(), 1);
    const QString message = TestDialogs().messages[0];
    EXPECT_TRUE(message.startsWith("生成失败!\r\n")) << message.toStdString();
    EXPECT_TRUE(message.contains("\r\n" + third + "\r\n" + pictures[2])) << message.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file("out/failed.mp4")));
}

TEST_F(EffectClipsTest, ClipsTooShortOrDamagedAreMadeAgain)
{
    QDir().mkpath(clipFolder());
    form->e_count->setValue(4);
    form->e_count0->setValue(0);
    const QString damaged = clipOf(pictures[0]);
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIF89a not really");
    file.close();
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/short.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    EXPECT_EQ(GetPictureFrameCount(damaged), 4);

    // Asked for more frames than the clips have: every clip is made again.
    form->e_count->setValue(6);
    TestDialogs().reset();
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/longer.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    for (const QString &picture : pictures)
        EXPECT_EQ(GetPictureFrameCount(clipOf(picture)), 6);
    EXPECT_EQ(handed.size(), size_t(3 * 6 + 1));
}

TEST_F(EffectClipsTest, AClipCutShortInsideItsLastFrameIsMadeAgain)
{
    form->e_count->setValue(4);
    form->e_count0->setValue(0);
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/first.mp4")};
    convert();
    const QString clip = clipOf(pictures[0]);
    const qint64 full = QFileInfo(clip).size();
    // Still four frames, but the last one lost its bottom rows.
    ASSERT_TRUE(QFile::resize(clip, full - 300));
    ASSERT_EQ(GetPictureFrameCount(clip), 4);
    ASSERT_FALSE(giflibFrames(clip));

    TestDialogs().reset();
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/second.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    const std::optional<QList<QSize>> frames = giflibFrames(clip);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->size(), 4);
}

TEST_F(EffectClipsTest, ANamedPipeInAClipsPlaceIsReplacedWithoutWaiting)
{
    QDir().mkpath(clipFolder());
    form->e_count->setValue(4);
    form->e_count0->setValue(0);
    const QString clip = clipOf(pictures[0]);
    FifoGuard fifo(clip);
    ASSERT_TRUE(fifo.created());
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/pipe.mp4")};
    convert();
    EXPECT_FALSE(fifo.released());
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    EXPECT_TRUE(QFileInfo(clip).isFile());
    EXPECT_EQ(GetPictureFrameCount(clip), 4);
}

TEST_F(EffectClipsTest, AStopDuringClipMakingKeepsOnlyCompleteClips)
{
    form->e_count->setValue(40);
    form->e_count0->setValue(0);
    // "停止" is clicked as soon as the first clip is in the folder.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!clipFiles().isEmpty() && form->b_do->text() == "停止") {
            poll.stop();
            form->b_doClick();
        }
    });
    poll.start(1);
    TestDialogs().saveAnswers = {dir.file("out/stopped.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"操作中断!"});
    EXPECT_FALSE(QFile::exists(dir.file("out/stopped.mp4")));
    EXPECT_TRUE(handed.empty());
    const QStringList files = clipFiles();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_LT(files.size(), 3);
    for (const QString &name : files) {
        EXPECT_TRUE(name.endsWith(".gif")) << name.toStdString(); // no temporary left
        EXPECT_EQ(GetPictureFrameCount(clipFolder() + name), 40) << name.toStdString();
    }
    EXPECT_TRUE(form->Panel1->text().isEmpty());

    // The next run keeps the clips made so far and makes the others.
    QList<QByteArray> kept;
    for (const QString &name : files)
        kept << FileBytes(clipFolder() + name);
    TestDialogs().reset();
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/resumed.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    EXPECT_EQ(clipFiles().size(), 3);
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(clipFolder() + files[i]), kept[i]);
    EXPECT_EQ(handed.size(), size_t(3 * 40 + 1));
}

// The tools page's "停止" sets only the shared stop flag: a clip it ends is
// missing all the same, so the run stops before encoding and the video
// already at the output stays as it was.
TEST_F(EffectClipsTest, AClipEndedByTheSharedStopFlagStopsTheRunAndKeepsTheOldVideo)
{
    form->e_count->setValue(40);
    form->e_count0->setValue(0);
    const QString output = dir.write("out/old.mp4", "last week's video");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!clipFiles().isEmpty()) {
            poll.stop();
            StopRequested = true;
        }
    });
    poll.start(1);
    TestDialogs().saveAnswers = {output};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"操作中断!"});
    EXPECT_TRUE(handed.empty());
    EXPECT_LT(clipFiles().size(), 3);
    EXPECT_EQ(FileBytes(output), QByteArray("last week's video"));
    EXPECT_EQ(QDir(dir.file("out")).entryList(QDir::Files), QStringList{"old.mp4"}); // nothing unfinished
    EXPECT_TRUE(form->Panel1->text().isEmpty());
}

TEST_F(EffectClipsTest, TheClipFolderThatCannotBeMadeIsReported)
{
    QDir().mkpath(form->WorkFolder);
    QFile blocker(clipFolder().chopped(1)); // a file where the folder goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TestDialogs().saveAnswers = {dir.file("out/none.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"目录建立失败\r\n" + clipFolder()});
    EXPECT_TRUE(handed.empty());
}

TEST_F(EffectClipsTest, N10SavesTheCurrentPicturesClipAsAGifOthersRead)
{
    form->BitmapListBox->setCurrentRow(1);
    const QString path = dir.file("menu/clip.gif");
    QDir().mkpath(dir.file("menu"));
    // The clip replaces an older one and keeps its permissions; a file of
    // the user's named as the unfinished clip once was stays.
    dir.write("menu/clip.gif", "an older clip");
    SetPermissionBits(path, 0600);
    const QString user = dir.write("menu/clip.partial.gif", "the user's own");
    TestDialogs().saveAnswers = {path};
    SetRandSeed(3);
    form->N10Click();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!\r\n" + path});
    EXPECT_EQ(PermissionBitsOf(path), 0600u);
    EXPECT_EQ(FileBytesOrMissing(user), "the user's own");
    EXPECT_TRUE(form->BitmapListBox->isEnabled());
    EXPECT_TRUE(form->Panel1->text().isEmpty());

    EXPECT_EQ(giflibFrames(path), std::optional(QList<QSize>(10, QSize(W, H))));
    bool ok = false;
    const QStringList identified =
        QString::fromUtf8(RunTool("identify", {"-format", "%w %h\n", path}, &ok)).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(ok);
    EXPECT_EQ(identified, QStringList(10, QStringLiteral("%1 %2").arg(W).arg(H)));

    // A save that fails says why and leaves no file.
    TestDialogs().reset();
    TestDialogs().saveAnswers = {dir.file("nowhere/clip.gif")};
    QString error;
    try {
        form->N10Click();
    } catch (const std::exception &e) {
        error = ExceptionMessage(e);
    }
    EXPECT_TRUE(error.contains(dir.file("nowhere/clip.gif"))) << error.toStdString();
    // The dialog opened where the last clip was saved.
    ASSERT_EQ(TestDialogs().fileRequests.size(), 1u);
    EXPECT_EQ(TestDialogs().fileRequests[0].initialFolder, dir.file("menu/"));
    EXPECT_FALSE(QFile::exists(dir.file("nowhere/clip.gif")));
    EXPECT_TRUE(TestDialogs().messages.isEmpty());
    EXPECT_EQ(form->Panel1->text(), "生成失败!");
    EXPECT_TRUE(form->BitmapListBox->isEnabled());

    // A stop while the clip is made: no file, and it says so.
    TestDialogs().reset();
    TestDialogs().saveAnswers = {dir.file("menu/stopped.gif")};
    SetRandSeed(3);
    ASSERT_GE(LocalRandom(3).next(178), 2); // a transition clip, the kind a stop ends
    QTimer::singleShot(0, [] { StopRequested = true; });
    form->N10Click();
    EXPECT_EQ(TestDialogs().messages, QStringList{"操作中断!"});
    EXPECT_FALSE(QFile::exists(dir.file("menu/stopped.gif")));
    EXPECT_TRUE(UnfinishedFilesIn(dir.file("menu")).isEmpty());
    EXPECT_TRUE(form->BitmapListBox->isEnabled());
    StopRequested = false;

    // Nothing happens without a current picture.
    TestDialogs().reset();
    form->BitmapListBox->setCurrentRow(-1);
    form->N10Click();
    EXPECT_TRUE(TestDialogs().fileRequests.empty());
}

// The colour a picture made by makePicture has at its edge.
QColor edgeColour(const QImage &image)
{
    return image.pixelColor(2, 2);
}

// The half of a frame below the shooting time a run draws at its top.
QImage belowTheTime(const QImage &frame)
{
    return frame.copy(0, H / 2, W, H / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

// A picture replaced while the clips are made: its clip is named for the very
// bytes it was made from, so the picture put back later never meets a clip
// of the replacement under its own name.
TEST_F(EffectClipsTest, AClipIsNamedForTheBytesItIsMadeFromWhenItsPictureIsReplacedMeanwhile)
{
    form->e_count->setValue(4);
    form->e_count0->setValue(2);
    const QString picture = pictures[0];
    const QByteArray original = FileBytes(picture);
    const QColor originalColour(200, 40, 40), replacementColour(240, 220, 20);
    const QByteArray replacement = FileBytes(makePicture(dir.file("yellow.png"), replacementColour));
    // The clip's last frame holds the whole picture it was made from.
    auto clipColour = [&](const QString &clip) { return edgeColour(clipFrame(clip, 3)); };
    struct Case {
        const char *when;
        // The picture is replaced at the first read of pictures[replaceAt]
        // after one of pictures[after] (-1: any).
        int after, replaceAt;
        bool madeFromReplacement;
    };
    const Case cases[] = {
        // The clips are named, in order, before any is made.
        {"after it was named, before it was read to be made", -1, 1, true},
        {"after it was read to be made", 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_TRUE(QDir(clipFolder()).removeRecursively());
        dir.write("1.png", original);
        std::atomic<bool> armed{c.after < 0}, replaced{false};
        SetPictureReadHook([&](const QString &path) {
            if (c.after >= 0 && path == pictures[c.after])
                armed = true;
            else if (armed && path == pictures[c.replaceAt] && !replaced.exchange(true))
                dir.write("1.png", replacement);
        });
        TestDialogs().reset();
        TestDialogs().saveAnswers = {dir.file("out/replaced.mp4")};
        convert();
        SetPictureReadHook({});
        ASSERT_TRUE(replaced);
        EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
        const QString ofOriginal = clipOfBytes(picture, original);
        const QString ofReplacement = clipOfBytes(picture, replacement);
        const QString made = c.madeFromReplacement ? ofReplacement : ofOriginal;
        ASSERT_TRUE(QFileInfo(made).isFile());
        EXPECT_TRUE(near(clipColour(made), c.madeFromReplacement ? replacementColour : originalColour));
        EXPECT_FALSE(QFileInfo::exists(c.madeFromReplacement ? ofOriginal : ofReplacement));

        // The picture put back: the run shows the original's own clip, made
        // now or kept from the run before.
        dir.write("1.png", original);
        const QByteArray keptBefore = FileBytesOrMissing(ofOriginal);
        TestDialogs().reset();
        TestDialogs().saveAnswers = {dir.file("out/restored.mp4")};
        convert();
        EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
        ASSERT_TRUE(QFileInfo(ofOriginal).isFile());
        EXPECT_TRUE(near(clipColour(ofOriginal), originalColour));
        EXPECT_EQ(FileBytes(ofOriginal) == keptBefore, !c.madeFromReplacement) << "kept when it was of the original";
        ASSERT_GE(handed.size(), 2u);
        EXPECT_EQ(belowTheTime(handed[1].canvas), belowTheTime(clipFrame(ofOriginal, 1))) << "slot 1's moving frame";
    }
}

// A picture reached through a symbolic link is named by what the link points
// to: edited between runs, it gets a clip of its own.
TEST_F(EffectClipsTest, ALinkedPictureEditedBetweenRunsGetsANewClip)
{
    form->e_count->setValue(4);
    form->e_count0->setValue(2);
    const QString target = makePicture(dir.file("target.png"), QColor(200, 40, 40));
    const QString link = dir.file("link.png");
    ASSERT_TRUE(QFile::link(target, link));
    form->BitmapListBox->item(0)->setText(link);
    TestDialogs().saveAnswers = {dir.file("out/first.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    const QString first = clipOf(link);
    ASSERT_TRUE(QFileInfo(first).isFile());
    EXPECT_TRUE(near(edgeColour(clipFrame(first, 3)), QColor(200, 40, 40)));

    makePicture(target, QColor(240, 220, 20));
    TestDialogs().reset();
    TestDialogs().saveAnswers = {dir.file("out/edited.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    const QString edited = clipOf(link);
    EXPECT_NE(edited, first);
    ASSERT_TRUE(QFileInfo(edited).isFile());
    EXPECT_TRUE(near(edgeColour(clipFrame(edited, 3)), QColor(240, 220, 20)));
    ASSERT_GE(handed.size(), 2u);
    EXPECT_EQ(belowTheTime(handed[1].canvas), belowTheTime(clipFrame(edited, 1))) << "slot 1's moving frame";
}

// A kept clip is shown only when it holds exactly the frames its name says;
// one shorter or longer is made again.
TEST_F(EffectClipsTest, AKeptClipOfAnotherLengthThanItsNameIsMadeAgain)
{
    form->e_count->setValue(4);
    form->e_count0->setValue(0);
    const QString clip = clipOf(pictures[0]);
    const QImage other = fittedPicture(pictures[1]);
    QDir().mkpath(clipFolder());
    for (const int frames : {3, 6}) {
        SCOPED_TRACE(frames);
        WriteClipFile(dir, clip.mid(dir.path().size()), QList<QImage>(frames, other));
        ASSERT_EQ(GetPictureFrameCount(clip), frames);
        TestDialogs().reset();
        TestDialogs().questionAnswers = {false}; // the clip folder is kept
        TestDialogs().saveAnswers = {dir.file(QStringLiteral("out/%1.mp4").arg(frames))};
        convert();
        EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
        EXPECT_EQ(GetPictureFrameCount(clip), 4);
        ASSERT_EQ(handed.size(), size_t(3 * 4 + 1));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(belowTheTime(handed[size_t(k)].canvas), belowTheTime(clipFrame(clip, k)))
                << "slot 1, frame " << k;
    }
}

} // namespace
