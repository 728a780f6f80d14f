/*
 * Exercises PicturePreviewPane through showFile, animation, sizeText and shownImage. A GIF is
 * animated by painter threads, other pictures are shown shrunk to fit, and anything unreadable
 * clears the pane. It also checks AttachPicturePreview, which adds a pane only when a factory has
 * been set and then follows the file dialog's current or typed file. The remaining tests check
 * that the program's picture dialogs ask for the preview, and that GIFs whose header declares a
 * huge picture or screen report their size without being decoded or animated.
 */
#include "app/MainWindow.h"
#include "app/PicturePreviewPane.h"
#include "app/ThumbnailsWindow.h"

#include "gif/GifPicture.h"
#include "platform/FilePreview.h"
#include "platform/Folders.h"
#include "support/GiantGif.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Samples one pixel in the middle, so a frame is identified by its fill colour.
QRgb centre(const QImage &image) { return image.pixel(image.width() / 2, image.height() / 2); }

} // namespace

TEST(PicturePreviewPane, AnimatesAGifAndShowsOtherPicturesFitted)
{
    TempDir dir;
    const QString gif = dir.file("anim.gif"), png = dir.file("wide.png");
    // Builds a three-frame red, lime and blue GIF with a delay of 2 hundredths of a second that
    // loops forever; the test is skipped where convert is missing.
    if (!RunConvert({"-delay", "2", "-size", "30x20", "xc:red", "xc:lime", "xc:blue", "-loop", "0", gif}))
        GTEST_SKIP() << "ImageMagick convert is not installed";
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    ASSERT_TRUE(wide.save(png));

    PicturePreviewPane pane;
    pane.showFile(gif);
    ASSERT_NE(pane.animation(), nullptr);
    EXPECT_EQ(pane.sizeText(), QStringLiteral("30 × 20 像素"));
    EXPECT_EQ(pane.shownImage().size(), QSize(30, 20));
    EXPECT_EQ(centre(pane.shownImage()), qRgb(255, 0, 0));
    // The painter thread moves on through the frames, and round again.
    for (const QRgb colour : {qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 0)})
        EXPECT_TRUE(WaitFor([&] { return centre(pane.shownImage()) == colour; }, 10000)) << std::hex << colour;

    pane.showFile(png);
    EXPECT_EQ(pane.animation(), nullptr);
    EXPECT_EQ(pane.sizeText(), QStringLiteral("400 × 100 像素"));
    // 400 × 100 is shown at half size, 200 × 50, keeping its aspect ratio, while the 30 × 20 GIF
    // above was shown at its own size.
    EXPECT_EQ(pane.shownImage().size(), QSize(200, 50));

    // An empty path, a folder and a file that is not a picture must each leave no image and no
    // size text.
    for (const QString &nothing : {QString(), dir.path(), dir.write("broken.png", "not a picture")}) {
        pane.showFile(nothing);
        EXPECT_TRUE(pane.shownImage().isNull()) << nothing.toStdString();
        EXPECT_TRUE(pane.sizeText().isEmpty());
    }
}

TEST(PicturePreviewPane, ADialogWithPreviewShowsTheFileUnderTheCursor)
{
    TempDir dir;
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    const QString path = dir.file("p.png");
    ASSERT_TRUE(picture.save(path));

    QFileDialog plain;
    EXPECT_EQ(AttachPicturePreview(plain), nullptr); // no pane maker installed

    SetPicturePreviewFactory([] { return new PicturePreviewPane; });
    QFileDialog dialog(nullptr, {}, dir.path());
    auto *pane = dynamic_cast<PicturePreviewPane *>(AttachPicturePreview(dialog));
    // The factory is cleared right after attaching, so dialogs made later in the process get no
    // pane.
    SetPicturePreviewFactory({});
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->parent(), &dialog);
    // Attaching a pane forces Qt's own dialog widgets instead of the native dialog; only Qt's own
    // dialog has the fileNameEdit child looked up below.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    // The signal is emitted by hand in place of the user moving the cursor; emitting it with a
    // folder path must clear the size text.
    emit dialog.currentChanged(path);
    EXPECT_EQ(pane->sizeText(), QStringLiteral("20 × 10 像素"));
    emit dialog.currentChanged(dir.path());
    EXPECT_TRUE(pane->sizeText().isEmpty());
    // A typed name selects the file without moving the current one.
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("p.png"));
    EXPECT_EQ(pane->sizeText(), QStringLiteral("20 × 10 像素"));
}

