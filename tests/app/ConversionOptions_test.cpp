/*
 * Tests the option texts built for conversions, the slot counts that come from durations and
 * delays, and the cache file names built from sound lists and picture facts.
 */
#include "app/CacheNames.h"
#include "app/ConversionOptions.h"

#include <gtest/gtest.h>

#include <functional>

TEST(ConversionOptions, OutputTextByExtensionAndSound)
{
    // The text expected for every extension not handled on its own; the frame size appears as -s.
    const QString plain = " -s 320x240 -qscale 4 ";
    // The 3gp text stays the same with or without sound, and its size is a quoted scale filter
    // instead of -s.
    const QString threeGp = "-ac 1 -ar 8000 -b:a 12.2k -vf \"scale=352:288\" -sn  -qscale 4 ";
    struct Case {
        const char *extension;
        bool withSound;
        QString expected;
    };
    // Extensions match without regard to case. Only mp4 names codecs, and an empty extension gets
    // the plain text.
    const Case cases[] = {
        {".mp4", true, " -c:v mpeg4  -c:a  mp2 " + plain},
        {".MP4", true, " -c:v mpeg4  -c:a  mp2 " + plain},
        {".Mp4", true, " -c:v mpeg4  -c:a  mp2 " + plain},
        // Without sound no audio codec is named; the video stays mpeg4.
        {".mp4", false, " -c:v mpeg4 " + plain},
        {".MP4", false, " -c:v mpeg4 " + plain},
        {".3gp", true, threeGp},
        {".3GP", false, threeGp},
        {".flv", true, plain},
        {".flv", false, plain},
        {".swf", true, plain},
        {".swf", false, plain},
        {".avi", true, plain},
        {".avi", false, plain},
        {".wav", true, plain},
        {".wav", false, plain},
        {".mp3", true, plain},
        {".mp3", false, plain},
        {"", false, plain},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OutputOptionText(c.extension, 320, 240, c.withSound), c.expected)
            << c.extension << " sound " << c.withSound;
}

// For 3gp, 128x96 is kept as it is, a width of 130 gives 176x144, and 1280x720 gives 1408x1152,
// never with -s.
TEST(ConversionOptions, ThreeGpSizeFollowsTheFrameWidth)
{
    EXPECT_TRUE(OutputOptionText(".3gp", 128, 96, false).contains("\"scale=128:96\""));
    EXPECT_TRUE(OutputOptionText(".3gp", 130, 96, false).contains("\"scale=176:144\""));
    EXPECT_TRUE(OutputOptionText(".3gp", 1280, 720, true).contains("\"scale=1408:1152\""));
    EXPECT_FALSE(OutputOptionText(".3gp", 1280, 720, true).contains(" -s "));
}

TEST(ConversionOptions, InputAndMergeTexts)
{
    // The frame input text always uses bgr24 canvas frames at 15 fps, with the given size.
    EXPECT_EQ(FrameInputOptionText(1280, 720), "-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15 -s 1280x720");
    // The seconds go after -t unchanged, with no conversion to hours or minutes.
    EXPECT_EQ(SoundInputOptionText(125), " -ss 0 -t 125");
    EXPECT_EQ(SoundInputOptionText(3600), " -ss 0 -t 3600");
    EXPECT_EQ(SoundInputOptionText(36000), " -ss 0 -t 36000");
    EXPECT_EQ(SoundMergeOptionText(), "-c:a libmp3lame -b:a 128k -ar 44100");
}

