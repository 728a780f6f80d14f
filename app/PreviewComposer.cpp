/*
 * Composes the main window's preview frame. The picture is loaded, fitted to the output size set
 * by the list's first picture, and kept for a run. It is then covered with overlay layers built
 * from the settings. The status helpers derive the needed picture count from the sound length and
 * delay, and format the page's status text.
 */
#include "app/PreviewComposer.h"

#include "app/ShootingTime.h"
#include "common/FileUtils.h"
#include "compose/PictureFit.h"
#include "compose/PictureHandOver.h"
#include "compose/Pictures.h"
#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <QFileInfo>

#include <cmath>

QList<OverlayLayer> PreviewOverlayLayers(const FrameOverlaySettings &s, QSize frameSize,
                                         const QString &shootingTime)
{
    QList<OverlayLayer> layers;
    // The mask needs both its check box and an existing file, and it is stretched to exactly the
    // frame size.
    if (s.maskOn && CheckFileExists(s.maskPath)) {
        QImage mask;
        LoadPictureFile(TrimBlanks(s.maskPath), mask);
        StretchBitmapGdip(mask, frameSize.width(), frameSize.height(), Qt::white);
        layers << OverlayLayer::Mask(mask);
    }
    const QString watermarkPath = TrimBlanks(s.watermarkPath);
    if (IsRegularFile(watermarkPath)) {
        QImage watermark;
        LoadPictureFile(watermarkPath, watermark);
        // A percent of 50 halves the watermark's size, and 100 leaves it as loaded.
        ScaleBitmap(watermark, s.watermarkPercent / 100.0);
        layers << OverlayLayer::Bitmap(watermark, s.watermarkPlace);
    }
    // A text layer is skipped when its text is only blanks, but when it is drawn, the untrimmed
    // text is used.
    if (!TrimBlanks(s.text).isEmpty())
        layers << OverlayLayer::Text(s.text, s.textFont, s.textPlace);
    if (!TrimBlanks(s.lyricSample).isEmpty())
        layers << OverlayLayer::Text(s.lyricSample, s.lyricFont, s.lyricPlace);
    if (!shootingTime.isEmpty())
        layers << OverlayLayer::Text(shootingTime, s.timeFont, s.timePlace);
    return layers;
}

PreviewFrame ComposePreview(const PreviewRequest &request)
{
    PreviewFrame result;
    // The checksum this load returns goes with the fitted frame to KeepFittedPicture.
    const QString checksum = LoadPictureToFitPrefetched(request.picturePath, result.frame);
    result.pictureSize = GetPictureSize(request.picturePath);
    const QSize first = GetPictureSize(request.firstPicturePath);
    // The frame size comes from the first picture, not the one on show, so every picture of a list
    // previews at the same output size.
    result.outputSize = GetOutputFrameSize(request.size, first.width(), first.height());
    FitBitmapToFrame(result.frame, result.outputSize.width(), result.outputSize.height());
    // Fitted as a run fits it: a run started next takes it for its first slot.
    KeepFittedPicture(request.picturePath, checksum, result.outputSize, result.frame);
    result.shootingTime = GetShootingTime(request.picturePath);
    ComposeOverlays(result.frame, PreviewOverlayLayers(request.overlays, result.outputSize, result.shootingTime));
    return result;
}

qint64 NeededPictureCount(qint64 totalSoundDurationUs, int delayMs)
{
    // A zero or negative delay gives 0, which also keeps the division below from dividing by zero.
    if (delayMs <= 0)
        return 0;
    // Whole seconds only: 30.9 s at 1000 ms gives 30, and 10 s at 400 ms gives 25. With 5 s at 400
    // ms, nearbyint turns 12.5 into 12.
    const qint64 seconds = totalSoundDurationUs / 1000000;
    return qint64(std::nearbyint(double(seconds) * 1000.0 / delayMs));
}

QString PreviewStatusText(int pictureCount, qint64 totalSoundDurationUs, int delayMs, int selectedIndex,
                          QSize pictureSize, QSize outputSize)
{
    QString text = QStringLiteral("共%1个图像,").arg(pictureCount);
    const qint64 needed = NeededPictureCount(totalSoundDurationUs, delayMs);
    if (needed != 0)
        text += QStringLiteral("实际需要%1个,").arg(needed);
    // selectedIndex counts from 0, and the text shows it counted from 1.
    text += QStringLiteral("当前第%1个,图像大小:%2*%3 生成大小:%4*%5")
                .arg(selectedIndex + 1)
                .arg(pictureSize.width())
                .arg(pictureSize.height())
                .arg(outputSize.width())
                .arg(outputSize.height());
    return text;
}
