/*
 * Checks ShortErrorText, which keeps the lines of an error text up to and including the first line
 * that names the error. It trims and drops empty lines and joins the kept lines with CRLF. When no
 * line names the error, it keeps the first four lines.
 */
#include "common/ShortErrorText.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

TEST(ShortErrorText, KeepsTheLinesUpToTheOneThatNamesTheError)
{
    // A 4400-character list, 22 characters repeated 200 times, makes the whitelist line far too
    // long to show whole.
    const QString demuxers = QStringLiteral("aa,aac,aax,ac3,ace,acm").repeated(200);
    struct Case {
        const char *name;
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"probe of a playlist",
         "文件打开失败!\r\n/m/list.mp3\r\nCannot open \"/m/list.mp3\": Invalid argument\n"
         "[hls @ 0x55b1] Format not on whitelist '" + demuxers + "'",
         "文件打开失败!\r\n/m/list.mp3\r\nCannot open \"/m/list.mp3\": Invalid argument"},
        {"the path after the reason stays",
         "文件不是合法的图像文件!Unsupported image format\r\n/p/3.png", "文件不是合法的图像文件!Unsupported image format\r\n/p/3.png"},
        {"log lines only", "[mp4 @ 0x1] note\n[mp4 @ 0x1] Could not find tag for codec\n[mp4 @ 0x1] more",
         "[mp4 @ 0x1] note\r\n[mp4 @ 0x1] Could not find tag for codec"},
        {"one line", "Cannot write the header: Invalid argument", "Cannot write the header: Invalid argument"},
        {"log lines after the reason",
         "Cannot open the encoder: Invalid argument\n[mpeg4 @ 0x1] timebase 1/100000 not supported\n[x] more",
         "Cannot open the encoder: Invalid argument"},
        {"no line names it: the first four",
         "a\nb\n\n  c  \nd\ne", "a\r\nb\r\nc\r\nd"},
        {"a long first reason is cut",
         "[hls @ 0x1] Format not on whitelist '" + demuxers + "'\n[hls @ 0x1] next",
         "[hls @ 0x1] Format not on whitelist '" + demuxers.left(200 - 37) + "…"},
        {"empty", "", ""},
    };
    // A kept line longer than 200 characters keeps its first 200 and gains an ellipsis. Here that
    // is the 37-character prefix plus 163 characters of the list.
    for (const Case &c : cases)
        EXPECT_EQ(ShortErrorText(c.text), c.shown) << c.name;
}
