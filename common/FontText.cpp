/*
 * Converts between a QFont with its colour and the one-line hexadecimal font text of the settings
 * file. FontToText packs colour, negative pixel height, point size, 96 pixels per inch, pitch, the
 * fixed charset value, style bits and the name's length into fixed-width fields, then appends the
 * family. TextToFont reads the same fields at fixed offsets and checks them before it changes the
 * font and colour. mulDiv does the rounded conversions between pixels and points in both
 * directions.
 */
#include "common/FontText.h"

#include "common/NumberText.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int FontPixelsPerInch = 96;
constexpr int Gb2312Charset = 134;
constexpr int FixedPitch = 2;
// Eight fields, of widths 8, 8, 4, 4, 1, 2, 1 and 4, make up the 32 bytes before the face name.
constexpr int FieldsLength = 32;
// The font dialog offers sizes up to 512 points: 683 pixels at 96 pixels per
// inch. A larger size can only come from a damaged settings file, and would
// make every text bitmap and glyph of that font enormous.
constexpr int LargestPixelSize = 683;

enum StyleBit { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    long long quotient = product / c;
    // Rounds by comparing twice the remainder with the divisor. For example, mulDiv(13, 72, 96) is
    // 936 / 96 = 9 remainder 72; 144 ≥ 96, so the result is 10.
    if (2 * std::llabs(product % c) >= std::llabs(static_cast<long long>(c)))
        quotient += (product < 0) != (c < 0) ? -1 : 1;
    return static_cast<int>(quotient);
}

bool readField(const QByteArray &text, int position, int width, int &value)
{
    const QByteArray field = '$' + text.mid(position, width);
    return TryStrToInt(std::string_view(field.constData(), static_cast<std::size_t>(field.size())), value);
}

} // namespace

QString FontToText(const QFont &font, const QColor &color)
{
    // Example: a 12-point font without a pixel size gives 12 * 96 / 72 + 0.5 = 16.5, so 16 pixels.
    // The height -16 is written as FFFFFFF0, and the size mulDiv(16, 72, 96) = 12 is written as
    // 000C.
    const int pixels = font.pixelSize() > 0
        ? font.pixelSize()
        : static_cast<int>(font.pointSizeF() * FontPixelsPerInch / 72 + 0.5);
    const int height = -pixels;
    const int size = mulDiv(pixels, 72, FontPixelsPerInch);
    // An invalid colour is stored as 0, which is black, and never with the system-colour bit.
    const std::uint32_t colorRef = color.isValid()
        ? static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8
              | static_cast<std::uint32_t>(color.blue()) << 16
        : 0u;
    const int style = (font.bold() ? Bold : 0) | (font.italic() ? Italic : 0)
                      | (font.underline() ? Underline : 0) | (font.strikeOut() ? StrikeOut : 0);
    // The length field counts UTF-8 bytes, because TextToFont cuts the name out of the UTF-8 bytes
    // of the text.
    const QByteArray name = font.family().toUtf8();
    return QString::asprintf("%.8X%.8X%.4X%.4X%.1X%.2X%.1X%.4X", colorRef,
                             static_cast<unsigned>(height), static_cast<unsigned>(size),
                             static_cast<unsigned>(FontPixelsPerInch),
                             static_cast<unsigned>(font.fixedPitch() ? FixedPitch : 0),
                             static_cast<unsigned>(Gb2312Charset), static_cast<unsigned>(style),
                             static_cast<unsigned>(name.size()))
           + font.family();
}

bool TextToFont(const QString &text, QFont &font, QColor &color)
{
    const QByteArray bytes = text.toUtf8();
    // Exactly 32 bytes would be all fields and no name, so only longer texts are read.
    if (bytes.size() <= FieldsLength)
        return false;
    int colorRef = 0, height = 0, size = 0, pixelsPerInch = 0, pitch = 0, charset = 0, style = 0,
        nameLength = 0;
    if (!readField(bytes, 0, 8, colorRef) || !readField(bytes, 8, 8, height)
        || !readField(bytes, 16, 4, size) || !readField(bytes, 20, 4, pixelsPerInch)
        || !readField(bytes, 24, 1, pitch) || !readField(bytes, 25, 2, charset)
        || !readField(bytes, 27, 1, style) || !readField(bytes, 28, 4, nameLength))
        return false;
    // A negative height gives the pixel size directly. INT32_MIN is excluded because negating it
    // overflows. A zero or positive height falls back to the point size: size 12 gives mulDiv(12,
    // 96, 72) = 16.
    const int pixels = height < 0 && height != INT32_MIN ? -height
                                                         : mulDiv(size, FontPixelsPerInch, 72);
    // Every check comes before the first change below, so a false return leaves the font and
    // colour as they were.
    if (pixels <= 0 || pixels > LargestPixelSize)
        return false;
    // mid stops at the end of the text, so a length field larger than the name just takes the
    // bytes that are there.
    const QString name = QString::fromUtf8(bytes.mid(FieldsLength, nameLength));

    const auto bits = static_cast<std::uint32_t>(colorRef);
    if (bits & 0x80000000u)
        color = QGuiApplication::palette().color(QPalette::WindowText);
    else
        color = QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                       static_cast<int>((bits >> 16) & 0xFF));
    font.setPixelSize(pixels);
    font.setFixedPitch(pitch == FixedPitch);
    font.setBold(style & Bold);
    font.setItalic(style & Italic);
    font.setUnderline(style & Underline);
    font.setStrikeOut(style & StrikeOut);
    font.setFamily(name);
    return true;
}
