/*
 * Tests the GIF picture model: the defaults of a new picture and how frame placement grows the
 * logical screen, with warnings. Also covered are frame ownership between lists, import of indexed
 * bitmaps, the control extension and key index rules, bounds checks and the memory limit on frame
 * sizes. Further tests check palette moves on option changes, Assign, rendering with a
 * transparency mask, SortByUse and clipboard round trips. MakeFrame builds frames with a local
 * colour table. ErrorOf turns a thrown error into its message, or "(no error)" when nothing was
 * thrown.
 */
#include "gif/GifPicture.h"

#include "GifFixtures.h"
#include "support/ErrorOf.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// A frame of the given size holding index i % colours at pixel i, with a local table.
TGIFSubImage *MakeFrame(TGIFPicture &picture, int width, int height, int colours = 4, int left = 0, int top = 0)
{
    // Colour i of the local table is (i × 10, 0, 0). After PlaceFrame sets the size, pixel i holds
    // i % colours. A 4 x 2 frame with 4 colours therefore has rows 0 1 2 3 and 0 1 2 3.
    auto *frame = new TGIFSubImage(&picture);
    for (int i = 0; i < colours; ++i)
        frame->FrameColorTable().AddColor(RGBToColor(uint8_t(i * 10), 0, 0));
    frame->PlaceFrame(left, top, width, height);
    for (int64_t i = 0; i < frame->PixelDataSize(); ++i)
        frame->PixelData()[i] = uint8_t(i % colours);
    return frame;
}

} // namespace

TEST(GifPicture, NewPictureHasTheDefaults)
{
    TGIFPicture picture;
    EXPECT_TRUE(picture.GetEmpty());
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    // The default render options are compared as one raw value.
    EXPECT_EQ(picture.RenderOptions(), 0x060F);
    EXPECT_EQ(picture.PaletteBits, 8);
    EXPECT_EQ(picture.SpeedPercent, 100);
    EXPECT_EQ(picture.PaletteReduction, prOctreeSystem);
    EXPECT_EQ(picture.DitherKind, dkFloydSteinberg);
    EXPECT_EQ(picture.EncoderKind, ekLZW);
    EXPECT_EQ(picture.FixedFrame, -1);
    EXPECT_EQ(picture.AnimBackColor, clNone);
}

TEST(GifPicture, PlacingFramesWidensTheScreenWithWarningsAfterTheFirst)
{
    TGIFPicture picture;
    WarningLog log;
    log.Attach(picture);
    // The first frame sets the screen silently. A wider later frame widens it to 400 and logs both
    // warnings, in this order.
    EXPECT_EQ(picture.AppendFrame(MakeFrame(picture, 320, 240)), 0);
    EXPECT_EQ(picture.Width(), 320);
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_EQ(picture.AppendFrame(MakeFrame(picture, 400, 240)), 1);
    EXPECT_EQ(picture.Width(), 400);
    EXPECT_EQ(log.messages, (QStringList{"Image width too small for contained frames", "Image exceeds Logical Screen size"}));
}

TEST(GifPicture, ScreenCannotShrinkBelowAFrame)
{
    TGIFPicture picture;
    // A 60-wide frame at left 50 makes the screen 50 + 60 = 110 wide, so 100 is refused and the
    // width stays 110.
    picture.AppendFrame(MakeFrame(picture, 60, 10, 4, 50, 0));
    EXPECT_EQ(ErrorOf([&] { picture.SetWidth(100); }), "Image width too small for contained frames");
    EXPECT_EQ(picture.Width(), 110);
    // The frame is 10 high, so 9 is refused the same way.
    EXPECT_EQ(ErrorOf([&] { picture.SetHeight(9); }), "Image height too small for contained frames");
    picture.SetWidth(200);
    EXPECT_EQ(picture.Width(), 200);
}

