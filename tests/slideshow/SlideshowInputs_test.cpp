// The slideshow conversion never harms its own inputs: an output file that
// is one of them is refused before anything is deleted, and a named pipe in
// the picture list ends the start at once.

#include "SlideshowWindowTest.h"
#include "support/EngineEnvironment.h"
#include "support/Fifo.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/WaitFor.h"

#include "app/CacheNames.h"
#include "app/MainWindow.h"
#include "app/RadioGroup.h"
#include "common/StopFlag.h"
#include "platform/ButtonEdit.h"
#include "platform/EngineLoader.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "tools/GifFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The MD5 of a file's bytes, in hex: equal hashes, the same bytes.
QString fileHash(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(FileBytesOrMissing(path), QCryptographicHash::Md5).toHex());
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Two frames of 32 × 24, written by the program's own GIF writer.
QString makeAnimatedGif(const QString &path)
{
    const std::unique_ptr<TGifFrameSink> gif = GifSinkFactory()();
    for (const QColor color : {QColor(Qt::yellow), QColor(Qt::cyan)}) {
        QImage frame(32, 24, QImage::Format_BGR888);
        frame.fill(color);
        gif->AppendFrame(frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine());
    }
    gif->SetFrameDelay(10);
    gif->SaveToFile(path);
    return path;
}

const bool usesRealEngine = UseRealEngine();

class SlideshowInputs : public SlideshowWindowTest {
protected:
    QString red, green;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SlideshowWindowTest::SetUp());
        red = MakeFlatPicture(dir.file("1.png"), Qt::red);
        green = MakeFlatPicture(dir.file("2.png"), Qt::green);
        makeForm();
    }
    void makeForm()
    {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        form->ck_image->setChecked(false);
        form->BitmapListBox->addItems({red, green});
        form->e_delay->setValue(400);
        TestDialogs().reset();
    }
    void convert()
    {
        ASSERT_NO_FATAL_FAILURE(clickConvert());
        EXPECT_EQ(form->b_do->text(), "转换");
        EXPECT_FALSE(form->Running());
    }
    // "生成特效图片" of the first picture.
    void makeClip()
    {
        form->BitmapListBox->setCurrentRow(0);
        try {
            form->N10Click();
        } catch (const std::exception &e) {
            TestDialogs().messages << ExceptionMessage(e);
        }
        EXPECT_TRUE(form->BitmapListBox->isEnabled());
        EXPECT_FALSE(form->Running());
    }
};

} // namespace

