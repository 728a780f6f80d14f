/*
 * Checks GetOutputFrameSize against a table of size choices, fit-to-screen flags, picture sizes
 * and given sizes on a 1920 × 1040 work area. It also checks that, when no area is passed, the
 * function takes the work area from the scripted dialog service. Finally it checks the order of
 * SizeChoices and the caption and size of each SizePreset.
 */
#include "app/OutputFrameSize.h"

#include "support/ScriptedDialogs.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(GetOutputFrameSize, Cases)
{
    const QSize area(1920, 1040);
    struct Case {
        const char *choice;
        bool fit;
        QSize picture;
        QSize expected;
        QSize given = {320, 240}; // e_w × e_h
    };
    // Each side is rounded, raised to even and kept at 10 or more. With fit on, the result is then
    // shrunk by the smaller of 1920/width and 1040/height, and it is left alone when it already
    // fits. For example, 3840 × 2160 takes 1040/2160 ≈ 0.481 rather than 1920/3840 = 0.5, and
    // "1/2" of 8000 × 2000 gives 4000 × 1000, which is then scaled by 0.48.
    const Case cases[] = {
        {"原尺寸", false, {1001, 751}, {1002, 752}},         // odd sides evened
        {"1/5", false, {640, 480}, {128, 96}},
        {"1/3", false, {640, 480}, {214, 160}},              // 213.33 -> 213 -> 214
        {"2/3", false, {640, 480}, {428, 320}},              // 426.67 -> 427 -> 428
        {"1/2", false, {641, 481}, {320, 240}},              // 320.5, 240.5: halves to even
        {"1/4", false, {30, 20}, {10, 10}},                  // 7.5 -> 8 and 5: at least 10
        {"指定大小", false, {640, 480}, {10, 10}, {5, 5}},
        {"指定大小", false, {640, 480}, {12, 8000}, {11, 7999}},
        {"指定大小", true, {640, 480}, {800, 600}, {800, 600}}, // fits the work area: unchanged
        {"原尺寸", true, {1920, 1040}, {1920, 1040}},
        {"原尺寸", true, {3840, 2160}, {1850, 1040}},         // × 1040/2160: 1848.9 -> 1849 -> 1850
        {"原尺寸", true, {4000, 1000}, {1920, 480}},          // × 0.48
        {"指定大小", true, {1, 1}, {1920, 960}, {9999, 5000}}, // × 1920/9999: 960.1 -> 960
        {"1/2", true, {8000, 2000}, {1920, 480}},            // the ratio first, then the work area
    };
    for (const Case &c : cases) {
        OutputSizeSettings settings;
        settings.sizeChoice = QString::fromUtf8(c.choice);
        settings.fitToScreen = c.fit;
        settings.width = c.given.width();
        settings.height = c.given.height();
        EXPECT_EQ(GetOutputFrameSize(settings, c.picture.width(), c.picture.height(), area), c.expected)
            << c.choice << (c.fit ? " fit " : " ") << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(GetOutputFrameSize, UsesTheDialogServiceWorkArea)
{
    TestDialogs().area = QRect(0, 0, 800, 600);
    OutputSizeSettings settings; // "原尺寸", fitted to the screen
    // 1600 × 1000 in 800 × 600: 800/1600 = 0.5 is below 600/1000 = 0.6, so both sides halve.
    EXPECT_EQ(GetOutputFrameSize(settings, 1600, 1000), QSize(800, 500));
}

TEST(GetOutputFrameSize, ChoicesAreTheSizeMenuInOrder)
{
    const QStringList expected = {QStringLiteral("原尺寸"), QStringLiteral("2/3"), QStringLiteral("1/2"),
                                  QStringLiteral("1/3"),    QStringLiteral("1/4"), QStringLiteral("1/5"),
                                  QStringLiteral("指定大小")};
    EXPECT_EQ(QStringList(SizeChoices().begin(), SizeChoices().end()), expected);
}

TEST(SizePresets, CaptionsAndSizes)
{
    const QSize screen(1920, 1080), area(1920, 1040);
    struct Case {
        SizePreset preset;
        const char *caption;
        std::optional<QSize> size;
    };
    const Case cases[] = {
        {SizePreset::Screen, "屏幕大小", screen},
        {SizePreset::WorkArea, "屏幕工作区域大小", area},
        {SizePreset::Default, "默认大小", QSize(320, 240)},
        {SizePreset::CurrentPicture, "当前图像大小", QSize(1024, 768)},
    };
    // The preset list must hold exactly these four entries in this order, so adding a preset fails
    // here until the table gains a row.
    ASSERT_EQ(SizePresets().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(SizePresets()[i], cases[i].preset);
        EXPECT_EQ(SizePresetCaption(cases[i].preset), QString::fromUtf8(cases[i].caption));
        // Screen and WorkArea give back the sizes passed in, Default is fixed at 320 × 240, and
        // CurrentPicture returns the picture size it is given.
        EXPECT_EQ(SizePresetSize(cases[i].preset, screen, area, QSize(1024, 768)), cases[i].size);
    }
    // No picture selected: the picture preset gives nothing.
    EXPECT_EQ(SizePresetSize(SizePreset::CurrentPicture, screen, area, std::nullopt), std::nullopt);
}

} // namespace
