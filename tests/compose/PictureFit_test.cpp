/*
 * Tests the functions that size a picture for a frame or a screen. FitRatio's factor is the
 * smaller of the two side ratios, and its argument checks fail with a QxError whose message names
 * the first bad side. FitToScreenRatio only ever shrinks a picture, against a given area or the
 * dialog service's work area. FitBitmapToFrame always leaves a BGR888 bitmap of the frame's exact
 * size, with the picture centred between white bands. StretchBitmap, ScaleBitmap and
 * StretchBitmapGdip are checked on their sizes, their truncation and their compositing over a
 * background.
 */
#include "compose/PictureFit.h"

#include "platform/Error.h"
#include "support/ScriptedDialogs.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Turns a throw into its message and returns an empty string when FitRatio accepts the sizes, so a
// case that expects a message and gets none fails on the comparison.
QString FitRatioError(int w, int h, int W, int H)
{
    try {
        FitRatio(w, h, W, H);
    } catch (const QxError &e) {
        return e.message();
    }
    return QString();
}

TEST(FitRatio, Values)
{
    struct Case {
        int w, h, W, H;
        double ratio;
    };
    // The expected factor is the smaller of W/w and H/h. For 480 × 640 into 320 × 240 that is
    // min(0.667, 0.375) = 0.375, and for 100 × 100 into 300 × 200 it is min(3, 2) = 2, an
    // enlargement.
    const Case cases[] = {
        {640, 480, 320, 240, 0.5},     {480, 640, 320, 240, 0.375}, {1920, 1080, 320, 180, 320.0 / 1920},
        {100, 100, 300, 200, 2.0},     {1000, 10, 100, 100, 0.1},   {3, 7, 3, 7, 1.0},
        {4, 3, 2, 100, 0.5}, // 3 × 0.5 = 1.5 rounds to 2
        // Sides scaled below one pixel are no error: panorama strips and
        // their tall counterparts are fitted as lines one pixel thin.
        {1000, 1, 100, 100, 0.1},      {1, 1000, 100, 100, 0.1},       {4, 1, 2, 100, 0.5},
        {17000, 3, 640, 480, 640.0 / 17000}, {3, 17000, 640, 480, 480.0 / 17000},
        {6000, 8, 640, 480, 640.0 / 6000},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(FitRatio(c.w, c.h, c.W, c.H), c.ratio) << c.w << "x" << c.h << " into " << c.W << "x" << c.H;
}

TEST(FitRatio, Messages)
{
    struct Case {
        int w, h, W, H;
        const char *message;
    };
    // {-5, 0} expects the width message even though the height is bad too, so the width is checked
    // first; the new sizes are checked after both old ones.
    const Case cases[] = {
        {0, 10, 100, 100, "宽度不能为0或负数!"},   {-5, 0, 100, 100, "宽度不能为0或负数!"},
        {10, 0, 100, 100, "高度不能为0或负数!"},   {10, 10, 0, 100, "新宽度不能为0或负数!"},
        {10, 10, 100, -1, "新高度不能为0或负数!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitRatioError(c.w, c.h, c.W, c.H), QString::fromUtf8(c.message))
            << c.w << "x" << c.h << " into " << c.W << "x" << c.H;
}

TEST(FitToScreenRatio, ShrinksOnlyWhatDoesNotFit)
{
    const QSize area(1920, 1040);
    // A picture that fits, the exact area included, keeps a factor of 1.0. 3840 × 1000 is too wide
    // by 1920 / 3840 = 0.5, and 1000 × 2080 too tall by 1040 / 2080.
    EXPECT_EQ(FitToScreenRatio(800, 600, area), 1.0);
    EXPECT_EQ(FitToScreenRatio(1920, 1040, area), 1.0);
    EXPECT_DOUBLE_EQ(FitToScreenRatio(3840, 1000, area), 0.5);
    EXPECT_DOUBLE_EQ(FitToScreenRatio(1000, 2080, area), 0.5);
    EXPECT_EQ(FitToScreenRatio(0, -3, area), 1.0); // taken as 2 × 2
    // Without an area the dialog service's work area is used.
    TestDialogs().area = QRect(0, 0, 1000, 500);
    EXPECT_DOUBLE_EQ(FitToScreenRatio(2000, 500), 0.5);
}

QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

// The rectangle of non-white pixels.
QRect PictureArea(const QImage &image)
{
    // Grows the union of one-pixel rectangles, so an all-white image gives a null QRect.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                area |= QRect(x, y, 1, 1);
    return area;
}

TEST(FitBitmapToFrame, CentresThePictureBetweenWhiteBands)
{
    struct Case {
        QSize picture, frame;
        QRect placed;
    };
    // Placements follow the fit ratio and centring. 480 × 640 at 0.375 is 180 × 240, so its left
    // edge is (320 − 180) / 2 = 70. 400 × 100 at 0.8 is 320 × 80, so its top edge is (240 − 80) /
    // 2 = 80.
    const Case cases[] = {
        {{640, 480}, {320, 240}, {0, 0, 320, 240}},    // same aspect: no border
        {{480, 640}, {320, 240}, {70, 0, 180, 240}},   // portrait: bands left and right
        {{400, 100}, {320, 240}, {0, 80, 320, 80}},   // landscape: bands above and below
        {{1920, 1080}, {320, 180}, {0, 0, 320, 180}},  // 1/6 is not exact in double: still no white line
        {{1000, 6}, {100, 100}, {0, 49, 100, 1}},      // 0.6 pixels high, truncated to 0, becomes 1
        {{1000, 1}, {100, 100}, {0, 49, 100, 1}},      // 0.1 pixels high
        {{17000, 3}, {640, 480}, {0, 239, 640, 1}},    // a panorama strip: a line across
        {{3, 17000}, {640, 480}, {319, 0, 1, 480}},    // and its tall counterpart: a line down
        {{6000, 8}, {640, 480}, {0, 239, 640, 1}},
        {{30, 20}, {300, 200}, {0, 0, 300, 200}},      // enlarged
        {{101, 100}, {50, 50}, {0, 0, 50, 49}},        // the other side truncated in integers
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 into %3x%4")
                         .arg(c.picture.width()).arg(c.picture.height()).arg(c.frame.width()).arg(c.frame.height())
                         .toStdString());
        // Any colour other than white works here, because PictureArea then finds exactly the drawn
        // picture and not the bands.
        QImage bitmap = Filled(c.picture.width(), c.picture.height(), QColor(20, 120, 220));
        FitBitmapToFrame(bitmap, c.frame.width(), c.frame.height());
        ASSERT_EQ(bitmap.size(), c.frame);
        EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
        EXPECT_EQ(PictureArea(bitmap), c.placed);
    }
}

// Every format fits to the frame its 24-bit version fits to, resized or not.
TEST(FitBitmapToFrame, EveryFormatGivesTheFrameOfItsTwentyFourBitPicture)
{
    QImage picture(97, 61, QImage::Format_BGR888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor((x * 7) & 255, (y * 11) & 255, (x * y) & 255));
    // The frames are the picture's own size, one side grown, the other side grown, both shrunk and
    // both enlarged, so both the resized path and the untouched path are covered.
    const QSize frames[] = {{97, 61}, {120, 61}, {97, 90}, {50, 40}, {200, 100}};
    // Each format is compared with the BGR888 original fitted the same way, so a conversion done
    // in the wrong order shows as a pixel difference.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_ARGB32}) {
        for (const QSize frame : frames) {
            SCOPED_TRACE(testing::Message() << format << " into " << frame.width() << "x" << frame.height());
            QImage expected = picture;
            FitBitmapToFrame(expected, frame.width(), frame.height());
            QImage bitmap = picture.convertToFormat(format);
            FitBitmapToFrame(bitmap, frame.width(), frame.height());
            EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
            EXPECT_TRUE(bitmap == expected);
        }
    }
}

TEST(FitBitmapToFrame, ConvertsOtherFormatsAndRaisesForEmptyPictures)
{
    // With a fit ratio of 1 the 10 × 10 picture sits at x 5 to 14 of the 20 × 10 frame. Pixel (10,
    // 5) therefore lies inside the picture, and its expected white comes from how the transparent
    // pixels are converted, not from a band.
    QImage bitmap(10, 10, QImage::Format_ARGB32);
    bitmap.fill(QColor(0, 0, 0, 0));
    FitBitmapToFrame(bitmap, 20, 10);
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    EXPECT_EQ(bitmap.pixelColor(10, 5), QColor(Qt::white));

    QImage empty;
    try {
        // An empty image fails on the first check, the width, and never reaches any drawing.
        FitBitmapToFrame(empty, 20, 10);
        FAIL();
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("宽度不能为0或负数!"));
    }
}