TEST(GifPicture, AppendFrameTakesOnlyFramesThatNoListHolds)
{
    TGIFPicture picture, other;
    TGIFSubImage *frame = MakeFrame(picture, 2, 2);
    picture.AppendFrame(frame);
    // A frame already in a list cannot be appended again, to this picture or another, and neither
    // count changes.
    EXPECT_EQ(ErrorOf([&] { other.AppendFrame(frame); }), "Frame already belongs to a picture");
    EXPECT_EQ(ErrorOf([&] { picture.AppendFrame(frame); }), "Frame already belongs to a picture");
    EXPECT_EQ(picture.FrameList().FrameTotal(), 1);
    EXPECT_EQ(other.FrameList().FrameTotal(), 0);
    delete frame; // a frame freed directly leaves its list
    EXPECT_EQ(picture.FrameList().FrameTotal(), 0);
    // With the frame gone, index 0 is out of range and FrameAt throws.
    EXPECT_EQ(ErrorOf([&] { picture.FrameList().FrameAt(0); }), "List index out of bounds (0)");
}

TEST(GifPicture, IndexedBitmapsImportAsTheyAre)
{
    TGIFPicture picture;
    QImage bitmap(3, 2, QImage::Format_Indexed8);
    bitmap.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.setPixel(x, y, uint(x + y) % 3);
    // The index at (x, y) is (x + y) % 3, so (2, 1) holds 0 and (1, 1) holds 2. The three-colour
    // table and the width come across unchanged.
    EXPECT_EQ(picture.AppendFrame(bitmap), 0);
    TGIFSubImage *frame = picture.FrameList().FrameAt(0);
    EXPECT_EQ(frame->FrameColorTable().ColorCount(), 3);
    EXPECT_EQ(frame->PixelAt(2, 1), 0);
    EXPECT_EQ(frame->PixelAt(1, 1), 2);
    EXPECT_EQ(picture.Width(), 3);
}

TEST(GifPicture, GraphicControlBecomesTheFirstControlOnly)
{
    TGIFPicture picture;
    TGIFSubImage *frame = MakeFrame(picture, 2, 2, 8);
    picture.AppendFrame(frame);
    auto *first = new TGIFGraphicControlExtension(frame);
    frame->FrameExtensions().AppendItem(first);
    auto *second = new TGIFGraphicControlExtension(frame);
    frame->FrameExtensions().AppendItem(second);
    // ControlExtension points to the first control appended; the second does not replace it.
    EXPECT_EQ(frame->ControlExtension, first);
    first->SetHasKeyColor(true);
    EXPECT_TRUE(frame->UsesKeyColor());
    delete first;
    // Deleting the first control clears the pointer and does not promote the second, which remains
    // as the only extension.
    EXPECT_EQ(frame->ControlExtension, nullptr);
    EXPECT_FALSE(frame->UsesKeyColor());
    EXPECT_EQ(frame->FrameExtensions().FrameTotal(), 1);
    // Without a control extension there is no key index to use.
    TGIFSubImage bare(&picture);
    bare.SetUsesKeyColor(true);
    EXPECT_FALSE(bare.UsesKeyColor());
}

TEST(GifPicture, KeyIndexBeyondTheTableWarnsAndStoresZero)
{
    TGIFPicture picture;
    WarningLog log;
    log.Attach(picture);
    TGIFSubImage *frame = MakeFrame(picture, 2, 2, 8);
    picture.AppendFrame(frame);
    auto *control = new TGIFGraphicControlExtension(frame);
    frame->FrameExtensions().AppendItem(control);
    // With an 8-colour local table, index 9 is out of range: it is stored as 0 and "Invalid color
    // index" is logged.
    control->SetKeyIndex(9);
    EXPECT_EQ(control->KeyIndex(), 0);
    EXPECT_EQ(log.messages, QStringList{"Invalid color index"});
    frame->FrameColorTable().ClearTable();
    // With the table cleared there is nothing to check against, so 9 is kept.
    control->SetKeyIndex(9);
    EXPECT_EQ(control->KeyIndex(), 9);
}

TEST(GifPicture, FrameBoundsAndPixelChecks)
{
    TGIFPicture picture;
    TGIFSubImage *frame = MakeFrame(picture, 3, 2, 4, 5, 6);
    picture.AppendFrame(frame);
    // For a 3 x 2 frame at (5, 6), FrameBounds 1 to 4 give left, top, width and height; 0 and 5
    // give 0.
    const int expected[] = {0, 5, 6, 3, 2, 0};
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(frame->FrameBounds(i), expected[i]) << i;
    // x = 3 is one past the last column of a 3-wide frame.
    EXPECT_EQ(ErrorOf([&] { frame->PixelAt(3, 0); }), "Invalid pixel coordinates");
    EXPECT_EQ(ErrorOf([&] { frame->PixelRow(-1); }), "Invalid pixel coordinates");
    TGIFSubImage empty(&picture);
    EXPECT_EQ(ErrorOf([&] { empty.RequirePixels(); }), "Image is empty");
}

