#include "support/TempDir.h"

#include "compose/FrameComposer.h"
#include "gif/ClipFrameList.h"
#include "gif/ClipWriter.h"
#include "platform/Error.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QImage Flat(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

const QRgb kColours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(250, 250, 0)};

// A clip whose frame k is filled with kColours[k].
QString WriteClip(const TempDir &dir, const QString &name, QSize size, int frames)
{
    TImgMView view;
    for (int k = 0; k < frames; ++k)
        view.AppendImage(Flat(size, kColours[k]));
    const QString path = dir.file(name);
    EXPECT_TRUE(view.MIO().SaveToFile(path));
    return path;
}

TSlideshowFrameSettings Settings(const QStringList &clips)
{
    TSlideshowFrameSettings settings;
    settings.frameSize = QSize(40, 30);
    settings.frameTime = 200000;
    for (int i = 0; i < clips.size(); ++i)
        settings.pictures << QStringLiteral("/nowhere/%1.png").arg(i);
    settings.clips = clips;
    return settings;
}

} // namespace

TEST(FrameComposerClips, ASlotReadsItsClipOnceAndShowsItsFramesInTurn)
{
    TempDir dir;
    const QString clip = WriteClip(dir, "a.gif", QSize(40, 30), 4);
    TFrameComposer composer(Settings({clip}));
    composer.BeginSlot(0);
    ASSERT_TRUE(QFile::remove(clip)); // every frame comes from what was read
    for (int k = 0; k < 4; ++k) {
        composer.ShowClipFrame(k);
        QImage frame;
        composer.ComposeFrame(frame, k + 1);
        EXPECT_EQ(frame, Flat(QSize(40, 30), kColours[k])) << k;
    }
    try {
        composer.ShowClipFrame(4);
        ADD_FAILURE() << "a frame the clip lacks";
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), "gif文件中图片序号不能大于或等于4\r\n" + clip);
    }
}

TEST(FrameComposerClips, AClipOfAnotherSizeIsFittedAndTheNextSlotIsReadAhead)
{
    TempDir dir;
    const QString small = WriteClip(dir, "small.gif", QSize(20, 15), 2);
    const QString other = WriteClip(dir, "other.gif", QSize(40, 30), 3);
    TFrameComposer composer(Settings({small, other}));
    composer.BeginSlot(0);
    composer.ShowClipFrame(1);
    QImage frame;
    composer.ComposeFrame(frame, 1);
    EXPECT_EQ(frame, Flat(QSize(40, 30), kColours[1])); // scaled up to the frame

    composer.PrepareSlot(1);
    ASSERT_TRUE(QFile::remove(other));
    composer.BeginSlot(1);
    composer.ShowClipFrame(2);
    composer.ComposeFrame(frame, 2);
    EXPECT_EQ(frame, Flat(QSize(40, 30), kColours[2]));
}

TEST(FrameComposerClips, AMissingClipIsAnError)
{
    TempDir dir;
    TFrameComposer composer(Settings({dir.file("gone.gif")}));
    EXPECT_THROW(composer.BeginSlot(0), std::exception);
}
