// Slideshows with effect clips, end to end: the main window offscreen with
// scripted dialogs and the real engine.

#include "SlideshowWindowTest.h"
#include "support/EngineEnvironment.h"
#include "support/Fifo.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/WaitFor.h"

#include <gif_lib.h>

#include "app/CacheNames.h"
#include "app/MainWindow.h"
#include "app/RadioGroup.h"
#include "common/Random.h"
#include "common/StopFlag.h"
#include "compose/GifFrame.h"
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
#include <QTimer>

#include <gtest/gtest.h>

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

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    QStringList clipFiles() const
    {
        return QDir(clipFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    void convert()
    {
        handed.clear();
        try {
            form->b_doClick();
        } catch (const std::exception &e) {
            TestDialogs().messages << ExceptionMessage(e);
        }
        ASSERT_TRUE(WaitFor(
            [&] { return !form->EncodingScope && (!form->FFEncoder || form->FFEncoder->Finished()); }, 120000));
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
        const QString clip = ClipCacheName(form->WorkFolder, picture);
        ASSERT_TRUE(QFileInfo(clip).isFile()) << clip.toStdString();
        EXPECT_EQ(GetPictureFrameCount(clip), 10);
    }

    // (4 - 1) × 10 + 1 frames, 200 ms apart.
    ASSERT_EQ(handed.size(), 31u);
    for (size_t n = 0; n < handed.size(); ++n)
        ASSERT_EQ(handed[n].timestamp, int64_t(n) * 200000) << n;
    // Slot 1 shows clip frames 0..9 of picture 1 with the text on top: the
    // bottom half is the clip frame itself, the top left corner carries text.
    const QString clip1 = ClipCacheName(form->WorkFolder, pictures[0]);
    for (int k = 0; k < 10; ++k) {
        const QImage expected = clipFrame(clip1, k);
        const QImage &got = handed[size_t(k)].canvas;
        ASSERT_EQ(got.size(), QSize(W, H));
        EXPECT_EQ(got.copy(0, H / 2, W, H / 2), expected.copy(0, H / 2, W, H / 2)) << "frame " << k;
        EXPECT_NE(got.copy(0, 0, W / 2, H / 4), expected.copy(0, 0, W / 2, H / 4)) << "frame " << k;
    }
    // Slot 4 begins with picture 1 again, and its first frame ends the video.
    EXPECT_EQ(handed[30].canvas, handed[0].canvas);
    // Picture 2 (200 × 100) was fitted to the 160 × 120 frame before its clip was made.
    EXPECT_EQ(clipFrame(ClipCacheName(form->WorkFolder, pictures[1]), 0).size(), QSize(W, H));

    const QString probe = QString::fromUtf8(RunTool(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", dir.file("out/first.mp4")}));
    EXPECT_EQ(probe.trimmed().toInt(), 31 * 3); // 200 ms at 15 frames per second

    // Again, keeping the clip folder: no clip is made, the frames are the same.
    QList<QByteArray> clips;
    for (const QString &picture : pictures)
        clips << fileBytes(ClipCacheName(form->WorkFolder, picture));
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
        EXPECT_EQ(fileBytes(ClipCacheName(form->WorkFolder, pictures[i])), clips[i]);
    ASSERT_EQ(handed.size(), first.size());
    for (size_t n = 0; n < handed.size(); ++n)
        ASSERT_EQ(handed[n].canvas, first[n].canvas) << n;
}

TEST_F(EffectClipsTest, ClipsTooShortOrDamagedAreMadeAgain)
{
    QDir().mkpath(clipFolder());
    const QString damaged = ClipCacheName(form->WorkFolder, pictures[0]);
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIF89a not really");
    file.close();
    form->e_count->setValue(4);
    form->e_count0->setValue(0);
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
        EXPECT_EQ(GetPictureFrameCount(ClipCacheName(form->WorkFolder, picture)), 6);
    EXPECT_EQ(handed.size(), size_t(3 * 6 + 1));
}

TEST_F(EffectClipsTest, AClipCutShortInsideItsLastFrameIsMadeAgain)
{
    form->e_count->setValue(4);
    form->e_count0->setValue(0);
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/first.mp4")};
    convert();
    const QString clip = ClipCacheName(form->WorkFolder, pictures[0]);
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
    const QString clip = ClipCacheName(form->WorkFolder, pictures[0]);
    FifoGuard fifo(clip);
    ASSERT_TRUE(fifo.created());
    form->e_count->setValue(4);
    form->e_count0->setValue(0);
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
        kept << fileBytes(clipFolder() + name);
    TestDialogs().reset();
    TestDialogs().questionAnswers = {false};
    TestDialogs().saveAnswers = {dir.file("out/resumed.mp4")};
    convert();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});
    EXPECT_EQ(clipFiles().size(), 3);
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(fileBytes(clipFolder() + files[i]), kept[i]);
    EXPECT_EQ(handed.size(), size_t(3 * 40 + 1));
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
    TestDialogs().saveAnswers = {path};
    SetRandSeed(3);
    form->N10Click();
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!\r\n" + path});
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
    EXPECT_TRUE(form->BitmapListBox->isEnabled());
    StopRequested = false;

    // Nothing happens without a current picture.
    TestDialogs().reset();
    form->BitmapListBox->setCurrentRow(-1);
    form->N10Click();
    EXPECT_TRUE(TestDialogs().fileRequests.empty());
}

} // namespace
