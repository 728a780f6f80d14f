// The tools page: a span of a video into an animated GIF, a GIF into a video.

#include "app/MainWindow.h"

#include "tools/Gif2Video.h"
#include "tools/Video2Gif.h"

#include "common/DialogFolders.h"
#include "common/FormEdits.h"
#include "common/NumberText.h"
#include "common/ScopeExit.h"
#include "common/StopFlag.h"
#include "common/TextUtils.h"
#include "common/UserDialogs.h"
#include "compose/DurationText.h"
#include "platform/DialogService.h"
#include "platform/Error.h"
#include "platform/Text.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {

// The caption doubles as state: b_video2gifClick compares the button's text with StopCaption to
// tell a stop click from a start click, and the finish handler puts ToGifCaption back.
const QString ToGifCaption = QStringLiteral("转gif");
const QString StopCaption = QStringLiteral("停止");

// Shows a conversion's progress on the bar, counted in milliseconds.
TToolProgress progressOn(QProgressBar *bar)
{
    // Totals that round to 0 ms or less leave the bar untouched. The range is reset, and the bar
    // shown, only when the total differs from the bar's maximum or the bar is hidden, so later
    // calls only move the value. Example: totalUs 5,000,000 gives a range of 0..5000, and
    // currentUs 2,500,500 sets 2500. Both values are clamped, so huge totals cannot overflow int.
    return [bar](int64_t currentUs, int64_t totalUs) {
        const int total = int(std::clamp<int64_t>(totalUs / 1000, 0, std::numeric_limits<int>::max()));
        if (total <= 0)
            return;
        if (bar->maximum() != total || bar->isHidden()) {
            bar->setRange(0, total);
            bar->show();
        }
        bar->setValue(int(std::clamp<int64_t>(currentUs / 1000, 0, total)));
    };
}

} // namespace

// Wires up the three tool buttons: picking a video, starting or stopping the GIF conversion, and
// turning a GIF into a video.
void TForm1::connectToolsPageCommands()
{
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(b_video2gif, &QPushButton::clicked, this, &TForm1::b_video2gifClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
}

// Only the first chosen file is used. The GIF button stays disabled while the file is probed and
// after a file without video, so a conversion can only start from a video that probed with a video
// stream.
void TForm1::SpeedButton2Click()
{
    const QStringList chosen = OpenFilesRemembered(dlgOpen1, SettingsPath());
    if (chosen.isEmpty())
        return;
    const QString path = chosen.first();
    b_video2gif->setEnabled(false);
    Edit2->setText(path);
    Edit5->clear();
    TMultiMediaInfo info;
    ProbeMedia(path, info);
    if (!info.HasVideo) {
        ShowMessageBox(QStringLiteral("文件中不包含视频\r\n") + path);
        return;
    }
    // The time pickers show one day at most; a longer video ends at their last second.
    const qint64 seconds = info.Duration / 1000000;
    dt2->setTime(SecondsToTime(qint32(std::min<qint64>(seconds, 24 * 3600 - 1))));
    // Duration is in microseconds, so 90,000,000 becomes 90 s for the end picker above and 90000
    // ms for the duration text.
    Edit5->setText(QStringLiteral("帧率:") + FloatToText(info.FrameRate) + QStringLiteral(" 播放时长:") +
                   FormatDurationHms(info.Duration / 1000));
    b_video2gif->setEnabled(true);
}

void TForm1::b_video2gifClick()
{
    // A click while the caption is StopCaption only raises StopRequested and returns; the finish
    // handler then reports the interruption.
    if (b_video2gif->text() == StopCaption) {
        StopRequested = true;
        return;
    }
    // Cleared before the save dialog, so a stop left over from an earlier run does not mark this
    // one as interrupted.
    StopRequested = false;
    const QString gif = SaveFileRemembered(SavePictureDialog1, SettingsPath());
    if (gif.isEmpty())
        return;
    RunScope running(*this);
    b_video2gif->setText(StopCaption);
    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(false);
    try {
        // Declared inside the try, so it runs when the block ends or unwinds, before the catch
        // shows an error. The caption and buttons come back after success, failure and stop alike.
        const ScopeExit finish([this] {
            if (StopRequested)
                ShowMessageBox(QStringLiteral("转换中断!"));
            b_video2gif->setText(ToGifCaption);
            pb->hide();
            SpeedButton2->setEnabled(true);
            SpeedButton3->setEnabled(true);
        });
        TrimFormEdits(this);
        const int64_t start = ParseHmsSeconds(dt1->time().toString(QStringLiteral("hh:mm:ss")));
        const int64_t end = ParseHmsSeconds(dt2->time().toString(QStringLiteral("hh:mm:ss")));
        double rate = 0;
        // A rate that does not parse leaves through the exception path, which still restores the
        // buttons and shows the message.
        if (!TryStrToFloat(Edit1->text(), rate))
            throw QxError(QStringLiteral("\"") + Edit1->text() + QStringLiteral("\"不是有效的数字!"));
        const bool done = VideoToGif(Edit2->text(), gif, rate, start, end, progressOn(pb));
        pb->hide();
        // A false result shows no completion message.
        if (done)
            ShowMessageBox(QStringLiteral("转换完毕!\r\n") + gif);
    } catch (const std::exception &e) {
        ShowMessageBox(ExceptionMessage(e));
    }
}

// There is no stop here. The buttons are restored by hand after the try/catch, which catches every
// std::exception. The GIF button's earlier enabled state is saved and put back, so an unprobed or
// video-less selection keeps it disabled.
void TForm1::SpeedButton3Click()
{
    const QStringList chosen = OpenFilesRemembered(OpenPictureDialog_gif, SettingsPath());
    if (chosen.isEmpty())
        return;
    const QString video = SaveFileRemembered(SaveDialog2, SettingsPath());
    if (video.isEmpty())
        return;
    Edit1->setText(TrimBlanks(Edit1->text()));
    RunScope running(*this);
    const bool toGifReady = b_video2gif->isEnabled();
    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(false);
    b_video2gif->setEnabled(false);
    try {
        GifToVideo(chosen.first(), video, progressOn(pb));
        pb->hide();
        ShowMessageBox(QStringLiteral("转换完毕!\r\n") + video);
    } catch (const std::exception &e) {
        ShowMessageBox(ExceptionMessage(e));
    }
    pb->hide();
    SpeedButton2->setEnabled(true);
    SpeedButton3->setEnabled(true);
    b_video2gif->setEnabled(toGifReady);
}
