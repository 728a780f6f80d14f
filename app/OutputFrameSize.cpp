/*
 * Computes the output video frame size from the size choice, the picture size and an optional fit
 * into the screen work area. It also lists the size choices and the size presets along with their
 * captions and sizes. A fraction choice scales the picture size, "指定大小" uses the given width and
 * height, and any other choice keeps the picture size. The result is then clamped to at least 10
 * and rounded up to even numbers.
 */
#include "app/OutputFrameSize.h"

#include "common/ExtendedPrecision.h"
#include "compose/PictureFit.h"
#include "platform/DialogService.h"

#include <algorithm>
#include <climits>

namespace {

// The ratio of a fraction choice; nothing for the picture's own size or the
// given size.
std::optional<double> ChoiceRatio(const QString &choice)
{
    if (choice == QLatin1String("2/3"))
        return 2.0 / 3.0;
    if (choice == QLatin1String("1/2"))
        return 0.5;
    if (choice == QLatin1String("1/3"))
        return 1.0 / 3.0;
    if (choice == QLatin1String("1/4"))
        return 0.25;
    if (choice == QLatin1String("1/5"))
        return 0.2;
    return std::nullopt;
}

// Round to nearest, halves to even, of a product taken in extended precision.
int RoundedProduct(int size, double ratio)
{
    // Halves round to even: 1001 × 0.5 = 500.5 gives 500, while 1003 × 0.5 = 501.5 gives 502. The
    // result is clamped to the int range.
    return int(std::clamp<int64_t>((TExtended(size) * TExtended(ratio)).roundedHalfEven(), INT_MIN, INT_MAX));
}

} // namespace

const std::array<QString, 7> &SizeChoices()
{
    static const std::array<QString, 7> choices = {
        QStringLiteral("原尺寸"), QStringLiteral("2/3"), QStringLiteral("1/2"), QStringLiteral("1/3"),
        QStringLiteral("1/4"),    QStringLiteral("1/5"), QStringLiteral("指定大小")};
    return choices;
}

QSize GetOutputFrameSize(const OutputSizeSettings &settings, int pictureWidth, int pictureHeight,
                         const QSize &workArea)
{
    int width = pictureWidth;
    int height = pictureHeight;
    // For example, a 1920 × 1080 picture with "2/3" gives 1280 × 720.
    if (const auto ratio = ChoiceRatio(settings.sizeChoice)) {
        width = RoundedProduct(pictureWidth, *ratio);
        height = RoundedProduct(pictureHeight, *ratio);
    } else if (settings.sizeChoice == QStringLiteral("指定大小")) {
        width = settings.width;
        height = settings.height;
    }
    if (settings.fitToScreen) {
        const double f = FitToScreenRatio(width, height, workArea);
        // A ratio of exactly 1 leaves the size untouched, so no rounding is applied.
        if (f != 1.0) {
            width = RoundedProduct(width, f);
            height = RoundedProduct(height, f);
        }
    }
    width = std::max(width, 10);
    height = std::max(height, 10);
    // The encoder takes even sizes only.
    width += width % 2;
    // An odd size grows by one, so 333 becomes 334. A negative odd size would shrink instead, but
    // the clamp to at least 10 above rules that out.
    height += height % 2;
    return QSize(width, height);
}

QSize GetOutputFrameSize(const OutputSizeSettings &settings, int pictureWidth, int pictureHeight)
{
    // This overload uses the work area of the screen at point (0, 0).
    return GetOutputFrameSize(settings, pictureWidth, pictureHeight, Dialogs().workArea(QPoint(0, 0)).size());
}

const std::array<SizePreset, 4> &SizePresets()
{
    static const std::array<SizePreset, 4> presets = {SizePreset::Screen, SizePreset::WorkArea,
                                                      SizePreset::Default, SizePreset::CurrentPicture};
    return presets;
}

QString SizePresetCaption(SizePreset preset)
{
    switch (preset) {
    case SizePreset::Screen:
        return QStringLiteral("屏幕大小");
    case SizePreset::WorkArea:
        return QStringLiteral("屏幕工作区域大小");
    case SizePreset::Default:
        return QStringLiteral("默认大小");
    case SizePreset::CurrentPicture:
        return QStringLiteral("当前图像大小");
    }
    // This is reached only for a value outside the enum.
    return QString();
}

std::optional<QSize> SizePresetSize(SizePreset preset, const QSize &screen, const QSize &workArea,
                                    const std::optional<QSize> &selectedPicture)
{
    switch (preset) {
    case SizePreset::Screen:
        return screen;
    case SizePreset::WorkArea:
        return workArea;
    case SizePreset::Default:
        return QSize(320, 240);
    case SizePreset::CurrentPicture:
        // Empty when no picture is given, so callers leave the size unchanged.
        return selectedPicture;
    }
    return std::nullopt;
}
