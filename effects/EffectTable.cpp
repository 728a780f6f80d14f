/*
 * Maps style numbers 1..176 to named transition procedures and back. EffectTable is a fixed array
 * in style order. EffectProc and EffectName index it by style - 1 and fall back to null or
 * "Custom" outside that range, while StyleOfName searches it by name. ProgressExtents is a
 * separate helper that turns a percent of progress into a block size with the proportions of w ×
 * h.
 */
#include "effects/EffectTable.h"

#include "effects/Transitions001to057.h"
#include "effects/Transitions058to176.h"
#include "effects/TransitionToolkit.h"

#include <QString>

// The names are the table's own data, spelling included ("Unven", "apear",
// "sqeeze"); files and callers select styles by them.
const std::array<TEffect, 176> EffectTable = {{
    {"Expand from right", Transition001},
    {"Expand from left", Transition002},
    {"Slide in from right", Transition003},
    {"Slide in from left", Transition004},
    {"Reveal from left", Transition005},
    {"Reveal from right", Transition006},
    {"Expand in from right", Transition007},
    {"Expand in from left", Transition008},
    {"Expand in to middle", Transition009},
    {"Expand out from middle", Transition010},
    {"Reveal out from middle", Transition011},
    {"Reveal in from sides", Transition012},
    {"Expand in from sides", Transition013},
    {"Unroll from left", Transition014},
    {"Unroll from right", Transition015},
    {"Build up from right", Transition016},
    {"Build up from left", Transition017},
    {"Expand from bottom", Transition018},
    {"Expand from top", Transition019},
    {"Slide in from bottom", Transition020},
    {"Slide in from top", Transition021},
    {"Reveal from top", Transition022},
    {"Reveal from bottom", Transition023},
    {"Expand in from bottom", Transition024},
    {"Expand in from top", Transition025},
    {"Expand in to middle (horizontal)", Transition026},
    {"Expand out from middle (horizontal)", Transition027},
    {"Reveal from middle (horizontal)", Transition028},
    {"Slide in from top and bottom", Transition029},
    {"Expand in from top and bottom", Transition030},
    {"Unroll from top", Transition031},
    {"Unroll from bottom", Transition032},
    {"Expand from bottom", Transition033},
    {"Expand in from top", Transition034},
    {"Expand from bottom right", Transition035},
    {"Expand from top right", Transition036},
    {"Expand from top left", Transition037},
    {"Expand from bottom left", Transition038},
    {"Slide in from bottom right", Transition039},
    {"Slide in from top right", Transition040},
    {"Slide in from top left", Transition041},
    {"Slide in from bottom left", Transition042},
    {"Reveal from top left", Transition043},
    {"Reveal from bottom left", Transition044},
    {"Reveal from bottom right", Transition045},
    {"Reveal from top right", Transition046},
    {"Appear and Contract to top left", Transition047},
    {"Appear and Contract to bottom left", Transition048},
    {"Appear and Contract to bottom right", Transition049},
    {"Appear and Contract to top right", Transition050},
    {"Appear and Contract to middle", Transition051},
    {"Expand out from centre", Transition052},
    {"Reveal out from centre", Transition053},
    {"Reveal in to centre", Transition054},
    {"Quarters Reveal in to middle", Transition055},
    {"Quarters Expand to middle", Transition056},
    {"Quarters Slide in to middle", Transition057},
    {"Curved Reveal from left", Transition058},
    {"Curved Reveal from right", Transition059},
    {"Bars in from right", Transition060},
    {"Bars in from left", Transition061},
    {"Bars left then right", Transition062},
    {"Bars right then left", Transition063},
    {"Bars from both sides", Transition064},
    {"Uneven shred from right", Transition065},
    {"Uneven shred from left", Transition066},
    {"Uneven shred out from middle (horizontal)", Transition067},
    {"Uneven shred in to middle (horizontal)", Transition068},
    {"Curved Reveal from top", Transition069},
    {"Curved Reveal from bottom", Transition070},
    {"Bars from bottom", Transition071},
    {"Bars from top", Transition072},
    {"Bars top then bottom", Transition073},
    {"Bars bottom then top", Transition074},
    {"Bars from top and bottom", Transition075},
    {"Unven shred from bottom", Transition076},
    {"Uneven shred from top", Transition077},
    {"Uneven shred from horizon", Transition078},
    {"Uneven shred in to horizon", Transition079},
    {"Curved reveal from top left", Transition080},
    {"Curved reveal from top right", Transition081},
    {"Curved reveal from bottom left", Transition082},
    {"Curved reveal from bottom right", Transition083},
    {"Elliptic reveal out from centre", Transition084},
    {"Elliptic reveal in to centre", Transition085},
    {"Criss Cross reveal from bottom right", Transition086},
    {"Criss Cross reveal from top right", Transition087},
    {"Criss Cross reveal from bottom left", Transition088},
    {"Criss Cross reveal from top left", Transition089},
    {"Criss Cross reveal bounce from top left", Transition090},
    {"Criss Cross reveal bounce from bottom left", Transition091},
    {"Criss Cross reveal bounce from top right", Transition092},
    {"Criss Cross reveal bounce from bottom right", Transition093},
    {"Criss Cross reveal from right top and bottom", Transition094},
    {"Criss Cross reveal from left top and bottom", Transition095},
    {"Criss Cross reveal from left right and bottom", Transition096},
    {"Criss Cross reveal from left right and top", Transition097},
    {"Criss Cross reveal from top left right and bottom", Transition098},
    {"Criss Cross reveal from bottom left top right", Transition099},
    {"Uneven shred from bottom and right", Transition100},
    {"Uneven shred from top and right", Transition101},
    {"Uneven shred from bottom and left", Transition102},
    {"Uneven shred from top and left", Transition103},
    {"Uneven shred from horizon and right", Transition104},
    {"Uneven shred from horizon and left", Transition105},
    {"Uneven shred from bottom and vert middle", Transition106},
    {"Uneven shred from top and vert middle", Transition107},
    {"Uneven shred from centre", Transition108},
    {"Uneven shred to centre", Transition109},
    {"Reveal diagonal from top left", Transition110},
    {"Reveal diagonal from top right", Transition111},
    {"Reveal diagonal from bottom left", Transition112},
    {"Reveal diagonal from bottom right", Transition113},
    {"Diagonal sweep from top left bottom right anticlockwise", Transition114},
    {"Diagonal sweep from top left bottom right clockwise", Transition115},
    {"Starburst clockwise from center", Transition116},
    {"Starburst anticlockwise from center", Transition117},
    {"Triangular shred", Transition118},
    {"Fade", Transition119},
    {"Pivot from top left", Transition120},
    {"Pivot from bottom left", Transition121},
    {"Pivot from top right", Transition122},
    {"Pivot from bottom right", Transition123},
    {"Speckle appear from right", Transition124},
    {"Speckle appear from left", Transition125},
    {"Speckle appear from bottom", Transition126},
    {"Speckle appear from top", Transition127},
    {"Random squares appear", Transition128},
    {"Push right", Transition129},
    {"Push left", Transition130},
    {"Push and squeeze right", Transition131},
    {"Push and squeeze left", Transition132},
    {"Push down", Transition133},
    {"Push up", Transition134},
    {"Push and sqeeze down", Transition135},
    {"Push and sqeeze up", Transition136},
    {"Blind vertically", Transition137},
    {"Blind horizontally", Transition138},
    {"Uneven blind from left", Transition139},
    {"Uneven blind from right", Transition140},
    {"Uneven blind from top", Transition141},
    {"Uneven blind from bottom", Transition142},
    {"Rectangular shred", Transition143},
    {"Sweep clockwise", Transition144},
    {"Sweep anticlockwise", Transition145},
    {"Rectangles apear from left and disapear to right", Transition146},
    {"Rectangles apear from right and disapear to left", Transition147},
    {"Rectangles apear from up and disapear to bottom", Transition148},
    {"Rectangles apear from bottom and disapear to up", Transition149},
    {"Rotational rectangle in center", Transition150},
    {"Rotational star in center", Transition151},
    {"Spiral rectangle", Transition152},
    {"Circular shred", Transition153},
    {"Reveal V from left", Transition154},
    {"Reveal V from right", Transition155},
    {"Reveal V from top", Transition156},
    {"Reveal V from bottom", Transition157},
    {"Bow Tie Horizontal", Transition158},
    {"Bow Tie Vertical", Transition159},
    {"Diagonal Cross In", Transition160},
    {"Diagonal Cross Out", Transition161},
    {"Zigzag Horizontal", Transition162},
    {"Zigzag Vertical", Transition163},
    {"Diamond shred", Transition164},
    {"Reveal diamond out from centre", Transition165},
    {"Reveal diamond in to centre", Transition166},
    {"Diagonal Box Out", Transition167},
    {"Pixelate", Transition168},
    {"Dissolve", Transition169},
    {"Random Bars Horizontal", Transition170},
    {"Random Bars Vertical", Transition171},
    {"Channel Mix", Transition172},
    {"Slide out from right", Transition173},
    {"Slide out from left", Transition174},
    {"Slide out from bottom", Transition175},
    {"Slide out from top", Transition176},
}};