TEST(GifPicture, OversizedFramesAreRefusedBeforeAllocation)
{
    TGIFPicture picture;
    TGIFSubImage *frame = new TGIFSubImage(&picture);
    picture.AppendFrame(frame);
    // A side past the format's 16 bits cannot be stored.
    EXPECT_EQ(ErrorOf([&] { frame->PlaceFrame(0, 0, 65536, 1); }), "Image is too large");
    // The refusal happens before any buffer is made.
    EXPECT_EQ(frame->PixelData(), nullptr);
    // Five frames of 16384 x 16384 ask for more than 1 GiB together: the
    // fifth is refused. Descriptors alone, no pixels needed to show it.
    for (int i = 0; i < 4; ++i) {
        auto *big = new TGIFSubImage(&picture);
        // Descriptors are set directly and added with AppendItem, so no placement checks run. Each
        // 16384 x 16384 frame takes 268435456 bytes, and four take 1073741824 (1 GiB).
        big->Descriptor.Width = big->Descriptor.Height = 16384;
        picture.FrameList().AppendItem(big);
        big->AllocPixels();
    }
    TGIFSubImage fifth(&picture);
    fifth.Descriptor.Width = fifth.Descriptor.Height = 1;
    // The fifth frame is not in the list, yet even its one pixel on top of the four pushes the
    // total past the limit.
    EXPECT_EQ(ErrorOf([&] { fifth.AllocPixels(); }), "Image is too large");
    // A frame that leaves the list no longer counts.
    picture.FrameList().DeleteItem(1);
    // Removing one big frame drops the total to 768 MiB, so the same allocation succeeds.
    EXPECT_EQ(ErrorOf([&] { fifth.AllocPixels(); }), "(no error)");
}

TEST(GifPicture, RenderOptionsChangeMovesASingleLocalTableToTheGlobalOne)
{
    TGIFPicture picture;
    int changes = 0;
    picture.OnChange = [&](const void *) { ++changes; };
    picture.AppendFrame(MakeFrame(picture, 2, 2, 4));
    changes = 0;
    // Setting the same options raises no OnChange.
    picture.SetRenderOptions(picture.RenderOptions());
    EXPECT_EQ(changes, 0);
    // A real change raises one OnChange and moves the only frame's 4-colour local table into the
    // global table, leaving the local one empty.
    picture.SetRenderOptions(roTransparent);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.GlobalColorTable().ColorCount(), 4);
    EXPECT_EQ(picture.FrameList().FrameAt(0)->FrameColorTable().ColorCount(), 0);
}

TEST(GifPicture, PaletteQueriesWithoutAnyTable)
{
    TGIFPicture picture;
    // An empty picture has an empty palette. A frame with neither table is an error.
    EXPECT_TRUE(picture.GetPalette().isEmpty());
    auto *frame = new TGIFSubImage(&picture);
    frame->PlaceFrame(0, 0, 1, 1);
    picture.AppendFrame(frame);
    EXPECT_EQ(ErrorOf([&] { picture.GetPalette(); }), "No global or local color table defined");
}

