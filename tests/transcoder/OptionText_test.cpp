// Option texts: splitting, the options the program writes, and readable
// failures for anything else.

#include "platform/transcoder/OptionText.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

TEST(OptionText, SplitsOnRunsOfBlanksAndRemovesQuotes)
{
    // Leading, trailing and repeated blanks give no empty words.
    EXPECT_EQ(SplitOptionText(" -c:v mpeg4  -c:a  mp2  -s 1280x720 -qscale 4 "),
              (QStringList{"-c:v", "mpeg4", "-c:a", "mp2", "-s", "1280x720", "-qscale", "4"}));
    // The quotes are removed and the quoted text stays one word.
    EXPECT_EQ(SplitOptionText("-vf \"scale=176:144\" -sn"), (QStringList{"-vf", "scale=176:144", "-sn"}));
    // The blank inside quotes does not split, and the quoted part joins the text right after it:
    // "a b"c gives the single word a bc.
    EXPECT_EQ(SplitOptionText("-vf \"a b\"c"), (QStringList{"-vf", "a bc"}));
    // An empty quoted pair gives an empty word, not no word at all.
    EXPECT_EQ(SplitOptionText("-metadata \"\""), (QStringList{"-metadata", ""}));
    // A text of blanks only gives an empty list.
    EXPECT_TRUE(SplitOptionText("   ").isEmpty());
}

TEST(OptionText, ParsesTheFrameInputText)
{
    // -re sets realtime without taking a value, and -r 15 becomes the rate 15/1.
    const InputOptionSet o = ParseInputOptions("-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15 -s 1280x720");
    EXPECT_EQ(o.format, "frameinput");
    EXPECT_TRUE(o.realtime);
    EXPECT_EQ(o.inputType, "canvas");
    EXPECT_EQ(o.pixelFormat, "bgr24");
    EXPECT_EQ(o.rateNum, 15);
    EXPECT_EQ(o.rateDen, 1);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
}

TEST(OptionText, ParsesSeekAndLimitInMicroseconds)
{
    // Seconds become microseconds: 3600 s is 3600000000 us, which needs 64 bits.
    const InputOptionSet o = ParseInputOptions(" -ss 0 -t 3600");
    EXPECT_EQ(o.startUs, 0);
    EXPECT_EQ(o.durationUs, 3600000000LL);
    // Clock form: 1 minute and 2.5 seconds is 62.5 s, so 62500000 us.
    EXPECT_EQ(ParseInputOptions("-ss 00:01:02.5").startUs, 62500000);
    // -1 marks that no -ss was given.
    EXPECT_EQ(ParseInputOptions("").startUs, -1);
}

TEST(OptionText, ParsesTheOutputTexts)
{
    // Both -c:a and -an are kept; the parser does not settle the conflict between them.
    const OutputOptionSet merge = ParseOutputOptions(
        "-c:a libmp3lame -an  -b:a 128k -ar 44100 -c:v mpeg4  -b:v 320k -qscale 4 ");
    EXPECT_EQ(merge.audioCodec, "libmp3lame");
    EXPECT_TRUE(merge.noAudio);
    EXPECT_EQ(merge.audioBitRate, 128000);
    EXPECT_EQ(merge.sampleRate, 44100);
    EXPECT_EQ(merge.videoCodec, "mpeg4");
    EXPECT_EQ(merge.videoBitRate, 320000);
    EXPECT_EQ(merge.qscale, 4);

    // A fraction with a k suffix: 12.2k becomes 12200.
    const OutputOptionSet gp = ParseOutputOptions("-ac 1 -ar 8000 -b:a 12.2k -vf \"scale=176:144\" -sn  -qscale 4 ");
    EXPECT_EQ(gp.channels, 1);
    EXPECT_EQ(gp.audioBitRate, 12200);
    EXPECT_EQ(gp.videoFilter, "scale=176:144");
    EXPECT_TRUE(gp.noSubtitles);

    // A decimal rate is kept as a fraction: 29.97 becomes 2997/100.
    const OutputOptionSet raw = ParseOutputOptions(" -r 29.97 -f rawrgb -c:v rawvideo -pix_fmt bgr24");
    EXPECT_EQ(raw.format, "rawrgb");
    EXPECT_EQ(raw.rateNum, 2997);
    EXPECT_EQ(raw.rateDen, 100);
    EXPECT_EQ(raw.pixelFormat, "bgr24");
}

// Suffix k and K mean 1000 and Ki means 1024 (64Ki is 65536); exponents work too. Counts accept a
// fraction only when it is whole (22.05k is 22050), and options that are not given stay 0.
TEST(OptionText, NumbersTakeTheCommandLinesUnitSuffixes)
{
    const struct {
        const char *text;
        int sampleRate;
        int channels;
        int64_t audioBitRate;
    } cases[] = {
        {"-ar 8k", 8000, 0, 0},
        {"-ar 22.05k -ac 2", 22050, 2, 0},
        {"-ac 1.0", 0, 1, 0},
        {"-b:a 12.2k", 0, 0, 12200},
        {"-b:a 128K", 0, 0, 128000},
        {"-b:a 64Ki", 0, 0, 65536},
        {"-b:a 1.5e5", 0, 0, 150000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            const OutputOptionSet o = ParseOutputOptions(c.text);
            EXPECT_EQ(o.sampleRate, c.sampleRate);
            EXPECT_EQ(o.channels, c.channels);
            EXPECT_EQ(o.audioBitRate, c.audioBitRate);
        } catch (const QxError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST(OptionText, RejectsUnknownAndMalformedOptions)
{
    // Each case names the parser to use (output or input) and a word that the error message must
    // contain; an unclosed quote must mention the word quote.
    const struct {
        const char *text;
        bool output;
        const char *mentions;
    } cases[] = {
        {"-foo 1", true, "-foo"},
        {"-s", true, "-s"},
        {"-s 12xq", true, "12xq"},
        {"-s 100000x100000", false, "100000x100000"},
        {"-r 0", true, "-r"},
        {"-b:a lots", true, "lots"},
        {"-ar -5", true, "-ar"},
        {"-ar 44100.5", true, "44100.5"},
        {"-ac 2x", true, "2x"},
        {"-b:a 128q", true, "128q"},
        {"-qscale x", true, "-qscale"},
        {"-pix_fmt nosuchformat", false, "nosuchformat"},
        {"-ss never", false, "never"},
        {"-c:v mpeg4 stray", true, "stray"},
        {"-vf \"scale=1:1", true, "quote"},
        {"-an", false, "-an"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.output ? (void)ParseOutputOptions(c.text) : (void)ParseInputOptions(c.text);
            // Reaching this line means the text was parsed without an error.
            ADD_FAILURE() << "accepted";
        } catch (const QxError &e) {
            EXPECT_TRUE(e.message().contains(c.mentions)) << e.message().toStdString();
        }
    }
}
