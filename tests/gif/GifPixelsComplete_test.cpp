// A frame read from a file tells whether its image data coded every pixel it
// keeps through codes its table held: only then do all decoders agree on it.

#include "gif/GifPicture.h"

#include "GifFixtures.h"

#include <gtest/gtest.h>

// Codes are 3 bits wide over a 2-bit minimum code size, so by the GIF LZW rules 4 is the clear
// code, 5 the end code and 6 the first table entry. A 6 straight after a clear names nothing yet,
// and a 7 after 4 and 1 lies past the table, while a 6 after the lone code 1 is the run that
// repeats 1.
TEST(GifPixelsComplete, TellsWhetherTheDataCodedEveryKeptPixel)
{
    const struct {
        const char *name;
        QSize screen;
        QByteArray frame;
        bool complete;
    } cases[] = {
        {"whole data", {4, 2}, ImageDescriptor(0, 0, 4, 2) + PlainImageData(QByteArray(8, '\1')), true},
        {"whole data, interlaced", {4, 6}, ImageDescriptor(0, 0, 4, 6, true) + PlainImageData(QByteArray(24, '\2')),
         true},
        {"every pixel but no end code", {4, 2},
         ImageDescriptor(0, 0, 4, 2) +
             char(2) + SubBlocks(PackCodes({{4, 3}, {1, 3}, {1, 3}, {4, 3}, {1, 3}, {1, 3}, {4, 3}, {1, 3}, {1, 3},
                                            {4, 3}, {1, 3}, {1, 3}})),
         true},
        {"data ending early", {4, 2}, ImageDescriptor(0, 0, 4, 2) + PlainImageData(QByteArray(7, '\1')), false},
        {"data ending in a row below the screen", {4, 2},
         ImageDescriptor(0, 0, 4, 3) + PlainImageData(QByteArray(10, '\1')), true},
        {"data ending in a kept row past the screen's side", {2, 2},
         ImageDescriptor(0, 0, 4, 2) + PlainImageData(QByteArray(7, '\1')), false},
        {"a code past the table", {4, 1},
         ImageDescriptor(0, 0, 4, 1) + char(2) + SubBlocks(PackCodes({{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}})), false},
        {"a string code right after a clear code", {3, 1},
         ImageDescriptor(0, 0, 3, 1) + char(2) + SubBlocks(PackCodes({{4, 3}, {6, 3}, {1, 3}, {2, 3}})), false},
        {"the code about to be made (a run)", {3, 1},
         ImageDescriptor(0, 0, 3, 1) + char(2) + SubBlocks(PackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}})), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGIFPicture picture;
        // Cutting to the screen decides which pixels count: the 4x3 frame on a 4x2 screen is
        // complete with 10 of 12 pixels because its third row is dropped, yet the 4-wide frame on
        // a 2-wide screen still needs its eighth pixel, past the screen's side.
        picture.CutFramesToScreen = true;
        picture.LoadFromBytes(GifStart(c.screen.width(), c.screen.height(), 4) + c.frame + ';');
        // Stops the case before FrameAt(0) when the load made no frame.
        ASSERT_GE(picture.FrameList().FrameTotal(), 1);
        EXPECT_EQ(picture.FrameList().FrameAt(0)->PixelsComplete(), c.complete);
    }
}