TEST(GifPicture, AssignCopiesFramesAndTheCopyRules)
{
    TGIFPicture source;
    source.PaletteBits = 4;
    source.SpeedPercent = 50;
    source.FixedFrame = 2;
    source.OnFormatWarning = [](const void *, int, const QString &) {};
    TGIFSubImage *frame = MakeFrame(source, 3, 3, 4);
    source.AppendFrame(frame);
    auto *control = new TGIFGraphicControlExtension(frame);
    control->SetFrameDelay(7);
    frame->FrameExtensions().AppendItem(control);
    // A trailing frame of extensions only is kept too.
    auto *trailing = new TGIFSubImage(&source);
    source.AppendFrame(trailing);
    trailing->FrameExtensions().AppendItem(new TGIFCommentExtension(trailing));

    TGIFPicture copy;
    // Assign copies every frame, including a trailing one of extensions only, with pixels, control
    // and local table, and copies FixedFrame. PaletteBits and SpeedPercent come back as the
    // defaults 8 and 100, and OnFormatWarning is not carried over.
    copy.Assign(&source);
    ASSERT_EQ(copy.FrameList().FrameTotal(), 2);
    EXPECT_EQ(copy.FrameList().FrameAt(1)->FrameExtensions().FrameTotal(), 1);
    TGIFSubImage *copied = copy.FrameList().FrameAt(0);
    EXPECT_EQ(FramePixels(copied), FramePixels(frame));
    ASSERT_NE(copied->ControlExtension, nullptr);
    EXPECT_EQ(copied->ControlExtension->FrameDelay(), 7);
    EXPECT_EQ(copied->FrameColorTable().ColorCount(), 4);
    EXPECT_EQ(copy.FixedFrame, 2);
    EXPECT_EQ(copy.PaletteBits, 8);
    EXPECT_EQ(copy.SpeedPercent, 100);
    EXPECT_FALSE(copy.OnFormatWarning);
}

TEST(GifPicture, RenderedBitmapShowsIndicesThroughTheTableWithAMask)
{
    TGIFPicture picture;
    TGIFSubImage *frame = MakeFrame(picture, 4, 2, 4);
    picture.AppendFrame(frame);
    auto *control = new TGIFGraphicControlExtension(frame);
    frame->FrameExtensions().AppendItem(control);
    control->SetHasKeyColor(true);
    control->SetKeyIndex(2);
    const QImage &bitmap = frame->RenderedBitmap();
    ASSERT_EQ(bitmap.format(), QImage::Format_Indexed8);
    // Index 1 shows through the table as (10, 0, 0).
    EXPECT_EQ(bitmap.pixel(1, 0), qRgb(10, 0, 0));
    EXPECT_EQ(bitmap.pixelIndex(3, 1), 3);
    ASSERT_TRUE(frame->FrameHasMask());
    const QImage &mask = frame->TransparencyMask();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.pixelIndex(x, y), (y * 4 + x) % 4 == 2 ? 1 : 0) << x << "," << y;
}

TEST(GifPicture, SortByUseOfALocalTableRemapsItsFrameAndKey)
{
    TGIFPicture picture;
    TGIFSubImage *frame = MakeFrame(picture, 4, 1, 4);
    picture.AppendFrame(frame);
    // Pixels use index 3 three times and index 1 once; key index 1 is the colour (10, 0, 0).
    std::memcpy(frame->PixelData(), "\x03\x03\x03\x01", 4);
    auto *control = new TGIFGraphicControlExtension(frame);
    frame->FrameExtensions().AppendItem(control);
    control->SetHasKeyColor(true);
    control->SetKeyIndex(1);
    // Unused colours 0 and 2 are dropped and the most used colour comes first. Pixels 3 3 3 1
    // become 0 0 0 1, and the key follows its colour to index 1.
    EXPECT_TRUE(frame->FrameColorTable().SortByUse());
    EXPECT_EQ(frame->FrameColorTable().ColorCount(), 2);
    EXPECT_EQ(FramePixels(frame), QByteArray("\x00\x00\x00\x01", 4));
    EXPECT_EQ(control->KeyIndex(), 1);
    EXPECT_EQ(frame->FrameColorTable().ColorAt(0), RGBToColor(30, 0, 0));
}

TEST(GifPicture, ClipboardCarriesTheGifBytes)
{
    TGIFPicture picture;
    picture.AppendFrame(MakeFrame(picture, 5, 3, 4));
    // Pixels survive a round trip through the clipboard.
    picture.SaveToClipboardFormat();
    TGIFPicture back;
    back.LoadFromClipboardFormat();
    ASSERT_EQ(back.FrameList().FrameTotal(), 1);
    EXPECT_EQ(FramePixels(back.FrameList().FrameAt(0)), FramePixels(picture.FrameList().FrameAt(0)));
    QGuiApplication::clipboard()->setText("text only");
    // With only text on the clipboard, loading fails with this message.
    EXPECT_EQ(ErrorOf([&] { back.LoadFromClipboardFormat(); }), "Unsupported clipboard format");
}
