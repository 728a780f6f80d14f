#include "gif/Palettes.h"

#include <array>

namespace {

struct Rgb {
    int red, green, blue;
};

// The twenty colours the desktop reserves in every palette: ten at the start,
// ten at the end.
constexpr std::array<Rgb, 20> StaticColors{{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

QRgb grey(int level)
{
    return qRgb(level, level, level);
}

} // namespace

LogicalPalette WebSafePalette()
{
    LogicalPalette palette;
    palette.reserve(216);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.append(qRgb(51 * r, 51 * g, 51 * b));
    return palette;
}

LogicalPalette GrayScalePalette()
{
    LogicalPalette palette;
    palette.reserve(256);
    for (int i = 0; i < 256; ++i)
        palette.append(grey(i));
    return palette;
}

LogicalPalette MonochromePalette()
{
    return {grey(0), grey(255)};
}

LogicalPalette SystemGray4Palette()
{
    return {grey(0), grey(128), grey(192), grey(255)};
}

LogicalPalette StockPalette()
{
    LogicalPalette palette;
    palette.reserve(20);
    for (const Rgb &c : StaticColors)
        palette.append(qRgb(c.red, c.green, c.blue));
    return palette;
}

LogicalPalette HalftonePalette()
{
    const LogicalPalette stock = StockPalette();
    LogicalPalette palette = stock.mid(0, 10);
    palette.reserve(256);
    palette.append(WebSafePalette());
    // Greys between the cube's steps of 51, so dark and light greys do not
    // collapse onto the few greys of the cube.
    for (int k = 1; k <= 20; ++k)
        palette.append(grey((255 * k + 10) / 21));
    palette.append(stock.mid(10, 10));
    return palette;
}
