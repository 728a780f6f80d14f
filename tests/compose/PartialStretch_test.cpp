// Parts of a stretched picture made again after a rectangle of the picture
// changed are, pixel for pixel, what StretchBitmap makes of the whole
// changed picture, on each of its roads.

#include "compose/PartialStretch.h"

#include "compose/PictureFit.h"
#include "support/QStringPrinter.h"

#include <QRandomGenerator>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Random bytes fill each row's width × 3 pixel bytes, so any drawn pixel made from the wrong
// source pixels, or left stale, differs from the reference.
QImage Noise(QSize size, QRandomGenerator &random)
{
    QImage image(size, QImage::Format_BGR888);
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < size.width() * 3; ++x)
            row[x] = uchar(random.bounded(256));
    }
    return image;
}

// This is the reference: StretchBitmap run on a copy of the whole picture, converted to BGR888 to
// match the format of the picture being redrawn.
QImage Stretched(const QImage &source, QSize drawn)
{
    QImage copy = source;
    StretchBitmap(copy, drawn.width(), drawn.height());
    return copy.convertToFormat(QImage::Format_BGR888);
}

// Makes the parts of `drawn` that read `changed` again from `source`.
void Redraw(const TPartialStretch &stretch, QImage &drawn, const QImage &source, const QRect &changed)
{
    // DrawnRect gives the drawn pixels that read the changed source rectangle; an empty result
    // means none does. On the averaged road only the source part that SourceRect gives is handed
    // over, as its own image, while the other roads, Same included, redraw whole rows from the
    // full source.
    const QRect part = stretch.DrawnRect(changed);
    if (part.isEmpty())
        return;
    if (stretch.road() == TPartialStretch::Road::Averaged)
        stretch.AverageInto(drawn, part, source.copy(stretch.SourceRect(part)));
    else
        stretch.DrawRowsInto(drawn, part.top(), part.bottom(), source);
}

} // namespace

TEST(PartialStretch, ChosenRoadFollowsTheSizes)
{
    const struct {
        QSize source, drawn;
        TPartialStretch::Road road;
    } cases[] = {
        {{40, 30}, {40, 30}, TPartialStretch::Road::Same},
        {{40, 30}, {19, 30}, TPartialStretch::Road::Averaged},
        {{40, 30}, {40, 14}, TPartialStretch::Road::Averaged},
        {{40, 30}, {20, 15}, TPartialStretch::Road::Bilinear},
        {{40, 30}, {90, 31}, TPartialStretch::Road::Bilinear},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(TPartialStretch(c.source, c.drawn).road()), int(c.road)) << c.source.width() << " "
                                                                               << c.drawn.width();
}

TEST(PartialStretch, PartsMadeAgainAreThoseOfTheWholeStretch)
{
    const struct {
        const char *name;
        QSize source, drawn;
    } cases[] = {
        {"shrinking both sides past half", {400, 300}, {32, 24}},
        {"shrinking one side past half, the other a little", {300, 200}, {40, 170}},
        {"shrinking one side past half, growing the other", {25, 300}, {80, 30}},
        {"growing one side, shrinking the other past half", {300, 25}, {30, 80}},
        {"growing both sides", {24, 12}, {160, 120}},
        {"shrinking both a little", {90, 70}, {61, 52}},
        {"growing one side, shrinking the other a little", {50, 70}, {133, 41}},
        {"rows wider than the painter's run", {1500, 6}, {2600, 9}},
        {"one pixel", {1, 1}, {7, 5}},
    };
    // A fixed seed makes every noise picture and rectangle repeat from run to run.
    QRandomGenerator random(7);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TPartialStretch stretch(c.source, c.drawn);
        QImage source = Noise(c.source, random);
        QImage drawn = Stretched(source, c.drawn);
        // The drawn picture carries over from round to round, so a wrong redraw in one round also
        // spoils every later comparison.
        for (int round = 0; round < 12; ++round) {
            // A rectangle anywhere, at times a lone pixel, an edge or the whole.
            const int w = round % 4 == 0 ? 1 : 1 + random.bounded(c.source.width());
            const int h = round % 4 == 0 ? 1 : 1 + random.bounded(c.source.height());
            QRect changed(random.bounded(c.source.width() - w + 1), random.bounded(c.source.height() - h + 1), w, h);
            // Round 5 pins the rectangle to the bottom-right corner, so the last row and column
            // are always exercised.
            if (round == 5)
                changed.moveTopLeft(QPoint(c.source.width() - w, c.source.height() - h));
            const QImage patch = Noise(changed.size(), random);
            // The patch is copied row by row at 3 bytes per pixel into the changed rectangle of
            // the source.
            for (int y = 0; y < h; ++y)
                std::memcpy(source.scanLine(changed.top() + y) + changed.left() * 3, patch.constScanLine(y),
                            size_t(w) * 3);
            Redraw(stretch, drawn, source, changed);
            // The assertion stops the case at the first mismatch, since every later round builds
            // on this picture.
            ASSERT_EQ(drawn, Stretched(source, c.drawn)) << "round " << round;
        }
    }
}

TEST(PartialStretch, OnlyTheDrawnPixelsThatReadTheChangeAreMade)
{
    // A lone pixel of a large picture shrunk a lot reaches a few drawn ones.
    const TPartialStretch averaged({4000, 3000}, {320, 240});
    // At 4000 → 320 each drawn pixel averages 12.5 source pixels, so a 4 × 4 change reaches at
    // most 2 drawn pixels per side. Their source is then no wider than 3 drawn pixels' worth, 3 ·
    // 4000 / 320 = 37 columns.
    const QRect few = averaged.DrawnRect(QRect(2000, 1500, 4, 4));
    EXPECT_LE(few.width(), 2);
    EXPECT_LE(few.height(), 2);
    EXPECT_LE(averaged.SourceRect(few).width(), 3 * 4000 / 320);
    // The painter's rows are whole, but few.
    const TPartialStretch bilinear({4000, 3000}, {6000, 4500});
    // At 1.5 × growth a 4-row change touches only a handful of drawn rows, but each redrawn row is
    // the full 6000 wide.
    const QRect rows = bilinear.DrawnRect(QRect(2000, 1500, 4, 4));
    EXPECT_EQ(rows.width(), 6000);
    EXPECT_LE(rows.height(), 12);
}
