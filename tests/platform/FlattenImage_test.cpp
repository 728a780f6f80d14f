/*
 * Tests FlattenOverWhite: flattening an image handed over by move must equal flattening a copy,
 * come out as BGR888 and keep the dots-per-metre resolution. Only the formats marked
 * convertedInPlace may keep the given pixel buffer, and a null image stays null.
 */
#include "platform/FlattenImage.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

// A picture of the format with every pixel different, half of them
// translucent where the format has alpha.
QImage picture(QImage::Format format)
{
    // The picture is drawn in ARGB32 and then converted, so every format starts from the same
    // colours. Pixels with an odd x + y are opaque, and the others have alpha x · 6, so the pixels
    // at x = 0 are fully transparent.
    QImage image(37, 11, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 23, (x * y) & 255, (x + y) % 2 ? 255 : x * 6));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(2835);
    return image.convertToFormat(format);
}

struct FlattenCase {
    QImage::Format format;
    bool convertedInPlace;
};

class FlattenGivenUp : public ::testing::TestWithParam<FlattenCase> {};

TEST_P(FlattenGivenUp, GivesTheSamePictureAsTheCopyAndConvertsAnOpaqueOneInItsOwnBuffer)
{
    const QImage source = picture(GetParam().format);
    const QImage expected = FlattenOverWhite(source);

    // copy() gives the image a buffer that source does not share, so moving it can hand that
    // buffer over and its address can be compared afterwards.
    QImage given = source.copy();
    // The address is taken before the move, because given is no longer used after it.
    [[maybe_unused]] const uchar *buffer = given.constBits();
    const QImage flattened = FlattenOverWhite(std::move(given));

    EXPECT_EQ(flattened.format(), QImage::Format_BGR888);
    EXPECT_EQ(flattened, expected);
    EXPECT_EQ(flattened.dotsPerMeterX(), 3780);
    EXPECT_EQ(flattened.dotsPerMeterY(), 2835);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator moves every shrinking reallocation, so the
    // buffer is kept only in a plain build.
    EXPECT_EQ(flattened.constBits() == buffer, GetParam().convertedInPlace);
#endif
}

// Only RGB32 and BGR888 are expected to come back in the same buffer; every other format must not.
INSTANTIATE_TEST_SUITE_P(Formats, FlattenGivenUp,
                         ::testing::Values(FlattenCase{QImage::Format_RGB32, true},
                                           FlattenCase{QImage::Format_ARGB32, false},
                                           FlattenCase{QImage::Format_ARGB32_Premultiplied, false},
                                           FlattenCase{QImage::Format_Grayscale8, false},
                                           FlattenCase{QImage::Format_BGR888, true}));

TEST(FlattenGivenUp, NullPictureStaysNull)
{
    // The empty image is accepted and gives an empty result instead of a white one.
    EXPECT_TRUE(FlattenOverWhite(QImage()).isNull());
}

} // namespace
