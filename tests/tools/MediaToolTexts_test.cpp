// The texts the media tools hand to the encoder and show, where they must read
// word for word as they do (every space counts). What the encoder makes of
// them (codecs, sizes, rates, the sound list's summary on the window) is
// checked end to end in tests/mediatools.
#include "tools/MediaToolTexts.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

TEST(MediaToolTexts, MergeOptionTexts)
{
    struct Case {
        TMergeKind kind;
        const char *output;
        const char *text;
    };
    const Case cases[] = {
        {TMergeKind::Audio, "/m/all.mp3", "-c:a libmp3lame  -b:a 128k -ar 44100"},
        {TMergeKind::Audio, "/m/ALL.MP3", "-c:a libmp3lame  -b:a 128k -ar 44100"},
        {TMergeKind::Audio, "/m/all.wav", " -b:a 128k -ar 44100"},
        {TMergeKind::Video, "/m/all.mp4", "-c:a libmp3lame  -b:a 128k -ar 44100 -c:v mpeg4  -b:v 320k -qscale 4 "},
        {TMergeKind::VideoWithoutSound, "/m/all.mp4",
         "-c:a libmp3lame -an  -b:a 128k -ar 44100 -c:v mpeg4  -b:v 320k -qscale 4 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MergeOptionText(c.kind, QString::fromUtf8(c.output)), QString::fromUtf8(c.text)) << c.output;
}

TEST(MediaToolTexts, VideoToGifOptionTexts)
{
    EXPECT_EQ(VideoToGifInputOptionText(5, 15), " -ss 5 -t 10");
    struct Case {
        double rate;
        const char *text;
    };
    for (const Case &c : {Case{10, " -r 10 -f rawrgb -c:v rawvideo -pix_fmt bgr24"},
                          Case{25, " -r 25 -f rawrgb -c:v rawvideo -pix_fmt bgr24"},
                          Case{29.97, " -r 29.97 -f rawrgb -c:v rawvideo -pix_fmt bgr24"}})
        EXPECT_EQ(VideoToGifOutputOptionText(c.rate), QString::fromLatin1(c.text)) << c.rate;
}

// The video's size and codec (an odd screen made even) are the end-to-end
// tests' to check; the input keeps the screen's own size.
TEST(MediaToolTexts, GifToVideoInputKeepsTheScreenSize)
{
    EXPECT_EQ(GifToVideoInputOptionText(101, 75), "-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15 -s 101x75");
}

TEST(MediaToolTexts, PicturesForSoundCountWholeSecondsToTheNearestEven)
{
    struct Case {
        int64_t us;
        int delay;
        int64_t pictures;
    };
    const Case cases[] = {
        {2'900'000, 500, 4},  // whole seconds first: 2 s
        {5'000'000, 2000, 2}, // 2.5 to the even neighbour
        {7'000'000, 2000, 4}, // 3.5 to the even neighbour
        {7'000'000, 3000, 2}, // 2.33
        {0, 2000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PicturesForSound(c.us, c.delay), c.pictures) << c.us << " " << c.delay;
}

TEST(MediaToolTexts, SoundListInfoText)
{
    TMultiMediaInfo sound;
    sound.Duration = 61'230'000;
    sound.HasAudio = true;
    EXPECT_EQ(SoundListInfoText(3, 125'500'000, 2000, 1, sound),
              "共3个音频文件,总时长02:05.50,共需要62个图片,当前第2个,播放时长01:01.23");
    TMultiMediaInfo video = sound;
    video.HasVideo = true;
    video.Width = 640;
    video.Height = 360;
    EXPECT_EQ(SoundListInfoText(1, 61'230'000, 1000, 0, video),
              "共1个音频文件,总时长01:01.23,共需要61个图片,当前第1个,播放时长01:01.23 视频宽高:640X360");
}
