// Renders every built style at 25, 50 and 75 % into one contact sheet in the
// build folder ("transition_contact_sheet.png") for a person to look at, and
// keeps the frames reproducible: each frame's checksum must match the golden
// list in data/TransitionChecksums.inc. After a deliberate change, run this
// test with QX_UPDATE_GOLDEN set to that file's path to rewrite the list, and
// look at the sheet.
#include "effects/EffectTable.h"
#include "StyleLists.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

namespace {

// Every golden checksum was taken at this frame size, so changing it invalidates the whole list.
constexpr int kW = 160;
constexpr int kH = 100;
constexpr int kPercents[] = {25, 50, 75};

// Old picture: a blue-green gradient with a grid; new picture: warm rings.
TWorkBitmap OldPicture()
{
    // The picture is drawn through TWorkBitmap's Pixels image.
    TWorkBitmap b(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Grid lines fall every 20 pixels; elsewhere green grows with y up to 159 and blue
            // with x / 2 up to 199, both within range.
            const bool grid = x % 20 == 0 || y % 20 == 0;
            b.Pixels.setPixel(x, y, grid ? qRgb(230, 230, 230) : qRgb(20, 60 + y, 120 + x / 2));
        }
    return b;
}

TWorkBitmap NewPicture()
{
    TWorkBitmap b(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Squared distance from the point (kW / 3, kH / 2); dividing the distance by 8 gives a
            // ring index whose parity alternates the two colours every 8 pixels.
            const int d2 = (x - kW / 3) * (x - kW / 3) + (y - kH / 2) * (y - kH / 2);
            const int ring = int(std::sqrt(double(d2))) / 8;
            b.Pixels.setPixel(x, y, ring % 2 ? qRgb(240, 160, 40) : qRgb(150, 20 + x, 60));
        }
    return b;
}

QImage Frame(int style, int percent)
{
    TWorkBitmap display = OldPicture();
    TWorkBitmap image = NewPicture();
    // A fixed key and a fixed seed make the styles that draw on these values produce the same
    // frame on every run.
    image.ShowKey = display.ShowKey = 2024;
    display.Random.setSeed(99);
    int x = 0, y = 0;
    // ProgressExtents fills x and y for the percent, and the effect then draws the new picture
    // over the old one in display.
    ProgressExtents(kW, kH, percent, x, y);
    EffectProc(style)(display, image, kW, kH, x, y, percent);
    return display.Pixels;
}

QString Checksum(const QImage &frame)
{
    // The first 16 hex digits of an MD5 over the image's raw bytes, row padding included, so the
    // checksum also depends on the pixel format staying the same.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(frame.constBits(), frame.sizeInBytes()), QCryptographicHash::Md5)
            .toHex()
            .left(16));
}

// The golden list, compiled in: "style percent checksum" per line.
const char kGolden[] =
#include "data/TransitionChecksums.inc"
    ;

std::map<std::pair<int, int>, QString> ReadGolden()
{
    std::map<std::pair<int, int>, QString> golden;
    for (const QString &line : QString::fromLatin1(kGolden).split('\n')) {
        // Lines that do not have exactly three fields, such as the header comment and the
        // raw-string delimiters, are skipped.
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() == 3)
            golden[{parts[0].toInt(), parts[1].toInt()}] = parts[2];
    }
    return golden;
}

} // namespace

TEST(ContactSheet, FramesMatchTheGoldenChecksums)
{
    const std::set<int> styles = BuiltStyles();
    constexpr int kPerRow = 4;
    constexpr int kLabel = 14;
    // Rounds up, so a partly filled last row still gets a row of its own.
    const int rows = (int(styles.size()) + kPerRow - 1) / kPerRow;
    // Each cell is three frames side by side plus a 12-pixel gap, and a frame plus the label plus
    // 6 pixels tall.
    QImage sheet(kPerRow * (3 * kW + 12), rows * (kH + kLabel + 6), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font;
    font.setPixelSize(11);
    painter.setFont(font);

    const auto golden = ReadGolden();
    // The rewritten file is itself a raw string literal, so that including it initialises kGolden.
    QString written = "// style, percent, MD5 prefix of the 160 x 100 frame (see ContactSheet_test.cpp)\nR\"(\n";
    int cell = 0;
    for (int style : styles) {
        const int left = (cell % kPerRow) * (3 * kW + 12);
        const int top = (cell / kPerRow) * (kH + kLabel + 6);
        painter.setPen(Qt::black);
        painter.drawText(left, top + 11, QString("%1 %2").arg(style).arg(EffectName(style)));
        for (int i = 0; i < 3; ++i) {
            const int percent = kPercents[i];
            const QImage frame = Frame(style, percent);
            painter.drawImage(left + i * kW, top + kLabel, frame);
            const QString sum = Checksum(frame);
            written += QString("%1 %2 %3\n").arg(style).arg(percent).arg(sum);
            if (qEnvironmentVariableIsEmpty("QX_UPDATE_GOLDEN")) {
                const auto it = golden.find({style, percent});
                // A missing entry ends the test here, since an ASSERT returns from the test body.
                ASSERT_NE(it, golden.end()) << "no golden checksum for style " << style << " at " << percent
                                            << "%: see the top of ContactSheet_test.cpp";
                EXPECT_EQ(sum, it->second) << "style " << style << " at " << percent << "%";
            }
        }
        ++cell;
    }
    // The painter must finish before the sheet is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(QDir::current().filePath("transition_contact_sheet.png")));
    if (!qEnvironmentVariableIsEmpty("QX_UPDATE_GOLDEN")) {
        written += ")\"\n";
        QFile out(qEnvironmentVariable("QX_UPDATE_GOLDEN"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        out.write(written.toUtf8());
    }
}
