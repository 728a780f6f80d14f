#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <optional>

// The output frame size of a slideshow and the size presets of the main
// window, as pure functions of the size settings, the picture size and the
// screen.

// The size settings of the "参数设置" page.
struct OutputSizeSettings {
    QString sizeChoice = QStringLiteral("原尺寸"); // cb_size text
    int width = 320;                              // e_w
    int height = 240;                             // e_h
    bool fitToScreen = true;                      // ck_size
};

// The cb_size choices in menu order.
const std::array<QString, 7> &SizeChoices();

// The frame size for a picture of pictureWidth × pictureHeight (the first
// picture of the list): the chosen ratio or the given size, shrunk into the
// work area when asked, at least 10, evened.
QSize GetOutputFrameSize(const OutputSizeSettings &settings, int pictureWidth, int pictureHeight,
                         const QSize &workArea);
// The same with the work area that the dialog service reports.
QSize GetOutputFrameSize(const OutputSizeSettings &settings, int pictureWidth, int pictureHeight);

// The size presets menu ("指定宽度" label).
enum class SizePreset { Screen, WorkArea, Default, CurrentPicture };

const std::array<SizePreset, 4> &SizePresets();
QString SizePresetCaption(SizePreset preset);

// The width × height a preset puts into e_w × e_h; nothing for the picture
// preset when no picture is selected (`selectedPicture` empty).
std::optional<QSize> SizePresetSize(SizePreset preset, const QSize &screen, const QSize &workArea,
                                    const std::optional<QSize> &selectedPicture);
