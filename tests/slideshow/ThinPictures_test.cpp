// Pictures whose fitted width or height falls under one pixel (panorama strips
// and their tall counterparts) are shown as lines one pixel thin, as on any
// picture viewer; the run never fails for them.
#include "SlideshowWindowTest.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/ToolRun.h"

#include "platform/Error.h"

#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int W = 640;
constexpr int H = 480;

const bool usesRealEngine = UseRealEngine();

int luma(const QImage &frame, int x, int y)
{
    return qGray(frame.pixel(x, y));
}

class ThinPictures : public SlideshowWindowTest {};

TEST_F(ThinPictures, AreFittedAsLinesOnePixelThinAndTheRunSucceeds)
{
    struct Case {
        QSize picture;
        QPoint onLine;  // a pixel of the line in the 640 × 480 frame
        QPoint offLine; // a pixel of the white around it
    };
    const Case cases[] = {
        {{6000, 8}, {W / 2, (H - 1) / 2}, {W / 2, H / 4}},  // 0.85 pixels high
        {{17000, 3}, {W / 2, (H - 1) / 2}, {W / 2, H / 4}}, // 0.11 pixels high
        {{3, 17000}, {(W - 1) / 2, H / 2}, {W / 4, H / 2}}, // 0.08 pixels wide
    };
    ASSERT_NO_FATAL_FAILURE(openWindow());
    form->ck_image->setChecked(false);
    form->cb_size->setCurrentIndex(6); // "指定大小"
    form->e_w->setValue(W);
    form->e_h->setValue(H);
    form->e_delay->setValue(400);
    for (const Case &c : cases)
        form->BitmapListBox->addItem(
            MakeFlatPicture(dir.file(QStringLiteral("%1x%2.png").arg(c.picture.width()).arg(c.picture.height())),
                            Qt::black, c.picture));

    const QString path = dir.file("thin.mp4");
    TestDialogs().saveAnswers.push_back(path);
    ASSERT_NO_FATAL_FAILURE(clickConvert());
    EXPECT_EQ(TestDialogs().messages, QStringList{"生成完毕!"});

    // Six frames a picture (400 ms at 15 frames per second); the middle one
    // of each slot is looked at.
    const std::vector<QImage> frames = DecodeFrames(path, W, H);
    ASSERT_GE(frames.size(), std::size(cases) * 6);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.picture.width()).arg(c.picture.height()).toStdString());
        const QImage &frame = frames[i * 6 + 3];
        EXPECT_LT(luma(frame, c.onLine.x(), c.onLine.y()), 160);
        EXPECT_GT(luma(frame, c.offLine.x(), c.offLine.y()), 230);
    }
}

} // namespace