TEST(StretchBitmap, StretchesAndScales)
{
    // A single flat colour keeps the centre pixel exact whatever filter the stretch uses.
    QImage bitmap = Filled(100, 50, QColor(200, 10, 10));
    StretchBitmap(bitmap, 30, 70);
    EXPECT_EQ(bitmap.size(), QSize(30, 70));
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    EXPECT_EQ(bitmap.pixelColor(15, 35), QColor(200, 10, 10));

    bitmap = Filled(101, 51, Qt::red);
    ScaleBitmap(bitmap, 0.5); // 50.5 and 25.5 truncated
    EXPECT_EQ(bitmap.size(), QSize(50, 25));

    ScaleBitmap(bitmap, 0.01); // 0 wide: nothing left to draw
    EXPECT_TRUE(bitmap.isNull());

    // Exactly 2202.999999999999999889 wide, which extended precision rounds
    // to 2203 before the truncation, on every processor.
    bitmap = Filled(2221, 2, Qt::red);
    ScaleBitmap(bitmap, 2203.0 / 2221);
    EXPECT_EQ(bitmap.size(), QSize(2203, 1));
}

TEST(StretchBitmapGdip, CompositesOverTheBackground)
{
    // The left half is fully transparent and the right half opaque blue. After stretching to 80 ×
    // 10, x = 10 comes from the left half and shows the white background, and x = 70 comes from
    // the right half and stays blue.
    QImage mask(40, 20, QImage::Format_ARGB32);
    mask.fill(QColor(0, 0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            mask.setPixelColor(x, y, QColor(0, 0, 255));
    StretchBitmapGdip(mask, 80, 10, Qt::white);
    ASSERT_EQ(mask.size(), QSize(80, 10));
    EXPECT_EQ(mask.format(), QImage::Format_BGR888);
    EXPECT_EQ(mask.pixelColor(10, 5), QColor(Qt::white));
    EXPECT_EQ(mask.pixelColor(70, 5), QColor(0, 0, 255));
}

} // namespace
