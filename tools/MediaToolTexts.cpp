/*
 * Builds the option strings passed to the encoder for merging, video to GIF and GIF to video, plus
 * the sound page's summary text. Each function only joins fixed option fragments with numbers from
 * its arguments and does not check those numbers.
 */
#include "tools/MediaToolTexts.h"

#include "common/NumberText.h"
#include "common/Paths.h"
#include "compose/LrcTime.h"

namespace {

int even(int size)
{
    // Rounds an odd size up to the next even one, so 301 becomes 302; only the output size goes
    // through this, while the input keeps the GIF's own size.
    return size % 2 != 0 ? size + 1 : size;
}

} // namespace

QString MergeOptionText(TMergeKind kind, const QString &outputPath)
{
    const QString sound = QStringLiteral(" -b:a 128k -ar 44100");
    const QString video = QStringLiteral(" -c:v mpeg4  -b:v 320k") + QStringLiteral(" -qscale 4 ");
    // Every kind carries the sound fragment; both video kinds add the same mpeg4 fragment, and the
    // silent one also passes -an to drop the sound.
    switch (kind) {
    case TMergeKind::Audio:
        return (GetPathFileExt(outputPath) == QStringLiteral(".mp3") ? QStringLiteral("-c:a libmp3lame ") : QString()) +
               sound;
    case TMergeKind::Video:
        return QStringLiteral("-c:a libmp3lame ") + sound + video;
    case TMergeKind::VideoWithoutSound:
        return QStringLiteral("-c:a libmp3lame -an ") + sound + video;
    }
    return {};
}

int64_t PicturesForSound(int64_t totalMicroseconds, int delayMs)
{
    // Fractional seconds are dropped first: 7,500,000 µs gives 7000 ms, and with a delay of 2000
    // the count is 3 with a rest of 1000.
    const int64_t total = (totalMicroseconds / 1000000) * 1000;
    // A zero or negative delay counts as 1 ms, so the division never divides by zero.
    const int64_t delay = delayMs > 0 ? delayMs : 1;
    int64_t count = total / delay;
    const int64_t twiceRest = 2 * (total % delay);
    // The rest is doubled to compare it with the delay. In the example 2000 equals 2000 and 3 is
    // odd, so the tie goes up to the even 4.
    if (twiceRest > delay || (twiceRest == delay && count % 2 != 0))
        ++count;
    return count;
}

QString SoundListInfoText(int fileCount, int64_t totalMicroseconds, int delayMs, int selectedIndex,
                          const TMultiMediaInfo &selected)
{
    QString text = QStringLiteral("共") + QString::number(fileCount) + QStringLiteral("个音频文件,总时长") +
                   FormatClockCs(totalMicroseconds / 1000) + QStringLiteral(",共需要") +
                   QString::number(PicturesForSound(totalMicroseconds, delayMs)) + QStringLiteral("个图片,当前第") +
                   QString::number(selectedIndex + 1) + QStringLiteral("个,播放时长") +
                   FormatClockCs(selected.Duration / 1000);
    if (selected.HasVideo)
        text += QStringLiteral(" 视频宽高:") + QString::number(selected.Width) + QStringLiteral("X") +
                QString::number(selected.Height);
    return text;
}

QString VideoToGifInputOptionText(int64_t startSeconds, int64_t endSeconds)
{
    // The second option is a length, not an end time: start 5 and end 12 give " -ss 5 -t 7".
    return QStringLiteral(" -ss ") + QString::number(startSeconds) + QStringLiteral(" -t ") +
           QString::number(endSeconds - startSeconds);
}

QString VideoToGifOutputOptionText(double framesPerSecond)
{
    return QStringLiteral(" -r ") + FloatToText(framesPerSecond) + QStringLiteral(" -f rawrgb") +
           QStringLiteral(" -c:v rawvideo") + QStringLiteral(" -pix_fmt bgr24");
}

QString GifToVideoInputOptionText(int width, int height)
{
    // The GIF frames go in at a fixed 15 a second, whatever delays the GIF holds.
    return QStringLiteral("-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15 -s ") + QString::number(width) +
           QStringLiteral("x") + QString::number(height);
}

QString GifToVideoOutputOptionText(int width, int height)
{
    // mpeg4 as for the slideshow's mp4: the container's default video encoder
    // here is H.264, which takes bgr24 frames as 4:4:4 that few players show.
    return QStringLiteral(" -c:v mpeg4 -s ") + QString::number(even(width)) + QStringLiteral("x") + QString::number(even(height)) +
           QStringLiteral(" -qscale 4 ");
}
