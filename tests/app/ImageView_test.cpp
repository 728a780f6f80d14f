/*
 * Checks the picture viewer's zoom rules on views of known size. It covers the three fit modes,
 * the zoom signals, when scroll bars appear, what gets painted, and how a fitted picture is fitted
 * again when the view is resized.
 */
#include "app/ImageView.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(Qt::darkYellow);
    return image;
}

// A view whose picture area is exactly w × h.
std::unique_ptr<ImageView> view(int w, int h)
{
    auto v = std::make_unique<ImageView>();
    // Without a frame the viewport is the full w × h, and the expected zoom percentages below rely
    // on that.
    v->setFrameShape(QFrame::NoFrame);
    v->resize(w, h);
    v->show();
    return v;
}

} // namespace

TEST(ImageView, FitsThePictureItsHeightOrItsWidth)
{
    struct Case {
        QSize picture;
        double fit, fitHeight, fitWidth;
    };
    // Expected zooms, in percent, for a 400 × 300 view. For 800 × 400, fit takes the smaller of
    // 400/800 and 300/400, giving 50; fitting the height gives 75 and fitting the width gives 50.
    // For 100 × 75 every mode gives 400, so fitting also enlarges a small picture.
    const Case cases[] = {
        {{800, 400}, 50, 75, 50},
        {{200, 600}, 50, 50, 200},
        {{100, 75}, 400, 400, 400},
    };
    for (const Case &c : cases) {
        auto v = view(400, 300);
        v->setBitmap(picture(c.picture.width(), c.picture.height()));
        v->fit();
        EXPECT_DOUBLE_EQ(v->zoom(), c.fit) << c.picture.width();
        EXPECT_DOUBLE_EQ(v->fitZoom(), c.fit);
        v->fitHeight();
        EXPECT_DOUBLE_EQ(v->zoom(), c.fitHeight);
        v->fitWidth();
        EXPECT_DOUBLE_EQ(v->zoom(), c.fitWidth);
    }
}

TEST(ImageView, ZoomSignalsTellInFromOut)
{
    auto v = view(200, 200);
    v->setBitmap(picture(100, 100));
    int in = 0, out = 0;
    QObject::connect(v.get(), &ImageView::zoomIn, [&] { ++in; });
    QObject::connect(v.get(), &ImageView::zoomOut, [&] { ++out; });
    // The first 150 is an increase and signals zoomIn once. Repeating 150 signals nothing, 80
    // signals zoomOut, and zero or negative values leave the zoom at 80 without any signal.
    v->setZoom(150);
    v->setZoom(150);
    v->setZoom(80);
    v->setZoom(0); // ignored
    v->setZoom(-5);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(out, 1);
    EXPECT_DOUBLE_EQ(v->zoom(), 80);
}

TEST(ImageView, ScrollsOnlyWhenThePictureIsLargerThanTheView)
{
    auto v = view(200, 100);
    v->setBitmap(picture(100, 50));
    v->setZoom(100);
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
    // At this zoom the 100 × 50 picture is larger than the 200 × 100 view in both directions.
    v->setZoom(400); // 400 × 200
    EXPECT_GT(v->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(v->verticalScrollBar()->maximum(), 0);
    v->fit(); // the bars shown a moment ago do not keep themselves
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
}

TEST(ImageView, DrawsTheShrunkPicture)
{
    auto v = view(100, 100);
    v->setBitmap(picture(400, 400));
    v->fit();
    const QImage shot = v->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::darkYellow));
}

TEST(ImageView, AFittedPictureIsFittedAgainWhenTheViewChangesSize)
{
    auto v = view(400, 300);
    v->setBitmap(picture(800, 600));
    v->fit();
    int zoomSignals = 0;
    QObject::connect(v.get(), &ImageView::zoomOut, [&] { ++zoomSignals; });
    v->resize(400, 260); // a progress bar appeared below
    // Only the fit mode is redone on resize. 260 × 100 / 600 gives about 43.3, which is a
    // decrease, hence exactly one zoomOut.
    EXPECT_DOUBLE_EQ(v->zoom(), 260.0 * 100 / 600);
    EXPECT_EQ(zoomSignals, 1);
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
    v->resize(400, 300);
    EXPECT_DOUBLE_EQ(v->zoom(), 50);

    // A zoom the user chose stays.
    v->setZoom(80);
    v->resize(300, 200);
    EXPECT_DOUBLE_EQ(v->zoom(), 80);
    // Fitting the width at 300 pixels gives 300 × 100 / 800 = 37.5. Widening the view afterwards
    // does not refit it to 50.
    v->fitWidth();
    v->resize(400, 300);
    EXPECT_DOUBLE_EQ(v->zoom(), 100.0 * 300 / 800);
}