// Scales the longer side by percent and derives the other side from it, so x : y follows w : h.
// For w 400, h 300 and percent 50, x is 200, then y = 200 × 300 / 400 = 150. For w 300, h 400 and
// percent 25, y is 100 and x is 75.
void ProgressExtents(int w, int h, int percent, int &x, int &y)
{
    // A square takes this branch, so for a square the width is the side that is scaled.
    if (h <= w) {
        // x is w × percent / 100 through MulDiv. percent is used as passed, with no clamp in this
        // function.
        x = MulDiv(w, percent, 100);
        // y is derived from x, not from h and percent, so the proportion is kept after x has been
        // scaled. The guard avoids dividing by zero when w is zero; h is then zero or less, and y
        // becomes 0.
        y = w > 0 ? MulDiv(x, h, w) : 0;
    } else {
        // In a tall block the height is the scaled side.
        y = MulDiv(h, percent, 100);
        // Here h is greater than w, so for nonnegative sizes h is at least 1 and the division is
        // defined.
        x = MulDiv(y, w, h);
    }
}

TTransitionProc EffectProc(int style)
{
    // The range is checked before indexing: the array has no entry for 0, and a negative or
    // too-large style would index outside it.
    if (style < 1 || style > int(EffectTable.size()))
        return nullptr;
    // Entry s - 1 holds style s: style 1 reads EffectTable[0] (Transition001), and style 176 reads
    // EffectTable[175] (Transition176).
    return EffectTable[size_t(style - 1)].Proc;
}

QString EffectName(int style)
{
    // Uses the same range test as EffectProc, so every style that has a procedure also has its
    // table name, and any other style gets "Custom".
    if (style < 1 || style > int(EffectTable.size()))
        return QStringLiteral("Custom");
    // The names are plain ASCII char literals, so a Latin-1 conversion gives the same text.
    return QString::fromLatin1(EffectTable[size_t(style - 1)].Name);
}

// Names are compared with Qt::CaseInsensitive, so "FADE" finds the entry holding Transition119,
// which is style 119.
int StyleOfName(const QString &name, int current)
{
    // This is checked before the table, so "custom" in any letter case always yields style 0.
    if (name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0)
        return 0;
    // A linear scan in style order that stops at the first match. This order is why a shared name
    // resolves to its lower style number: "Expand from bottom" gives 18.
    for (size_t i = 0; i < EffectTable.size(); ++i)
        if (name.compare(QLatin1String(EffectTable[i].Name), Qt::CaseInsensitive) == 0)
            return int(i + 1);
    // An unknown name leaves the caller's style as it was rather than mapping to 0, so it never
    // switches to custom drawing by accident.
    return current;
}
