#pragma once

#include "app/OverlaySettings.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// The preview frame of the main window: the picture on show, fitted into the
// output frame size of the list's first picture, with every overlay the
// settings switch on. A function of the settings only, so it can be tested
// and compared with frames composed otherwise.

struct PreviewRequest {
    QString picturePath;      // the picture on show
    QString firstPicturePath; // the list's first picture: it sizes the frame
    OutputSizeSettings size;
    FrameOverlaySettings overlays;
};

struct PreviewFrame {
    QImage frame;          // 24-bit, output size
    QSize pictureSize;     // of the picture on show, from its header
    QSize outputSize;      // the output frame size
    QString shootingTime;  // of the picture on show (may be empty)
};

// Loads, fits and overlays the picture. Raises the loaders' errors (a picture,
// mask or watermark that fails to load); a mask or watermark path where no
// file is found is skipped.
PreviewFrame ComposePreview(const PreviewRequest &request);

// The preview's overlays for a frame of `frameSize`, in drawing order: mask,
// picture watermark, text watermark, lyric sample, shooting time. Texts are
// drawn straight on (a bold font stays bold).
QList<OverlayLayer> PreviewOverlayLayers(const FrameOverlaySettings &settings, QSize frameSize,
                                         const QString &shootingTime);

// Picture slots the soundtrack needs: its whole seconds at one picture per
// delayMs, to the nearest (a half to the even neighbour); 0 without sound.
qint64 NeededPictureCount(qint64 totalSoundDurationUs, int delayMs);

// The picture page's status after a preview:
// "共3个图像,实际需要31个,当前第1个,图像大小:640*480 生成大小:640*480"
// (the "实际需要" piece only when the sound needs a number of pictures).
QString PreviewStatusText(int pictureCount, qint64 totalSoundDurationUs, int delayMs, int selectedIndex,
                          QSize pictureSize, QSize outputSize);