TEST_F(SlideshowInputs, AnOutputThatIsOneOfTheInputsIsRefusedAndKept)
{
    struct Case {
        const char *what;
        // Sets the window up and gives the input the output names.
        std::function<QString(TForm1 &)> arrange;
        // The output as the user chose it (by default the input itself).
        std::function<QString(const QString &)> output;
        // Made by "生成特效图片" of the first picture instead of a conversion;
        // its refusal names the file chosen, as the tools' do.
        bool clip = false;
    };
    const auto same = [](const QString &input) { return input; };
    const Case cases[] = {
        {"the only sound", [&](TForm1 &f) {
             const QString song = MakeSound(dir.file("song.mp3"), 1);
             f.lb_sound->addItem(song);
             return song;
         }, same},
        {"a sound of a merge", [&](TForm1 &f) {
             const QString a = MakeSound(dir.file("a.mp3"), 1);
             const QString b = MakeSound(dir.file("b.mp3"), 1);
             f.lb_sound->addItems({a, b});
             return b;
         }, same},
        {"the cached merge of the sounds", [&](TForm1 &f) {
             const QStringList merged = {MakeSound(dir.file("c.mp3"), 1), MakeSound(dir.file("d.mp3"), 1)};
             f.lb_sound->addItems(merged);
             // A first run leaves the merge in the cache.
             TestDialogs().saveAnswers.push_back(dir.file("first.mp4"));
             TestDialogs().questionAnswers = {true, true};
             convert();
             EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("生成完毕!")});
             TestDialogs().reset();
             return SoundCacheName(f.WorkFolder, merged);
         }, same},
        {"a picture", [&](TForm1 &) { return green; }, same},
        {"the mask", [&](TForm1 &f) {
             const QString mask = MakeFlatPicture(dir.file("mask.png"), Qt::white);
             f.ck_frame->setChecked(true);
             f.e_frame->setText(mask);
             return mask;
         }, same},
        {"the watermark", [&](TForm1 &f) {
             const QString mark = MakeFlatPicture(dir.file("mark.png"), Qt::blue);
             SetRadioGroupIndex(f.rg_image, 4);
             f.e_image->setText(mark);
             return mark;
         }, same},
        {"a sound through a link and a dotted path", [&](TForm1 &f) {
             const QString song = MakeSound(dir.file("linked.mp3"), 1);
             f.lb_sound->addItem(song);
             QDir().mkpath(dir.file("sub"));
             QFile::link(song, dir.file("sub/link.mp3"));
             return song;
         }, [&](const QString &) { return dir.file("sub/../sub/link.mp3"); }},
        {"a picture through a hard link", [&](TForm1 &) { return red; },
         [&](const QString &input) {
             const QString hard = dir.file("hard.png");
             EXPECT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(hard).constData()), 0);
             return hard;
         }},
        {"the lyrics of the sound", [&](TForm1 &f) {
             f.lb_sound->addItem(MakeSound(dir.file("sung.mp3"), 1));
             return writeFile(dir.file("sung.lrc"), "[00:00.10]the first line\r\n");
         }, same},
        {"the lyrics of a sound of a merge", [&](TForm1 &f) {
             f.lb_sound->addItems({MakeSound(dir.file("e.mp3"), 1), MakeSound(dir.file("f.mp3"), 1)});
             return writeFile(dir.file("f.lrc"), "[00:00.10]f's line\r\n");
         }, same},
        {"the clip's own picture", [&](TForm1 &) { return red; }, same, true},
        {"the clip's picture through a link", [&](TForm1 &) { return red; },
         [&](const QString &input) {
             const QString link = dir.file("link.gif");
             QFile::remove(link);
             EXPECT_TRUE(QFile::link(input, link));
             return link;
         }, true},
        {"another GIF of the list as the clip", [&](TForm1 &f) {
             const QString gif = makeAnimatedGif(dir.file("anim.gif"));
             f.BitmapListBox->addItem(gif);
             return gif;
         }, same, true},
    };
    for (const Case &c : cases) {
        makeForm();
        const QString input = c.arrange(*form);
        const QString before = fileHash(input);
        const QString output = c.output(input);
        TestDialogs().saveAnswers.push_back(output);
        TestDialogs().questionAnswers = {true, true}; // the slot count; a cached merge
        if (c.clip)
            makeClip();
        else
            convert();
        EXPECT_EQ(TestDialogs().messages,
                  QStringList{QStringLiteral("输出文件不能是输入文件!\r\n") + (c.clip ? output : input)})
            << c.what;
        EXPECT_EQ(fileHash(input), before) << c.what;
        EXPECT_TRUE(QFile::exists(output)) << c.what;
    }
}

TEST_F(SlideshowInputs, AMissingOverlayFileEndsTheStartBeforeTheOldOutputIsDeleted)
{
    struct Case {
        const char *message;
        std::function<void(TForm1 &)> arrange;
    };
    const Case cases[] = {
        {"图片水印文件不存在!", [&](TForm1 &f) {
             SetRadioGroupIndex(f.rg_image, 4);
             f.e_image->setText(dir.file("gone-mark.png"));
         }},
        {"蒙板文件不存在!", [&](TForm1 &f) {
             f.ck_frame->setChecked(true);
             f.e_frame->setText(dir.file("gone-mask.png"));
         }},
    };
    const QString output = dir.file("old.mp4");
    for (const Case &c : cases) {
        makeForm();
        c.arrange(*form);
        QFile old(output);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("last week's video");
        old.close();
        TestDialogs().saveAnswers.push_back(output);
        convert();
        EXPECT_EQ(TestDialogs().messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(FileBytesOrMissing(output), QByteArray("last week's video")) << c.message;
    }
}

TEST_F(SlideshowInputs, ANamedPipeAsTheFirstPictureEndsTheRunWithAMessage)
{
    const QString fifo = dir.file("pipe.png");
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.created());
    form->BitmapListBox->clear();
    form->BitmapListBox->addItems({fifo, red});
    const QString output = dir.file("out/pipe.mp4");
    TestDialogs().saveAnswers.push_back(output);
    convert();
    ASSERT_EQ(TestDialogs().messages.size(), 1);
    EXPECT_TRUE(TestDialogs().messages[0].contains(fifo)) << TestDialogs().messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(guard.released());
}
