// "合并为视频文件" of clips of other shapes and sizes: every clip keeps its
// shape at the first clip's size, with black bands where it does not fill the
// frame, as ffmpeg's own scale and pad filters letterbox it.
#include "MediaTools_support.h"

#include "support/EngineEnvironment.h"
#include "support/MainWindowTest.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include "app/MainWindow.h"
#include "platform/Error.h"
#include "platform/Folders.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

const bool usesRealEngine = UseRealEngine();

constexpr int W = 320;
constexpr int H = 240;
constexpr int Rate = 25;

// The clip's frames as ffmpeg letterboxes them into W × H.
std::vector<QImage> letterboxed(const QString &clip)
{
    const QString fit = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,"
                                       "pad=%1:%2:(ow-iw)/2:(oh-ih)/2:color=black")
                            .arg(W)
                            .arg(H);
    return SplitRgbFrames(RunTool("ffmpeg", {"-v", "error", "-i", clip, "-vf", fit, "-f", "rawvideo", "-pix_fmt",
                                             "rgb24", "-"}),
                          W, H);
}

// The mean brightness of a rectangle of a frame.
double meanLuma(const QImage &frame, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(frame.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

class VideoMergeShapes : public EngineWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EngineWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(openWindow());
    }
};

TEST_F(VideoMergeShapes, EveryClipKeepsItsShapeAtTheFirstClipsSize)
{
    struct Case {
        const char *name;
        QSize second;
        QRect band; // a black band of the second clip's frames; empty when it fills the frame
    };
    const Case cases[] = {
        {"same size", {W, H}, {}},
        {"wider (16:9)", {320, 180}, {0, 0, W, 30}},          // bands above and below
        {"taller (1:2)", {120, 240}, {0, 0, 100, H}},         // bands left and right
        {"same shape, other size", {160, 120}, {}},           // scaled up, no bands
    };
    const QString first = MakeVideo(dir.file("first.mp4"), 1.0, W, H, Rate, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDialogs().reset();
        const QString second =
            MakeVideo(dir.file(QStringLiteral("second-%1.mp4").arg(&c - cases)), 1.0, c.second.width(),
                      c.second.height(), Rate, true);
        form->lb_sound->clear();
        form->lb_sound->addItems({first, second});
        const QString merged = dir.file(QStringLiteral("merged-%1.mp4").arg(&c - cases));
        TestDialogs().saveAnswers.push_back(merged);
        try {
            form->PopupMenu1->findChild<QAction *>(QStringLiteral("N7"))->trigger();
        } catch (const std::exception &e) {
            TestDialogs().messages << ExceptionMessage(e);
        }
        ASSERT_EQ(TestDialogs().messages, QStringList{"合成完毕!"});

        const std::vector<QImage> frames = DecodeFrames(merged, W, H);
        const std::vector<QImage> reference = letterboxed(second);
        ASSERT_GE(frames.size(), std::size_t(2 * Rate - 1));
        ASSERT_GE(reference.size(), std::size_t(Rate - 1));
        for (int i = 2; i < Rate - 2; i += 5) {
            SCOPED_TRACE(i);
            const QImage &frame = frames[std::size_t(Rate + i)];
            EXPECT_GT(BestPsnrNear(frame, reference, i, 1), 28.0);
            if (!c.band.isEmpty()) {
                EXPECT_LT(meanLuma(frame, c.band), 20.0);
            }
        }
    }
}

} // namespace