TEST(PicturePreviewPane, ThePictureDialogsAskForIt)
{
    TempDir dir;
    // The window is built in a temporary program folder and destroyed at the end of the inner
    // block, before the override is cleared.
    SetProgramFolderOverride(dir.path());
    {
        TForm1 form;
        EXPECT_TRUE(form.OpenPictureDialog1.picturePreview);
        EXPECT_TRUE(form.OpenPictureDialog_gif.picturePreview);
        EXPECT_FALSE(form.dlgOpen1.picturePreview);
        TForm2 thumbs(form);
        EXPECT_TRUE(thumbs.dlgOpenPic1.picturePreview);
    }
    SetProgramFolderOverride({});
}

TEST(PicturePreviewPane, AGiantScreenOfTinyFramesIsNotAnimated)
{
    // 200 bytes that declare a 15000 x 14000 screen holding two 1 x 1 frames:
    // animating it would take gigabytes for the screen's bitmaps.
    const auto word = [](int v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); };
    QByteArray gif = "GIF89a" + word(15000) + word(14000) + QByteArray("\x80\x00\x00", 3) +
                     QByteArray("\x00\x00\x00\xff\x00\x00", 6) +
                     QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < 2; ++i)
        gif += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8) + QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10) +
               QByteArray("\x02\x02\x44\x01\x00", 5);
    gif += ';';
    TempDir dir;
    PicturePreviewPane pane;
    pane.showFile(dir.write("giant.gif", gif));
    // Either no animation object is made or it has no painter threads, while the size text still
    // comes from the header.
    EXPECT_TRUE(!pane.animation() || pane.animation()->Painters.isEmpty());
    EXPECT_EQ(pane.sizeText(), QStringLiteral("15000 × 14000 像素"));
    EXPECT_TRUE(pane.shownImage().isNull());
}

TEST(PicturePreviewPane, AGifDeclaringAGiantPictureShowsOnlyItsSize)
{
    // 16384 × 16000 pixels declared by 66 KB: refused from the header, as
    // the picture readers do, instead of decoded while the dialog waits.
    const QByteArray gif = GiantGifBytes(16384, 16000);
    TempDir dir;
    PicturePreviewPane pane;
    pane.showFile(dir.write("giant.gif", gif));
    EXPECT_EQ(pane.sizeText(), QStringLiteral("16384 × 16000 像素"));
    EXPECT_TRUE(pane.shownImage().isNull());
}

TEST(PicturePreviewPane, AnAnimationOnAGiantScreenShowsOnlyItsSize)
{
    // Two 1 × 1 frames on a 65535 × 65535 screen: the animation would be
    // composed at the screen's size, 17 GB for a file of 60 bytes.
    QByteArray gif("GIF89a\xFF\xFF\xFF\xFF\x80\x00\x00\xFF\x00\x00\x00\xFF\x00", 19);
    for (int i = 0; i < 2; ++i)
        gif += QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                          "\x02\x02\x44\x01\x00",
                          23);
    gif += ';';
    TempDir dir;
    PicturePreviewPane pane;
    pane.showFile(dir.write("screen.gif", gif));
    EXPECT_EQ(pane.sizeText(), QStringLiteral("65535 × 65535 像素"));
    EXPECT_TRUE(pane.shownImage().isNull());
}
