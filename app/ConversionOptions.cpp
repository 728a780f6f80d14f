/*
 * Assembles the encoder's option texts by plain concatenation and works out slot counts. The
 * output options depend on the lower-cased extension: ".3gp" gets mono low-rate audio and a scale
 * filter from Get3gpFrameSize, ".mp4" gets the mpeg4 video codec, and every other extension gets
 * only size and quality. Sound slots are the whole seconds divided by the delay, rounded half to
 * even.
 */
#include "app/ConversionOptions.h"

#include "common/TextUtils.h"
#include "platform/Text.h"

QString FrameInputOptionText(int width, int height)
{
    return QStringLiteral("-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15 -s ") + QString::number(width) +
           QStringLiteral("x") + QString::number(height);
}

QString SoundInputOptionText(int64_t seconds)
{
    // The cut always starts at second 0; only its length varies.
    return QStringLiteral(" -ss ") + QStringLiteral("0") + QStringLiteral(" -t ") + QString::number(seconds);
}

QString OutputOptionText(const QString &extension, int width, int height, bool withSound)
{
    // Lower-casing lets ".MP4" and ".mp4" take the same branch.
    const QString ext = AsciiLower(extension);
    if (ext == QStringLiteral(".3gp"))
        return QStringLiteral("-ac 1 -ar 8000 -b:a 12.2k -vf ") + QChar('"') + QStringLiteral("scale=") +
               Get3gpFrameSize(width) + QChar('"') + QStringLiteral(" -sn  -qscale 4 ");
    const QString plain =
        QStringLiteral(" -s ") + QString::number(width) + QStringLiteral("x") + QString::number(height) +
        QStringLiteral(" -qscale 4 ");
    if (ext == QStringLiteral(".mp4")) {
        // mpeg4 also without sound: the container's default video encoder
        // here is H.264, which takes bgr24 frames as 4:4:4 that few players show.
        return withSound ? QStringLiteral(" -c:v mpeg4  -c:a  mp2 ") + plain : QStringLiteral(" -c:v mpeg4 ") + plain;
    }
    return plain;
}

QString SoundMergeOptionText()
{
    return QStringLiteral("-c:a libmp3lame") + QStringLiteral(" -b:a 128k -ar 44100");
}

SlotCount SoundSlotCount(int64_t durationMicroseconds, int delayMs)
{
    // Integer division drops the fraction: 90.9 s counts as 90 s, giving 90000 ms.
    const int64_t seconds = durationMicroseconds / 1000000;
    const int64_t total = seconds * 1000;
    // A delay of 0 or less counts as 1 ms, which keeps the division below defined.
    const int64_t delay = delayMs > 0 ? delayMs : 1;
    int64_t count = total / delay;
    const int64_t twiceRest = 2 * (total % delay);
    // A tie rounds to even: 10000 ms at 4000 ms gives 2 and a rest of 2000, whose double equals
    // the delay with count even, so 2.5 stays 2; 14000 ms gives 3.5, which becomes 4.
    if (twiceRest > delay || (twiceRest == delay && count % 2 != 0))
        ++count;
    return {count, count + 1};
}

SlotCount PictureSlotCount(int pictureCount)
{
    // The count is widened before adding 1, so INT_MAX pictures do not overflow.
    return {pictureCount, int64_t(pictureCount) + 1};
}