TEST(ConversionOptions, SlotCounts)
{
    struct Case {
        int64_t durationUs;
        int delayMs;
        int64_t shown;
    };
    const Case cases[] = {
        {125'900'000, 2000, 62},  // 125 whole seconds: 62.5 goes to the even 62
        {125'900'000, 500, 250},
        {127'000'000, 2000, 64},  // 63.5 goes to 64
        {62'000'000, 2000, 31},
        {61'999'999, 2000, 30},   // 61 s: 30.5 goes to 30
        {999'999, 2000, 0},
        {0, 2000, 0},
        {10'000'000, 3000, 3},    // 3.33
        {11'000'000, 3000, 4},    // 3.67
        {36'000'000'000, 1, 36'000'000}, // ten hours at 1 ms: no 32-bit overflow
    };
    // Every case also checks that used is exactly one more than shown.
    for (const Case &c : cases) {
        const SlotCount count = SoundSlotCount(c.durationUs, c.delayMs);
        EXPECT_EQ(count.shown, c.shown) << c.durationUs << " / " << c.delayMs;
        EXPECT_EQ(count.used, c.shown + 1) << c.durationUs << " / " << c.delayMs;
    }
    // Picture slots follow the same one-extra rule.
    EXPECT_EQ(PictureSlotCount(3).shown, 3);
    EXPECT_EQ(PictureSlotCount(3).used, 4);
}

TEST(CacheNames, SoundCacheIsKeyedOnTheListTextWithCrLf)
{
    const QStringList sounds{"/music/a.mp3", "/music/b.wav"};
    // Each name is followed by CRLF, including the last; an empty list gives empty text.
    EXPECT_EQ(SoundListText(sounds), "/music/a.mp3\r\n/music/b.wav\r\n");
    EXPECT_EQ(SoundListText({}), "");
    EXPECT_EQ(Md5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // A sound cache name is the temp folder, then mp3/, then the hash of the list text, then .mp3.
    EXPECT_EQ(SoundCacheName("/w/temp/", sounds), "/w/temp/mp3/" + Md5Text(SoundListText(sounds)) + ".mp3");
    // Order matters: another order is another soundtrack.
    EXPECT_NE(SoundCacheName("/w/temp/", sounds), SoundCacheName("/w/temp/", {sounds[1], sounds[0]}));
    // The list text is hashed as UTF-8.
    EXPECT_EQ(Md5Text(QStringLiteral("歌")), "f45782691b09bf13cde255a98d32e010");
    // The extension is replaced by .lrc, or .lrc is appended when the file name has none; a dot in
    // a folder name does not count.
    EXPECT_EQ(MergedLyricsName("/w/temp/mp3/0123.mp3"), "/w/temp/mp3/0123.lrc");
    EXPECT_EQ(MergedLyricsName("/w/te.mp/mp3/x"), "/w/te.mp/mp3/x.lrc");
}

TEST(CacheNames, AClipIsNamedByEverythingItsPixelsDependOn)
{
    TClipSource source;
    source.picture = "/trip/IMG_0001.jpg";
    source.pictureSum = "0123456789abcdef";
    source.frameSize = QSize(640, 480);
    source.frames = 10;
    source.held = 5;
    const QString name = ClipCacheName("/w/temp/", source);
    // Parts of the name: the hashed picture path, the picture sum, WxH, frames and held, joined by
    // dashes, in images/.
    EXPECT_EQ(name, "/w/temp/images/" + Md5Text("/trip/IMG_0001.jpg") + "-0123456789abcdef-640x480-10-5.gif");
    EXPECT_EQ(ClipCacheFolder("/w/temp/"), "/w/temp/images/");

    // Each fact on its own names another clip.
    const std::function<void(TClipSource &)> changes[] = {
        [](TClipSource &s) { s.picture = "/party/IMG_0001.jpg"; }, // same file name, other folder
        [](TClipSource &s) { s.picture = "/trip/IMG_0001.png"; },
        [](TClipSource &s) { s.pictureSum = "0123456789abcdee"; },
        [](TClipSource &s) { s.frameSize = QSize(480, 640); },
        [](TClipSource &s) { s.frameSize = QSize(640, 481); },
        [](TClipSource &s) { s.frames = 11; },
        [](TClipSource &s) { s.held = 4; },
    };
    QStringList names{name};
    for (const auto &change : changes) {
        TClipSource other = source;
        change(other);
        names << ClipCacheName("/w/temp/", other);
    }
    // The count after removing duplicates proves that every single change gave a name distinct
    // from all the others.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), int(std::size(changes)) + 1);
}
