#include "common/FontText.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

QFont songTi9pt()
{
    QFont font;
    font.setFamily(QStringLiteral("宋体"));
    font.setPointSize(9);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

// A font and colour that no test text describes, to see what a text changes.
QFont designFont()
{
    QFont font;
    font.setFamily("Design");
    font.setPixelSize(33);
    font.setItalic(true);
    return font;
}

} // namespace

TEST(FontText, NinePointSongTiMatchesTheKnownText)
{
    // The face name is UTF-8: "宋体" takes six bytes.
    const QString expected = QStringLiteral("00000000FFFFFFF40009006008600006宋体");
    EXPECT_EQ(FontToText(songTi9pt(), Qt::black), expected);

    QFont font = designFont();
    QColor color = Qt::green;
    ASSERT_TRUE(TextToFont(expected, font, color));
    EXPECT_EQ(font.family(), QStringLiteral("宋体"));
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.bold());
    EXPECT_EQ(color, QColor(Qt::black));
    EXPECT_EQ(FontToText(font, color), expected);
}

TEST(FontText, StylesColourPitchAndPixelSizesRoundTrip)
{
    struct Case { int pixels; bool bold, italic, underline, strike, fixed; QColor color; };
    const Case cases[] = {
        {20, true, true, true, true, true, QColor(255, 0, 0)},
        {14, false, true, false, true, false, QColor(1, 2, 3)},
        {13, true, false, true, false, false, QColor(0, 0, 255)},
        {200, false, false, false, false, true, QColor(255, 255, 255)},
    };
    for (const Case &c : cases) {
        QFont font;
        font.setFamily("Noto Sans CJK SC");
        font.setPixelSize(c.pixels);
        font.setBold(c.bold);
        font.setItalic(c.italic);
        font.setUnderline(c.underline);
        font.setStrikeOut(c.strike);
        font.setFixedPitch(c.fixed);
        const QString text = FontToText(font, c.color);

        QFont restored = designFont();
        QColor color;
        ASSERT_TRUE(TextToFont(text, restored, color)) << text.toStdString();
        EXPECT_EQ(restored.pixelSize(), c.pixels) << text.toStdString();
        EXPECT_EQ(restored.bold(), c.bold);
        EXPECT_EQ(restored.italic(), c.italic);
        EXPECT_EQ(restored.underline(), c.underline);
        EXPECT_EQ(restored.strikeOut(), c.strike);
        EXPECT_EQ(restored.fixedPitch(), c.fixed);
        EXPECT_EQ(restored.family(), "Noto Sans CJK SC");
        EXPECT_EQ(color, c.color);
        EXPECT_EQ(FontToText(restored, color), text);
    }
}

TEST(FontText, FieldLayout)
{
    QFont font;
    font.setFamily("Arial");
    font.setPixelSize(20);
    font.setBold(true);
    font.setUnderline(true);
    font.setFixedPitch(true);
    // Red is the low byte; 20 px is 15 pt at 96 pixels per inch.
    EXPECT_EQ(FontToText(font, QColor(255, 0, 0x10)),
              "001000FF" "FFFFFFEC" "000F" "0060" "2" "86" "5" "0005" "Arial");
}

TEST(FontText, BadTextsChangeNothing)
{
    const QString good = "00000000FFFFFFF40009006008600005Arial";
    const QString cases[] = {
        "00000000FFFFFFF40009006008600005",  // 32 characters: no name
        "0000000",                           // short
        "G0000000FFFFFFF40009006008600005Arial", // colour
        "00000000FFFFFFG40009006008600005Arial", // height
        "00000000FFFFFFF4000 006008600005Arial", // size
        "00000000FFFFFFF4000900-008600005Arial", // pixels per inch
        "00000000FFFFFFF400090060x8600005Arial", // pitch
        "00000000FFFFFFF4000900600Z600005Arial", // charset
        "00000000FFFFFFF400090060086G0005Arial", // style
        "00000000FFFFFFF4000900600860000ZArial", // name length
        "0000000000000000000000600860000" "5Arial", // no height and no size
    };
    ASSERT_TRUE([&] { QFont f; QColor c; return TextToFont(good, f, c); }());
    for (const QString &text : cases) {
        QFont font = designFont();
        QColor color = Qt::green;
        EXPECT_FALSE(TextToFont(text, font, color)) << text.toStdString();
        EXPECT_EQ(font, designFont()) << text.toStdString();
        EXPECT_EQ(color, QColor(Qt::green)) << text.toStdString();
    }
}

TEST(FontText, SizeFieldGivesThePixelsWhenTheHeightIsNotNegativeAndNameIsCutToItsLength)
{
    QFont font = designFont();
    QColor color;
    // Height 0, 9 pt: 12 px; the name length (3) cuts "Arial".
    ASSERT_TRUE(TextToFont("00000000000000000009006008600003Arial", font, color));
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(font.family(), "Ari");
    // A name length beyond the text takes what is there.
    ASSERT_TRUE(TextToFont("00000000FFFFFFF40009006008600009Arial", font, color));
    EXPECT_EQ(font.family(), "Arial");
}

TEST(FontText, SystemColourBecomesThePaletteTextColour)
{
    QFont font;
    QColor color = Qt::green;
    ASSERT_TRUE(TextToFont("FF000008FFFFFFF40009006008600005Arial", font, color));
    EXPECT_EQ(color, QGuiApplication::palette().color(QPalette::WindowText));
}

// The font dialog offers up to 512 points, 683 pixels at 96 pixels per inch;
// a larger size in the settings file is refused like any other bad field.
TEST(FontText, SizesBeyondWhatTheFontDialogOffersChangeNothing)
{
    const struct {
        const char *text;
        int pixels; // 0: refused
    } cases[] = {
        {"00000000FFFFFD55000900600860000" "5Arial", 683},  // height -683
        {"00000000FFFFFD54000900600860000" "5Arial", 0},    // height -684
        {"00000000FFFF8001000900600860000" "5Arial", 0},    // height -32767
        {"00000000000000000200006008600005Arial", 683},     // 512 points
        {"00000000000000000201006008600005Arial", 0},       // 513 points
        {"00000000000000007FFF006008600005Arial", 0},       // 32767 points
    };
    for (const auto &c : cases) {
        QFont font = designFont();
        QColor color = Qt::green;
        EXPECT_EQ(TextToFont(QString::fromLatin1(c.text), font, color), c.pixels > 0) << c.text;
        EXPECT_EQ(font.pixelSize(), c.pixels > 0 ? c.pixels : designFont().pixelSize()) << c.text;
    }
}
